#pragma once
// Application-wide requests and notices.
namespace platform {

class Application {
public:
    // Ends the run loop at the end of the current frame, with this exit code (the first request wins).
    // Every component then gets OnApplicationQuit.
    static void Quit(int exitCode = 0);
    static bool isQuitting();
    static int exitCode();

    // Frames per second the desktop backend paces to (headless ignores it unless run with --realtime).
    static void SetTargetFrameRate(int framesPerSecond);
    static int targetFrameRate();

    // Ask the device not to dim or sleep while the game runs.
    static void SetKeepScreenOn(bool keepOn);
    static bool keepScreenOn();

    // Focus and pause as last reported by the backend; components hear of changes through
    // OnApplicationFocus / OnApplicationPause.
    static bool isFocused();
    static bool isPaused();
};

}  // namespace platform
