// The shop, played through its buttons headless: the coin counter opens it between runs and only then,
// every way back returns to the title, the free coins share their cool-down with the title's button,
// and leaving during the coin-reward effect stays left.
#include "ScreenWorld.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/DetailUIManagers.h"
#include "services/HouseAdNetwork.h"
#include "screens/ShopUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {

// The full path from the screen's root object, also used as the prefix for the countdown label
// that sits under the button.
constexpr const char* kFreeCoinButton = "ShopUIManager/Shop/Scroll/Content/CoinPage/Board/FreeCoinButton";

void ToShop(ScreenWorld& world) {
    ToTitle(world);
    ASSERT_TRUE(world.Press("UIManager/Coin"));
    ASSERT_EQ(UIManager::eUIState_Shop, world.State());
}

// Counts exact names only, so an event whose name merely begins with the given text is not
// included.
int Count(const std::vector<std::string>& events, const std::string& name) {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
}

}  // namespace

TEST(Shop, TheCoinCounterOpensItBetweenRunsAndEveryWayBackReturnsToTheTitle) {
    struct Case {
        const char* name;
        std::function<void(ScreenWorld&)> reach;
        std::function<void(ScreenWorld&)> leave;
    };
    // ASSERT needs a function returning void and leaves only this lambda, so a failed press here
    // does not stop the loop by itself.
    const auto backButton = [](ScreenWorld& w) { ASSERT_TRUE(w.Press("ShopUIManager/Shop/BackButton")); };
    const auto backKey = [](ScreenWorld& w) { w.BackKey(); };
    const Case cases[] = {
        {"title, back button", ToTitle, backButton},
        {"title, back key", ToTitle, backKey},
        {"customization screen",
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/CustomButton"));
         },
         backButton},
        {"booster screen",
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/BoosterButton"));
         },
         backKey},
        {"result",
         [](ScreenWorld& w) {
             ToTitle(w);
             PlayFromTitle(w);
             CrashPlane(w);
             ASSERT_TRUE(w.AdvanceUntil([] { return ContinueUIManager::Instance()->IsNoThanksShown(); }, 60 * 4));
             ASSERT_TRUE(w.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
             ASSERT_EQ(UIManager::eUIState_Result, w.State());
         },
         backButton},
    };
    // The ways in and out are functions in a table, so each row runs through the same checks.
    // Whichever screen the shop was opened from, leaving it is expected to end at the title, not
    // at that screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps coins, state and analytics apart, so a count of exactly
        // one Select_Back holds for every row.
        ScreenWorld world;
        c.reach(world);
        if (testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(world.Press("UIManager/Coin"));
        ASSERT_EQ(UIManager::eUIState_Shop, world.State());
        EXPECT_TRUE(ShopUIManager::Instance()->IsShown());
        c.leave(world);
        EXPECT_EQ(UIManager::eUIState_Title, world.State());
        EXPECT_FALSE(ShopUIManager::Instance()->IsShown());
        EXPECT_TRUE(TitleUIManager::Instance()->IsShown());
        EXPECT_EQ(1, Count(world.AnalyticsEvents(), "Select_Back"));
        EXPECT_TRUE(world.Errors().empty()) << world.DumpLog();
    }
}

TEST(Shop, NothingOpensDuringARunOrTheContinueOffer) {
    ScreenWorld world;
    ToTitle(world);
    PlayFromTitle(world);
    PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    // The result of the press is ignored, as the counter need not be pressable during a run. The
    // handler is then called directly, so the refusal is tested in the click code itself and not
    // just in the button.
    world.Press("UIManager/Coin");
    CoinUIManager::Instance()->ClickCoinBtn();
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
    EXPECT_FALSE(ShopUIManager::Instance()->IsShown());
    // A plane must have been there when the presses were made, otherwise the test would prove
    // nothing about a run in progress.
    ASSERT_NE(nullptr, plane);
    CrashPlane(world);
    ASSERT_EQ(UIManager::eUIState_Continue, world.State());
    world.Press("UIManager/Coin");
    CoinUIManager::Instance()->ClickCoinBtn();
    EXPECT_EQ(UIManager::eUIState_Continue, world.State());
    EXPECT_FALSE(ShopUIManager::Instance()->IsShown());
}

