#pragma once
// `--bot` through the screens: plays as a player does. It waits for the title, presses play by its
// hit area, lets the autopilot steer, watches the revive ad on the first crash of a run and
// declines later offers, reads the result and retries (home after the last run). After a run that
// leaves enough coins for a booster level it goes home, buys the cheapest level on the booster
// screen and starts the next run from the title. After the last run it quits through the quit
// popup, which saves first. Every press is a touch of the simulated finger at the button's hit
// area, so the bot presses exactly what a player could.
#include <cstdint>
#include <functional>
#include <string>

#include "base/Singleton.h"
#include "gameplay/RunResult.h"

class Autopilot;

class BotSession : public Singleton<BotSession> {
public:
    using LineSink = std::function<void(const std::string& line)>;

    // Starts the session once the screens exist (UIManager::InitializeFromAwake). `runs` 0 plays on
    // without end. `onLine` gets each run's JSON line; `onDone` runs just before the quit.
    static void Start(int32_t runs, uint64_t seed, LineSink onLine, std::function<void()> onDone = {});
    // `--bot --runs N`: the same, each line written to standard output (and nothing else is).
    static void StartPrinting(int64_t runs, uint64_t seed);

    int32_t RunsPlayed() const { return runsPlayed_; }
    int32_t BoostersBought() const { return boostersBought_; }
    int32_t AdsWatched() const { return adsWatched_; }

    void Update() override;

private:
    enum class Step { WaitTitle, Playing, Booster, Quitting };
    // Touches the button at `path` (under `root`) at the centre of its hit area; false when it is
    // not there or not shown.
    bool Press(platform::GameObject* root, const char* path);
    bool Pressing() const { return pressPhase_ != 0; }
    void AdvancePress();
    bool HandlePopups();
    void OnResult();
    bool CanAffordBooster() const;

    Step step_ = Step::WaitTitle;
    int32_t runs_ = 0;
    uint64_t seed_ = 0;
    LineSink onLine_;
    std::function<void()> onDone_;
    Autopilot* autopilot_ = nullptr;
    int32_t runsPlayed_ = 0;
    int32_t boostersBought_ = 0;
    int32_t adsWatched_ = 0;
    int32_t crashesThisRun_ = 0;
    int64_t runFrames_ = 0;
    bool resultSeen_ = false;
    bool wantBooster_ = false;
    bool boughtThisVisit_ = false;
    int pressPhase_ = 0;
    float pressX_ = 0, pressY_ = 0;
    int waitFrames_ = 0;
    int stepFrames_ = 0;
};
