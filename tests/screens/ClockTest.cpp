// Timed rewards across launches with the calendar moved on (--clock): the free-coin ad and its
// two-hour countdown, the offline reward after 95 minutes away, claimed once.
#include "ScreenWorld.h"
#include "screens/LoadingUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {
// A label under the title's root (found there even while hidden).
std::string TitleLabelText(const char* path) {
    // The path is relative to the title's root and has to name an object that carries a Label,
    // since the result is used at once.
    return TitleUIManager::Instance()->Root()->FindChild(path)->GetComponent<platform::Label>()->text;
}
// Reads the object's own switch and not its parents', so the answer does not depend on whether the
// title itself is showing.
bool Shown(const char* path) { return TitleUIManager::Instance()->Root()->FindChild(path)->activeSelf(); }

// Quits as a player does, through the quit popup, which saves.
void QuitGame(ScreenWorld& world) {
    world.BackKey();
    // Either the button takes the press or quitting has already begun; both count as a successful
    // quit.
    ASSERT_TRUE(world.Press("QuitUIManager/Quit/Popup/QuitButton") || platform::Application::isQuitting());
    world.Advance();
    ASSERT_TRUE(platform::Application::isQuitting());
}
// A default launch with just the calendar set; a test can change further fields before it builds
// its world.
Launch At(const char* clock) {
    Launch launch;
    launch.clock = clock;
    return launch;
}
}  // namespace

// Three launches at 08:00, 09:35 and 10:04 share one data directory. Each world lives in its own
// block, so it is gone before the next one opens the same files.
TEST(TimedRewards, FreeCoinsCountDownAcrossLaunchesAndTheOfflineRewardIsPaidOnce) {
    const std::filesystem::path data = MakeTempDir("sv-screens-clock-");
    // Declared outside the blocks to carry the balance from one launch to the next.
    int64_t coins = 0;
    {
        ScreenWorld world(At("2026-12-23T08:00:00Z"), data);
        ToTitle(world);
        EXPECT_FALSE(TitleUIManager::Instance()->IsOfflinePopupShown()) << "a first launch has been away from nothing";
        ASSERT_TRUE(Shown("FreeCoinButton/Get"));
        EXPECT_EQ("100", TitleLabelText("FreeCoinButton/Get/Amount"));
        ASSERT_TRUE(world.Press("TitleUIManager/Title/FreeCoinButton"));
        // The press starts an ad and pays nothing yet; the 100 coins are awaited on the next line.
        ASSERT_TRUE(AdsManager::IsShowingAd());
        ASSERT_TRUE(world.AdvanceUntil([&] { return world.Coins() == 100; }, 200));
        EXPECT_TRUE(Shown("FreeCoinButton/Time"));
        EXPECT_FALSE(Shown("FreeCoinButton/Get"));
        EXPECT_EQ("02:00:00", TitleLabelText("FreeCoinButton/Time/Countdown"));
        // Refreshed once a second.
        world.Advance(50);
        // At 60 frames a second, 50 frames are less than one refresh, so the old text still
        // stands. The 20 frames allowed next bring it to 70, past the second.
        EXPECT_EQ("02:00:00", TitleLabelText("FreeCoinButton/Time/Countdown"));
        EXPECT_TRUE(world.AdvanceUntil([] { return TitleLabelText("FreeCoinButton/Time/Countdown") != "02:00:00"; }, 20));
        // A result of 0 from find means the text starts this way. The last digit is left open:
        // anything from 01:59:50 to 01:59:59 passes.
        EXPECT_EQ(0u, TitleLabelText("FreeCoinButton/Time/Countdown").find("01:59:5"));
        // Cooling down, the button gives nothing.
        world.Press("TitleUIManager/Title/FreeCoinButton");
        // The result of the press is ignored, since what matters is its effect: after 120 frames
        // there is no ad and the balance has not moved.
        world.Advance(120);
        EXPECT_FALSE(AdsManager::IsShowingAd());
        EXPECT_EQ(100, world.Coins());
        coins = world.Coins();
        QuitGame(world);
    }
    {
        ScreenWorld world(At("2026-12-23T09:35:00Z"), data);
        ToTitle(world);
        ASSERT_TRUE(TitleUIManager::Instance()->IsOfflinePopupShown())
            << StoredRecord(world.DataDir())->ToJson() << " now " << FormatIso8601Utc(TimeManager::Now());
        // 95 minutes hold three whole half hours at 20 coins each, 60 in all; the remaining 5
        // minutes earn nothing.
        EXPECT_EQ(60, TitleUIManager::Instance()->nOffLineRewardCoin) << "three whole half hours";
        EXPECT_EQ("60", TitleLabelText("OfflineReward/Coins"));
        EXPECT_EQ("120", TitleLabelText("OfflineReward/CoinsRatio"));
        // The two hours began just after 08:00, so at 09:35 a little over 25 minutes are left. The
        // last digit is open for the seconds the ad and the launch took.
        EXPECT_EQ(0u, TitleLabelText("FreeCoinButton/Time/Countdown").find("00:25:0")) << TitleLabelText("FreeCoinButton/Time/Countdown");
        ASSERT_TRUE(world.Press("TitleUIManager/Title/OfflineReward/ClaimButton"));
        EXPECT_FALSE(TitleUIManager::Instance()->IsOfflinePopupShown());
        EXPECT_EQ(coins + 60, world.Coins());
        // Read before the quit, so the claim itself has to save.
        EXPECT_EQ(coins + 60, StoredRecord(world.DataDir())->CoinAmount);
        const std::vector<std::string> events = world.AnalyticsEvents();
        EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "Claim_OfflineReward_x1"));
        // The free coins were earned in the first launch, so the event list reaches back over
        // launches that share the directory.
        EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "Ad_FreeCoin_100"));
        coins = world.Coins();
        QuitGame(world);
    }
    {
        // 29 minutes after the claim: nothing to claim; the cool-down is over.
        ScreenWorld world(At("2026-12-23T10:04:00Z"), data);
        ToTitle(world);
        // 29 minutes do not fill one half hour, so there is no reward and no popup.
        EXPECT_FALSE(TitleUIManager::Instance()->IsOfflinePopupShown());
        EXPECT_TRUE(Shown("FreeCoinButton/Get"));
        EXPECT_EQ(coins, world.Coins());
        EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
    }
    std::error_code ec;
    // With an error code given, a cleanup that fails neither throws nor fails the test.
    std::filesystem::remove_all(data, ec);
}