TEST(Shop, FreeCoinsStartTheCooldownTheTitleShares) {
    ScreenWorld world;
    ToShop(world);
    const int64_t before = world.Coins();
    EXPECT_EQ("x 100", LabelText("ShopUIManager/Shop/Scroll/Content/CoinPage/Board/Amount"));
    ASSERT_TRUE(world.Press(kFreeCoinButton));
    // Checked before the ad is watched, so the event cannot depend on the ad being finished or the
    // reward being paid.
    EXPECT_EQ(1, Count(world.AnalyticsEvents(), "Ad_FreeCoin_100")) << "sent before the ad";
    WatchAd(world);
    EXPECT_EQ(before + 100, world.Coins());
    // Waiting for the effect to appear comes first. Without it, the wait for its end below would
    // succeed at once, before the effect had begun.
    ASSERT_TRUE(world.AdvanceUntil([] { return ShopUIManager::Instance()->IsCoinEffectShown(); }, 60));
    ASSERT_TRUE(world.AdvanceUntil([] { return !ShopUIManager::Instance()->IsCoinEffectShown(); }, 60 * 5));
    EXPECT_EQ(UIManager::eUIState_Shop, world.State()) << "the effect ends with the shop open again";
    EXPECT_FALSE(ShopUIManager::Instance()->FreeCoinReady());
    const std::string countdown = LabelText(std::string(kFreeCoinButton) + "/Time/Countdown");
    // Two hours from the reward, less the effect's few seconds.
    EXPECT_EQ("01:59:5", countdown.substr(0, 7)) << countdown;

    // Cooling down: a press does nothing and sends nothing.
    world.Press(kFreeCoinButton);
    // Ten frames give a wrongly started ad time to show before its absence is checked.
    world.Advance(10);
    EXPECT_FALSE(AdsManager::IsShowingAd());
    EXPECT_EQ(1, Count(world.AnalyticsEvents(), "Ad_FreeCoin_100"));
    EXPECT_EQ(before + 100, world.Coins());

    // The title's button counts down the same time.
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Title, world.State());
    // Only hours and minutes are compared, 01:59 on both, because the seconds may move on while
    // the screen changes.
    EXPECT_EQ(countdown.substr(0, 5), LabelText("TitleUIManager/Title/FreeCoinButton/Time/Countdown").substr(0, 5));
}

TEST(Shop, LeavingDuringTheRewardEffectStaysLeft) {
    ScreenWorld world;
    ToShop(world);
    ASSERT_TRUE(world.Press(kFreeCoinButton));
    WatchAd(world);
    ASSERT_TRUE(world.AdvanceUntil([] { return ShopUIManager::Instance()->IsCoinEffectShown(); }, 60));
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Title, world.State());
    // When the effect ends normally the shop is open again, so the wait runs 240 frames, past that
    // end, to show that its finish does not bring the shop back over the title.
    world.Advance(60 * 4);  // the effect's 2.6 seconds and more
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_TRUE(TitleUIManager::Instance()->IsShown());
    EXPECT_FALSE(ShopUIManager::Instance()->IsShown());
}

// The ad break showcases an item the player does not own; pressing it opens that item's detail once
// the break is over (here after the shop's free-coin ad), and never over a run.
TEST(Shop, TheAdsShowcasedItemOpensItsDetailAfterTheBreak) {
    ScreenWorld world;
    ToShop(world);
    ASSERT_TRUE(world.Press(kFreeCoinButton));
    ASSERT_TRUE(world.AdvanceUntil([] { return AdsManager::IsShowingAd(); }, 60));
    auto* shown = platform::Scene::FindObjectOfType<HouseAdBreak>();
    ASSERT_NE(nullptr, shown);
    // The number is copied while the break is on screen, because it is needed after the break has
    // ended. Zero would mean that nothing is showcased.
    const int32_t id = shown->showcase().id;
    ASSERT_NE(0, id);
    ASSERT_TRUE(world.Press("AdBreak/Showcase/Glow"));
    ASSERT_TRUE(world.AdvanceUntil([] { return !AdsManager::IsShowingAd(); }, 60 * 5));
    // Two more frames let the detail open, as it may only do so once the ad no longer shows.
    world.Advance(2);
    // Numbers below 10000 are planes and the rest are bullets, so 9999 would open the plane detail
    // and 10000 the bullet detail. The test follows whichever kind was showcased.
    const bool plane = id < 10000;
    EXPECT_EQ(plane ? UIManager::eUIState_PlaneDetail : UIManager::eUIState_BulletDetail, world.State());
    EXPECT_EQ(id, plane ? PlaneDetailUIManager::Instance()->Popup().nID : BulletDetailUIManager::Instance()->Popup().nID);
    world.BackKey();
    // The detail is a popup over the shop, so closing it must leave the shop as the current
    // screen.
    EXPECT_EQ(UIManager::eUIState_Shop, UIManager::Instance()->ScreenState());
}

TEST(Shop, AShowcasePressedDuringTheReviveAdOpensNothing) {
    ScreenWorld world;
    ToTitle(world);
    PlayFromTitle(world);
    CrashPlane(world);
    ASSERT_EQ(UIManager::eUIState_Continue, world.State());
    ASSERT_TRUE(world.AdvanceUntil([] { return ContinueUIManager::Instance()->IsNoThanksShown(); }, 60 * 4));
    // Reviving starts an ad from within a run, unlike the shop's free coins, so opening a detail
    // afterwards would cover the game.
    ASSERT_TRUE(world.Press("ContinueUIManager/Continue/Popup/ReviveButton"));
    ASSERT_TRUE(world.AdvanceUntil([] { return AdsManager::IsShowingAd(); }, 60));
    ASSERT_TRUE(world.Press("AdBreak/Showcase/Glow"));
    ASSERT_TRUE(world.AdvanceUntil([] { return !AdsManager::IsShowingAd(); }, 60 * 5));
    world.Advance(2);
    // Both kinds are checked, since the showcased item may be either a plane or a bullet and this
    // test does not read its number.
    EXPECT_FALSE(UIManager::Instance()->IsPopupOpen(UIManager::eUIState_PlaneDetail));
    EXPECT_FALSE(UIManager::Instance()->IsPopupOpen(UIManager::eUIState_BulletDetail));
}
