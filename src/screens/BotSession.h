#pragma once
// `--bot` through the screens: plays as a player does. It waits for the title, presses play by its
// hit area, lets the autopilot steer, watches the revive ad on the first crash of a run and
// declines later offers, reads the result and retries (home after the last run). After a run that
// leaves enough coins for a booster level it goes home, buys the cheapest level on the booster
// screen and starts the next run from the title. The first result of a session is shared once
// (Select_Share). After the last run it quits through the quit popup, which saves first.
//
// After a run that leaves enough coins for the cheapest plane it does not own (else the cheapest
// bullet), sold for coins, it goes home, opens the customization screen, buys that item on its
// detail popup, equips it, goes back and plays on with it. Booster levels and items take turns: after
// a booster level the coins are kept for the next item (boosters wait), after an item the next
// affordable booster level comes first. Every press is a touch of the simulated finger at the button's hit
// area, so the bot presses exactly what a player could.
//
// An offline reward on the title is claimed, once or twice after an ad: the kinds alternate from
// one offer to the next, starting from the seed's parity, so a session stays repeatable.
//
// The bot never waits forever: when what it sees (its own step, the screen, the popup in front, a
// run's stage and score) stands still past a limit far above normal play, it logs what it saw and
// takes the way out of whatever is in front (the popup's close or OK button, a screen's back
// button, the back key as the last resort). After several such attempts without a finished run it
// ends the session with an error (exit status 1) instead of hanging.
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
    // `drive` false: the session only watches (a replay gives the game the recorded input): it makes
    // every decision the driving bot made, since it sees the same screens, and so prints the same run
    // lines, but it neither touches nor presses anything and has no autopilot.
    static void Start(int32_t runs, uint64_t seed, LineSink onLine, std::function<void()> onDone = {},
                      bool drive = true);
    // `--bot --runs N`: the same, each line written to standard output (and nothing else is), and given
    // to `alsoTo` when set (a recording keeps them).
    static void StartPrinting(int64_t runs, uint64_t seed, LineSink alsoTo = {}, bool drive = true);

    int32_t RunsPlayed() const { return runsPlayed_; }
    int32_t BoostersBought() const { return boostersBought_; }
    int32_t SkinsBought() const { return skinsBought_; }
    int32_t AdsWatched() const { return adsWatched_; }
    int32_t OfflineRewardsClaimed() const { return offlineClaims_; }

    // Frames (1/60 s of game time headless) the bot lets a situation stand still before it takes the
    // way out. Normal play changes the situation within a few seconds: a popup waits for the bot's
    // press, the title's start animation takes about a second, an ad break five seconds.
    static constexpr int64_t kScreenLimitFrames = 60 * 30;
    static constexpr int64_t kLoadingLimitFrames = 60 * 120;  // start-up, network time-outs included
    static constexpr int64_t kAdLimitFrames = 60 * 120;
    static constexpr int64_t kRunLimitFrames = 60 * 60 * 5;   // a run whose stage and score stand still
    // Ways out taken since the last finished run before the session gives up.
    static constexpr int kMaxAttempts = 5;

    void Update() override;

private:
    enum class Step { WaitTitle, Playing, Booster, Customize, Quitting };
    // Touches the button at `path` (under `root`) at the centre of its hit area; false when it is
    // not there or not shown.
    bool Press(platform::GameObject* root, const char* path);
    // The simulated finger and back key, only when driving. Everything the bot does to the game goes
    // through them, so a recording of the input holds the whole session.
    void Touch(bool held, float x, float y) const;
    void PressBack();
    bool Pressing() const { return pressPhase_ != 0; }
    void AdvancePress();
    bool HandlePopups();
    void OnResult();
    bool CanAffordBooster() const;
    // The cheapest plane sold for coins and not owned that `coins` pay for, else the cheapest such
    // bullet; 0: none.
    int32_t CheapestSkin(int64_t coins) const;
    int32_t AffordableSkin() const;
    // It is the item's turn and one is left to buy: the coins wait for it rather than a booster.
    bool SavingForSkin() const;
    // After a result: something to buy now.
    bool ShoppingDue() const;
    void Customize();
    void ClaimOfflineReward();

    // The popup or overlay in front of the screen.
    enum class Front { None, AdBreak, Notice, Dialog, Quit, Pause, OfflineReward, CoinReward, Permission };
    static const char* FrontName(Front front);
    static const char* StepName(Step step);
    // What the bot sees in front of it; a change is progress.
    struct Sight {
        Step step = Step::WaitTitle;
        int state = -1;
        Front front = Front::None;
        int32_t stage = 0;
        int64_t score = 0;
        int32_t runs = 0;
        bool starting = false;
        bool operator==(const Sight&) const = default;
    };
    Sight Look() const;
    int64_t LimitFor(const Sight& sight) const;
    // Counts the frames the sight stands still; past its limit takes the way out. False when the
    // frame is over for the bot: it took the way out, or the session gave up.
    bool Watch();
    void TakeWayOut(const Sight& sight);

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
    int64_t clears_[RunResult::kClearsKept] = {};
    int32_t clearsSeen_ = 0;
    bool resultSeen_ = false;
    bool sharedThisSession_ = false;  // the share button was pressed on a result
    bool wantBooster_ = false;
    bool wantSkin_ = false;
    bool skinTurn_ = false;  // the next shopping is for an item (the kinds take turns)
    int32_t skinsBought_ = 0;
    // The item of this customization visit and how far the visit is: 0 tab, 1 tile, 2 buy, 3 wait
    // for the popup to close, 4 equip, 5 back.
    int32_t skinTarget_ = 0;
    int skinPhase_ = 0;
    bool boughtThisVisit_ = false;
    int pressPhase_ = 0;
    float pressX_ = 0, pressY_ = 0;
    int waitFrames_ = 0;
    int stepFrames_ = 0;
    // The offline reward: offers seen (they pick the kind of claim), claims made, and the current
    // offer's kind (decided when it appears; a failed ad falls back to the plain claim).
    int32_t offlineOffers_ = 0;
    int32_t offlineClaims_ = 0;
    bool offerSeen_ = false;
    bool offerDoubled_ = false;
    bool offerAdTried_ = false;
    // The watch.
    Sight sight_;
    int64_t stillFrames_ = 0;
    int attempts_ = 0;
    bool pausedStuckRun_ = false;
    bool gaveUp_ = false;
    bool driving_ = true;
    int64_t backFrame_ = -2;  // the frame the bot last pressed the back key in
};