// The first launch leaves a saved time at 08:00, the second meets the cap without any ad to watch,
// and the third takes the double with one.
TEST(TimedRewards, OfflineRewardIsCappedAndItsDoubleNeedsAWatchedAd) {
    const std::filesystem::path data = MakeTempDir("sv-screens-clock-");
    {
        ScreenWorld world(At("2026-12-23T08:00:00Z"), data);
        ToTitle(world);
        QuitGame(world);
    }
    {
        // Ten hours away, no ad to be had: the double claim says so and the offer stays. The game
        // then ends without a save (killed), so the absence still counts next time.
        Launch launch = At("2026-12-23T18:00:00Z");
        // Both ad sources have to be out; with one left, the claim could still find an ad.
        launch.adsPrimary = launch.adsFallback = "unavailable";
        ScreenWorld world(launch, data);
        ToTitle(world);
        ASSERT_TRUE(TitleUIManager::Instance()->IsOfflinePopupShown());
        // Ten hours are 20 half hours, 20 x 20 = 400 coins before the cap.
        EXPECT_EQ(100, TitleUIManager::Instance()->nOffLineRewardCoin) << "400 capped to 100 without boosters";
        EXPECT_EQ("Claim x2", TitleLabelText("OfflineReward/ClaimRatioButton/Label"));
        ASSERT_TRUE(world.Press("TitleUIManager/Title/OfflineReward/ClaimRatioButton"));
        EXPECT_EQ(UIManager::eUIState_Notice, world.State());
        world.BackKey();
        EXPECT_EQ(UIManager::eUIState_Title, world.State());
        // A failed ad must not use up the offer: the popup is still there after the notice and
        // nothing has been paid.
        EXPECT_TRUE(TitleUIManager::Instance()->IsOfflinePopupShown());
        EXPECT_EQ(0, world.Coins());
    }
    {
        ScreenWorld world(At("2026-12-23T18:01:00Z"), data);
        ToTitle(world);
        // One minute after the last launch the offer is back, which works because that launch left
        // the saved time at 08:00.
        ASSERT_TRUE(TitleUIManager::Instance()->IsOfflinePopupShown());
        ASSERT_TRUE(world.Press("TitleUIManager/Title/OfflineReward/ClaimRatioButton"));
        ASSERT_TRUE(AdsManager::IsShowingAd());
        // The double is taken from the capped amount, 2 x 100, and arrives after the ad.
        ASSERT_TRUE(world.AdvanceUntil([&] { return world.Coins() == 200; }, 200));
        EXPECT_FALSE(TitleUIManager::Instance()->IsOfflinePopupShown());
        const std::vector<std::string> events = world.AnalyticsEvents();
        EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "Ad_OfflineReward_x2"));
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

// The screens start again after a language change: loading runs again, then the title opens.
TEST(TimedRewards, StartingTheScreensAgainLoadsAndOpensTheTitleOnce) {
    ScreenWorld world;
    ToTitle(world);
    // Counts how often loading has started by searching the log for its first message.
    const auto loadings = [&world] {
        const std::string log = world.DumpLog();
        size_t n = 0;
        for (size_t at = log.find("[LoadingUIManager] Initialize"); at != std::string::npos;
             at = log.find("[LoadingUIManager] Initialize", at + 1))
            ++n;
        return n;
    };
    // The first start is already in the log, so the test compares with this count and not with a
    // fixed number.
    const size_t before = loadings();
    UIManager::Instance()->InitializeFromAwake();
    EXPECT_EQ(before + 1, loadings()) << "loading runs again";
    ToTitle(world);
    EXPECT_TRUE(TitleUIManager::Instance()->IsShown());
    // Loading must have ended, not just been covered by the title.
    EXPECT_FALSE(LoadingUIManager::Instance()->bIsLoading);
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}
