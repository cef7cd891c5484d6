#pragma once
// Recorded input: a session's frame-by-frame input, kept so the session can be played again exactly, and
// the state hashes that tell where a replay went another way.
//
// The file is text, one record a line, fields split by single spaces:
//
//   sky-volley-replay 1                  first line: the format and its version
//   meta <key> <value...>                what the program needs to start the same session (data set hash,
//                                        seed, calendar, options); the engine keeps them as they stand
//   <frame> down <x> <y>                 the touch went down at viewport x, y (0..1 from the bottom left)
//   <frame> move <x> <y>                 the held touch moved
//   <frame> up                           the touch was released
//   <frame> back                         the back key went down
//   <frame> close                        the window was closed
//   <frame> nav <1..6>                   a focus move went down (Navigate: left, right, up, down, next, previous)
//   <frame> activate                     the key that presses the focused button went down
//   <frame> pausekey                     the pause key went down
//   <frame> steer <-1..1>                the held steering, from this frame on until the next steer
//   <frame> pointer <x> <y>|out          where the mouse is over the window, or that it left, from this frame on
//   <frame> text <hex bytes>             text typed or pasted into a text field (UTF-8, as hex); text for a
//                                        masked field is written as one 'x' per code point, so no password
//                                        is ever kept in a replay
//   <frame> edit <1..11> 0|1             an editing key (EditKey + 1) and whether shift was held
//   <frame> focus 0|1                    focus was lost or came back
//   <frame> pause 0|1                    the application was suspended or resumed
//   <frame> dt <seconds>                 the frame's real length, from this frame on until the next dt
//   <frame> screen <width> <height>      the screen's size in pixels, from this frame on
//   <frame> hash <16 hex digits>         the state when this frame began (every kHashEvery frames)
//   <frame> line <text...>               a line the session printed (a bot's run line), in this frame
//   end <frames> <exit code> <16 hex>    the last record: frames run, the exit code, the final state hash
//
// Frames count from 1; records come in frame order. Numbers are written so they read back to the same
// bits. A '#' line is a comment. The reader is bounded (kMaxFileBytes, kMaxLineBytes, kMaxFrames) since a
// replay file comes from outside; every refusal names the line.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Backend.h"

namespace platform {

struct ReplayEvent {
    enum class Kind : uint8_t {
        Down, Move, Up, Back, Close, Focus, Pause, Delta, Screen, Hash, Line, Nav, Activate, PauseKey, Steer, Pointer,
        Text, Edit
    };
    int64_t frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;     // Down, Move, Pointer: viewport point
    bool flag = false;      // Focus, Pause; Pointer: inside the window; Edit: shift held
    float steer = 0;        // Steer
    Navigate navigate = Navigate::None;  // Nav
    EditKey edit = EditKey::Left;        // Edit
    double seconds = 0;     // Delta
    int width = 0, height = 0;  // Screen
    uint64_t hash = 0;      // Hash
    std::string text;       // Line; Text: the bytes
};

struct ReplayFile {
    static constexpr const char* kMagic = "sky-volley-replay";
    static constexpr int kVersion = 1;
    static constexpr size_t kMaxFileBytes = 64u << 20;   // about 20 hours of play with a finger always moving
    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr int64_t kMaxFrames = int64_t{60} * 60 * 60 * 24;  // a day at 60 frames a second
    static constexpr size_t kMaxMeta = 64;
    static constexpr int64_t kHashEvery = 60;

    std::vector<std::pair<std::string, std::string>> meta;
    // The screen of frame 1 (the program makes its backend with it), or a zero size when none is recorded.
    ScreenInfo InitialScreen() const;
    std::vector<ReplayEvent> events;  // in frame order
    int64_t frames = 0;
    int exitCode = 0;
    uint64_t finalHash = 0;

