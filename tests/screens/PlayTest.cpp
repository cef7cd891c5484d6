// Title to result and back: the start animation, the fly-in, a crash, the continue offer with the
// revive ad watched, closed early or not available, the result and what it stores, the retry.
#include "ScreenWorld.h"
#include "screens/ContinueUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {
// The ASSERT leaves only this helper when it fails; the calling test records the failure and runs
// on.
void DismissNotice(ScreenWorld& world) {
    if (world.State() == UIManager::eUIState_Notice) {
        ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    }
}
// These paths start at the manager's own object, as Press expects them, and not at a screen's
// root.
const char* kRevive = "ContinueUIManager/Continue/Popup/ReviveButton";
const char* kNoThanks = "ContinueUIManager/Continue/Popup/NoThanksButton";
}  // namespace

// One world runs through the whole chain. Play counts, coins and analytics events add up from step
// to step, so an extra press or crash anywhere changes the numbers and the exact event list
// checked at the end.
TEST(PlayFlow, CrashReviveByAdThenDeclineThenResultStoresTheRunAndRetry) {
    ScreenWorld world;
    world.WaitForTitle();
    DismissNotice(world);
    const int64_t coinsBefore = world.Coins();

    ASSERT_TRUE(world.Press("TitleUIManager/Title/PlayButton"));
    EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "the state stays Title during the start animation";
    EXPECT_TRUE(TitleUIManager::Instance()->IsStarting());
    // The result of this press is ignored on purpose: whether or not the touch reaches the button,
    // the play count must stay at 1.
    world.Press("TitleUIManager/Title/PlayButton");
    EXPECT_EQ(1, world.data().GetTodayPlayData().nTodayPlayCount()) << "a second press during the animation starts nothing";
    ASSERT_TRUE(world.AdvanceUntil([&] { return world.State() == UIManager::eUIState_Playing; }, 120));
    EXPECT_TRUE(world.Logged("StartEffectUI End"));
    EXPECT_TRUE(world.Logged("StartEffectPlaneBack End"));
    PlayUIManager* play = PlayUIManager::Instance();
    EXPECT_TRUE(play->IsShown());
    EXPECT_FALSE(TitleUIManager::Instance()->IsShown());
    EXPECT_TRUE(play->bIsStartEffect);
    EXPECT_EQ(UIManager::eUIState_Title, UIManager::Instance()->BeforeState());
    // The start flight lasts 2 s; only then is the stage built and the plane fires.
    world.Advance(100);
    // 100 frames are 1.67 s, so the 2 s flight is still under way. The wait below allows 30 more,
    // which puts its end between 100 and 130 frames.
    EXPECT_TRUE(play->bIsStartEffect);
    EXPECT_EQ(0, world.gm().nGameStage());
    ASSERT_TRUE(world.AdvanceUntil([&] { return !play->bIsStartEffect; }, 30));
    EXPECT_EQ(1, world.gm().nGameStage());
    EXPECT_TRUE(play->CurrentPlane()->bIsShot);

    // First crash: the offer, its decline button after 3 s, the ad watched to the end revives.
    CrashPlane(world);
    ASSERT_EQ(UIManager::eUIState_Continue, world.State());
    ContinueUIManager* offer = ContinueUIManager::Instance();
    EXPECT_FALSE(offer->IsNoThanksShown());
    // 170 frames are 2.83 s, still short of the 3 s; the 15 after them make 3.08 s.
    world.Advance(170);
    EXPECT_FALSE(offer->IsNoThanksShown());
    world.Advance(15);
    EXPECT_TRUE(offer->IsNoThanksShown());
    ASSERT_TRUE(world.Press(kRevive));
    ASSERT_TRUE(AdsManager::IsShowingAd());
    // Taken once the ad is up, so that any change over the next 30 frames could only come from the
    // countdown running behind it.
    const float timeLeft = offer->fContinueTime;
    EXPECT_EQ(0.0f, platform::Time::timeScale()) << "the game stands still while the ad plays";
    world.Advance(30);
    EXPECT_FLOAT_EQ(timeLeft, offer->fContinueTime) << "the countdown waits for the ad";
    ASSERT_TRUE(world.AdvanceUntil([] { return !AdsManager::IsShowingAd(); }, 200));
    // The ad's end and the return to the run are waited for separately, as the reward may take a
    // few frames to reach the game.
    ASSERT_TRUE(world.AdvanceUntil([&] { return world.State() == UIManager::eUIState_Playing; }, 5));
    EXPECT_FALSE(offer->IsShown());
    EXPECT_TRUE(play->bIsReviveEffect);
    EXPECT_EQ(UIManager::eUIState_Continue, UIManager::Instance()->BeforeState());
    // The revive has a flight of its own, with its own flag; the second crash is staged only after
    // it is over.
    ASSERT_TRUE(world.AdvanceUntil([&] { return !play->bIsReviveEffect; }, 130));
    EXPECT_TRUE(world.gm().bIsPlaying());

    // Second crash: the ad closed early gives nothing and leaves the offer; then decline.
    CrashPlane(world);
    ASSERT_EQ(UIManager::eUIState_Continue, world.State());
    ASSERT_TRUE(world.Press(kRevive));
    ASSERT_TRUE(AdsManager::IsShowingAd());
    world.Advance(5);
    world.Press("CloseButton");  // the break goes with its button
    world.Advance(3);
    EXPECT_FALSE(AdsManager::IsShowingAd());
    EXPECT_EQ(UIManager::eUIState_Continue, world.State());
    EXPECT_TRUE(offer->IsShown());
    // The second offer hides its decline button again and has to be waited out. 200 frames are 3.3
    // s, a little more than the 3 s it needs.
    ASSERT_TRUE(world.AdvanceUntil([&] { return offer->IsNoThanksShown(); }, 200));
    ASSERT_TRUE(world.Press(kNoThanks));
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
    EXPECT_EQ(UIManager::eUIState_Continue, UIManager::Instance()->BeforeState());

    // The result stores the run once.
    const int64_t score = world.gm().nNowScore();
    ResultUIManager* result = ResultUIManager::Instance();
    EXPECT_TRUE(result->IsShown());
    EXPECT_TRUE(result->IsCelebrating()) << "a first run is a new best, even at 0";
    EXPECT_EQ(1, world.data().nAdvPlayCount);
    // The count is checked in memory and again in the stored file. A missing entry reads as -1,
    // which no count or score can equal, so it fails the comparison instead of ending the test.
    EXPECT_EQ(1, StoredNumber(world.DataDir() / "progress.db", "AdvPlayCount").value_or(-1));
    EXPECT_EQ(score, StoredNumber(world.DataDir() / "progress.db", "AdventureHighScore").value_or(-1));
    const auto record = StoredRecord(world.DataDir());
    ASSERT_TRUE(record.has_value());
    // The revived flight belongs to the same run, so the coins gained cover both stretches and are
    // added to the stored amount once.
    EXPECT_EQ(coinsBefore + world.gm().nCoinsGained(), record->CoinAmount);

    // Retry skips the title; a player with a higher best keeps it after a worse run.
    world.data().SaveAdventureHighScore(1'000'000'000);
    // The best was just set to a billion, far above what a run that crashes right after its start
    // can score.
    ASSERT_TRUE(world.Press("ResultUIManager/Result/RetryButton"));
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
    EXPECT_EQ(UIManager::eUIState_Result, UIManager::Instance()->BeforeState());
    EXPECT_FALSE(result->IsShown());
    // A retry skips the title's animation but not the start flight, so the crash has to wait for
    // that.
    ASSERT_TRUE(world.AdvanceUntil([&] { return !play->bIsStartEffect; }, 200));
    CrashPlane(world);
    ASSERT_TRUE(world.AdvanceUntil([&] { return offer->IsNoThanksShown(); }, 200));
    ASSERT_TRUE(world.Press(kNoThanks));
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
    EXPECT_FALSE(result->IsCelebrating());
    // The worse run still raises the play count to 2, while the best score stays untouched.
    EXPECT_EQ(2, StoredNumber(world.DataDir() / "progress.db", "AdvPlayCount").value_or(-1));
    EXPECT_EQ(1'000'000'000, StoredNumber(world.DataDir() / "progress.db", "AdventureHighScore").value_or(-1));

    const std::vector<std::string> events = world.AnalyticsEvents();
    // Order matters here. The first run gives the revive, the cancel and game over 001; the retry
    // gives its own cancel and game over 002. The ad closed early leaves no event, and the retry
    // adds no second PlayCount.
    const std::vector<std::string> expected = {"PlayCount_001",        "PlayStart_Adventure",  "Play_Continue_Revive",
                                               "Play_Continue_Cancel", "GameOver_Adventure_001", "Retry_Adventure_001",
                                               "Play_Continue_Cancel", "GameOver_Adventure_002"};
    std::vector<std::string> screenEvents;
    // How many stages are cleared depends on how the run goes, so those events are dropped before
    // the comparison. rfind with position 0 tests for a prefix.
    for (const std::string& e : events)
        if (e.rfind("StageClear_", 0) != 0 && e != "App_Restart") screenEvents.push_back(e);
    EXPECT_EQ(expected, screenEvents);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}

// With both networks unavailable the revive press cannot open an ad. The offer then has to survive
// the notice and end by its own countdown.
TEST(PlayFlow, NoAdReadyShowsTheNoticeAndTheOfferRunsOutIntoTheResult) {
    Launch launch;
    launch.adsPrimary = "unavailable";
    launch.adsFallback = "unavailable";
    ScreenWorld world(launch);
    world.WaitForTitle();
    DismissNotice(world);
    PlayFromTitle(world);
    CrashPlane(world);
    ContinueUIManager* offer = ContinueUIManager::Instance();
    ASSERT_TRUE(world.Press(kRevive));
    world.Advance(3);
    // Neither network could show one: the notice over the offer, whose countdown runs on.
    ASSERT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Fail_NoAds, NoticeUIManager::Instance()->Message());
    EXPECT_FALSE(NoticeUIManager::Instance()->Root()->FindChild("Popup/NoWifi")->activeSelf());
    // No ad took over the screen, so the time scale stays at 1, unlike the 0 during an ad that
    // plays.
    EXPECT_EQ(1.0f, platform::Time::timeScale());
    const float before = offer->fContinueTime;
    world.Advance(60);
    // 60 frames take about 1 s off the countdown; asking for 0.9 leaves room for rounding.
    EXPECT_LT(offer->fContinueTime, before - 0.9f);
    ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    EXPECT_EQ(UIManager::eUIState_Continue, world.State());
    // Nobody answers: ten seconds after it opened, the result.
    ASSERT_TRUE(world.AdvanceUntil([&] { return world.State() == UIManager::eUIState_Result; }, 60 * 10));
    EXPECT_FALSE(offer->IsShown());
    // An offer that runs out ends the run like a declined one: it is counted once and logs the
    // same cancel event.
    EXPECT_EQ(1, world.data().nAdvPlayCount);
    const std::vector<std::string> events = world.AnalyticsEvents();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "Play_Continue_Cancel"));
    EXPECT_EQ(events.end(), std::find(events.begin(), events.end(), "Play_Continue_Revive"));
}
