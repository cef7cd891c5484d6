#pragma once
// The engine: owns the scene and runs frames over a backend. One engine is current at a time (the last one
// made that still exists); the static facades (Scene, Time, Input, Screen, Application, Physics, Tween,
// Resources::LoadTemplate) act on it.
//
// Frame order, fixed (tests rely on it):
//   1. input      clocks advance; touch, back key, focus/pause latched; button presses and clicks; frame services
//   2. triggers   contact-begin callbacks, from the positions at the end of the last frame
//   3. Update     Start first for components that have not started, then Update, in component creation order
//   4. calls and tasks that are due (delayed calls first, then tasks)
//   5. tweens
//   6. LateUpdate
//   7. draw       (renderer, then Present)
//   8. end-of-frame tasks
//   9. deferred destroys, then a requested scene change, then a requested quit (OnApplicationQuit to all)
// Every component callback, task step, tween callback and click handler runs inside a catch: an exception is
// reported through LogMessage(LogType::Exception, what) and the frame goes on.
#include <cstdint>
#include <memory>

#include "platform/Backend.h"

namespace platform {

class EngineCore;
class InputTap;

class Engine {
public:
    explicit Engine(Backend& backend);
    ~Engine();  // destroys every object (OnDisable, OnDestroy) after OnApplicationQuit, if not yet sent
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The current engine; throws std::logic_error when there is none.
    static Engine& Current();
    static Engine* TryCurrent();

    void RunFrame();
    // Runs frames until Application::Quit (or the window closes), or until maxFrames frames have run
    // (-1: no limit). Returns the exit code (0 when the frame limit ended it).
    int Run(int64_t maxFrames = -1);

    bool quitRequested() const;
    int exitCode() const;
    Backend& backend() const;

    void AddFrameService(FrameService& service);
    void RemoveFrameService(FrameService& service);
    // A replay's recorder or player (platform/Replay.h): it sees, and may replace, each frame's input and
    // real frame length before the frame uses them. nullptr removes it.
    void SetInputTap(InputTap* tap);


private:
    std::unique_ptr<EngineCore> core_;
};

}  // namespace platform
