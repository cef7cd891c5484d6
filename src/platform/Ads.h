#pragma once
// Rewarded video ads: what the game asks of an ad network. A network is initialised with its application
// (or game) id, loads a rewarded video for an ad unit (or placement) id, says whether one is ready, and shows
// it. While it shows, the network reports what happens through the events below; every event and the show's
// result arrive on the main thread, during a frame.
//
// Order of the events of one show: opening, started, then either rewarded (watched to the end) followed by
// closed, or closed alone (closed early, or the video failed); the show's result comes last. Loading reports
// loaded or failedToLoad.
#include <functional>
#include <memory>
#include <string>

namespace platform {

// How one show ended.
enum class AdShowResult {
    Finished,    // watched to the end: the player earned the reward
    Skipped,     // closed early by the player: no reward
    Failed,      // the video could not be played: no reward
};

inline const char* AdShowResultName(AdShowResult result) {
    switch (result) {
        case AdShowResult::Finished: return "Finished";
        case AdShowResult::Skipped: return "Skipped";
        case AdShowResult::Failed: return "Failed";
    }
    return "?";
}

// What a network tells its listener. Each handler is optional.
struct RewardedAdEvents {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failedToLoad;
    std::function<void()> opening;
    std::function<void()> started;
    std::function<void()> rewarded;
    std::function<void()> closed;
    std::function<void()> leftApplication;
};

class RewardedAdNetwork {
public:
    virtual ~RewardedAdNetwork() = default;

    // A short name for logs ("primary", "fallback").
    virtual const std::string& name() const = 0;
    // Once, before anything else.
    virtual void Initialize(const std::string& applicationId) = 0;
    // The listener of every later event (replaces an earlier one).
    virtual void SetEvents(RewardedAdEvents events) = 0;
    // Starts loading a video for `unitId`; reports loaded or failedToLoad.
    virtual void Load(const std::string& unitId) = 0;
    virtual bool IsReady(const std::string& unitId) const = 0;
    // Shows the ready video of `unitId`; `result` (optional) runs once when the show has ended. A network
    // with nothing ready reports Failed at once.
    virtual void Show(const std::string& unitId, std::function<void(AdShowResult)> result = {}) = 0;
    // A show is on screen.
    virtual bool IsShowing() const = 0;
};

}  // namespace platform