    // The value of a meta key; nullptr when the file has none.
    const std::string* Meta(std::string_view key) const;
};

struct ReplayParse {
    ReplayFile file;
    std::string error;  // "line N: ..." when the text is not a replay
    bool ok() const { return error.empty(); }
};

ReplayParse ParseReplay(std::string_view text);
// Reads and parses a file, refusing one over kMaxFileBytes before reading it.
ReplayParse ReadReplayFile(const std::string& path);

// The state hash: every object of the scene (name, active flag, transform), the frame count and the game
// clock, and what the program adds through SetStateHashExtra (scores and coins, say).
uint64_t SceneStateHash();
void SetStateHashExtra(uint64_t (*extra)());

// Sees each frame's input as the engine latches it (after the program's own simulated finger and back
// key), and may replace it: `realDelta` is the frame's real length, `screen` the backend's screen as the
// frame is about to read it.
class InputTap {
public:
    virtual ~InputTap() = default;
    virtual void OnFrameInput(int64_t frame, double& realDelta, FrameInput& input, const ScreenInfo& screen) = 0;
};

// Writes the input, a state hash every kHashEvery frames and the printed lines to an open file, as they
// happen (stdio's buffer: nothing is allocated per frame).
class ReplayRecorder final : public InputTap {
public:
    // `meta` is written first. The file is written to `path`; ok() is false when it cannot be opened.
    ReplayRecorder(const std::string& path, const std::vector<std::pair<std::string, std::string>>& meta);
    ~ReplayRecorder() override;
    bool ok() const { return file_ != nullptr; }

    void OnFrameInput(int64_t frame, double& realDelta, FrameInput& input, const ScreenInfo& screen) override;
    // Longest text in one text record (a longer paste takes several, split between code points).
    static constexpr size_t kTextChunkBytes = 1900;

    // A line the session printed (no newlines in it), kept with the frame it came in.
    void AddLine(int64_t frame, std::string_view text);
    // The end record; closes the file. False (with `error`) when a write failed.
    bool Finish(int64_t frames, int exitCode, uint64_t finalHash, std::string& error);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    bool held_ = false;
    Vec2 at_;
    float steer_ = 0;            // the held steering last recorded / played
    bool pointerInside_ = false;  // the mouse over the window, and where, last recorded / played
    Vec2 pointerAt_;
    double delta_ = -1;
    int width_ = -1, height_ = -1;
    bool failed_ = false;
    std::string hex_;  // scratch for text records
};

// Gives the recorded input back frame by frame and checks the state hashes. The first hash that differs
// ends the session (Application::Quit(1)); diverged() then says where.
class ReplayPlayer final : public InputTap {
public:
    // `setScreen` applies a recorded screen change to the backend before the frame reads it.
    ReplayPlayer(const ReplayFile& file, void (*setScreen)(void* context, int width, int height), void* context);
    void OnFrameInput(int64_t frame, double& realDelta, FrameInput& input, const ScreenInfo& screen) override;

    bool diverged() const { return divergedAt_ > 0; }
    int64_t divergedAt() const { return divergedAt_; }     // the frame whose hash differs
    int64_t lastMatched() const { return lastMatched_; }  // the last frame whose hash agreed (0: none)
    uint64_t expectedHash() const { return expected_; }
    uint64_t actualHash() const { return actual_; }
    // The recorded lines, in order.
    std::vector<std::string> RecordedLines() const;
    // Checks the end: frames, exit code and the final hash. Empty when they agree, else why not.
    std::string CheckEnd(int64_t frames, int exitCode, uint64_t finalHash);

private:
    const ReplayFile& file_;
    size_t next_ = 0;
    bool held_ = false;
    Vec2 at_;
    float steer_ = 0;            // the held steering last recorded / played
    bool pointerInside_ = false;  // the mouse over the window, and where, last recorded / played
    Vec2 pointerAt_;
    double delta_ = 1.0 / 60.0;
    void (*setScreen_)(void*, int, int);
    void* context_;
    int64_t divergedAt_ = 0;
    int64_t lastMatched_ = 0;
    uint64_t expected_ = 0, actual_ = 0;
};

// 16 lower-case hex digits.
std::string FormatHash(uint64_t hash);

}  // namespace platform
