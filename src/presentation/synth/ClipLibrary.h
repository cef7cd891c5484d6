#pragma once
// Audio clips by resource path ("SFX/coin" -> SFX/coin.sfx, "BGM/title" -> BGM/title.sfx), rendered
// from their recipes on first use and kept for the life of the game.
//
// A music track takes tens of milliseconds to render, so the game can Preload tracks on a worker
// thread at start-up; Load then finds them ready (or waits for the one still rendering) and the
// first frames never pay for music they do not play yet.
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Audio.h"

namespace synth {

class ClipLibrary {
public:
    ClipLibrary();
    ~ClipLibrary();
    ClipLibrary(const ClipLibrary&) = delete;
    ClipLibrary& operator=(const ClipLibrary&) = delete;

    // The one the game uses.
    static ClipLibrary& Shared();

    // The clip at `path`, rendering it now unless it is ready or rendering on the worker (then waits);
    // a clip still queued for the worker is taken from the queue and rendered here.
    // Null when there is no such resource, or when its recipe is broken (reported once, on the log,
    // as "file:line: reason").
    platform::AudioClipRef Load(std::string_view path);
    // Queues `path` for the worker thread; no effect when it is known already.
    void Preload(std::string_view path);
    // Never waits: true with the clip (possibly null: missing) once it is rendered, false before.
    bool TryGet(std::string_view path, platform::AudioClipRef& clip);
    // Whether `path` is queued or rendering on the worker thread right now.
    bool Pending(std::string_view path) const;
    // How many resources were rendered or found missing so far (each path once).
    int RenderCount() const;
    // Forgets every clip, once the worker has finished what it was given (tests).
    void Clear();

private:
    struct Entry {
        std::shared_future<platform::AudioClipRef> clip;
        std::string error;  // a broken recipe, waiting to be reported on the calling thread
        bool reported = false;
    };
    static platform::AudioClipRef Build(const std::string& path, std::string& error);
    void Report(Entry& entry);
    void WorkerLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool rendering_ = false;  // the worker is between taking a path and delivering its clip
    std::map<std::string, Entry, std::less<>> entries_;
    std::deque<std::pair<std::string, std::promise<platform::AudioClipRef>>> queue_;
    int renders_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace synth
