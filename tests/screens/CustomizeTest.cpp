// The customization screen and its detail popups, played through their buttons headless: opening and
// leaving from the title, buying with coins, with too few coins and with ad points, a second press
// during the buy effect, equipping, the music slots, and a selection kept across a restart.
#include "ScreenWorld.h"
#include "customization/CustomizeSpecBGMManager.h"
#include "screens/CustomUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/NoticeUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {

// Beginnings of paths, completed by Tile with the item's number on the first page.
constexpr const char* kPlaneTile = "CustomUIManager/Custom/Plane/Scroll/Content/Page1/Item";
constexpr const char* kBulletTile = "CustomUIManager/Custom/Bullet/Scroll/Content/Page1/Item";
constexpr const char* kPlaneCoinButton = "PlaneDetailUIManager/PlaneDetail/Popup/CoinButton";
constexpr const char* kPlaneAdButton = "PlaneDetailUIManager/PlaneDetail/Popup/AdButton";

// A failed ASSERT in here leaves this helper and not the test that called it; a caller that must
// not go on has to ask HasFatalFailure.
void ToCustom(ScreenWorld& world) {
    ToTitle(world);
    ASSERT_TRUE(world.Press("TitleUIManager/Title/CustomButton"));
    ASSERT_EQ(UIManager::eUIState_Custom, world.State());
}

// Tile(kPlaneTile, 2) gives the path ending in Page1/Item2, which is plane 1002.
std::string Tile(const char* base, int index) { return std::string(base) + std::to_string(index); }

// Counts exact names, so a test can tell an event reported twice from one reported once.
int Count(const std::vector<std::string>& events, const std::string& name) {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
}

// Until the buy effect has run and the popup closed itself.
void WaitForDetailToClose(ScreenWorld& world, UIManager::eUIState detail) {
    // Five seconds at 60 frames each, as an upper bound; the wait ends as soon as the popup is
    // closed.
    ASSERT_TRUE(world.AdvanceUntil([detail] { return !UIManager::Instance()->IsPopupOpen(detail); }, 60 * 5));
}

}  // namespace

// Runs the same checks for three ways out, with a new world for each case so that events and state
// do not carry over.
TEST(Customize, OpensFromTheTitleAndEveryWayBackReturnsThere) {
    struct Case {
        const char* name;
        // Takes the world as a parameter because it is built inside the loop, after the table of
        // cases.
        std::function<void(ScreenWorld&)> leave;
    };
    const Case cases[] = {
        {"back button", [](ScreenWorld& w) { ASSERT_TRUE(w.Press("CustomUIManager/Custom/BackButton")); }},
        {"back key", [](ScreenWorld& w) { w.BackKey(); }},
        {"back key from the bullet tab",
         [](ScreenWorld& w) {
             // Changing the tab must not add a step to the way back: one back key press leads to
             // the title, not to the plane tab.
             ASSERT_TRUE(w.Press("CustomUIManager/Custom/Tabs/BulletTab"));
             w.BackKey();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWorld world;
        ToCustom(world);
        // Without this the test would go on after a failed ToCustom and act on the wrong screen.
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(CustomUIManager::Instance()->IsShown());
        EXPECT_FALSE(TitleUIManager::Instance()->IsShown());
        c.leave(world);
        EXPECT_EQ(UIManager::eUIState_Title, world.State());
        EXPECT_EQ(UIManager::eUIState_Custom, UIManager::Instance()->BeforeState());
        EXPECT_FALSE(CustomUIManager::Instance()->IsShown());
        EXPECT_TRUE(TitleUIManager::Instance()->IsShown());
        const auto events = world.AnalyticsEvents();
        EXPECT_EQ(1, Count(events, "Select_Customize"));
        // One way out must report one Select_Back, whether it was the button or the key.
        EXPECT_EQ(1, Count(events, "Select_Back"));
        EXPECT_TRUE(world.Errors().empty()) << world.DumpLog();
    }
}

// Buys plane 1002 and tries to pay again by button and by direct call while the effect runs, then
// presses the owned tile to equip it and looks at the stored record.
TEST(Customize, BuysAPlaneWithCoinsOnceAndEquipsIt) {
    ScreenWorld world;
    ToCustom(world);
    world.data().AddCoin(1000, true);
    // Taken after the coins were added, so the sums below do not depend on what the player started
    // with.
    const int64_t before = world.Coins();
    // Plane 1002 costs 400 coins.
    ASSERT_TRUE(world.Press(Tile(kPlaneTile, 2)));
    ASSERT_EQ(UIManager::eUIState_PlaneDetail, world.State());
    EXPECT_EQ("400", LabelText(std::string(kPlaneCoinButton) + "/Price"));
    EXPECT_FALSE(world.Press(Tile(kPlaneTile, 3))) << "the screen under the popup takes no touch";
    ASSERT_TRUE(world.Press(kPlaneCoinButton));
    EXPECT_TRUE(world.data().IsPlaneAvailable(1002));
    // Ownership comes with the press and not with the end of the effect; the popup is still open
    // here with bIsBuy set.
    EXPECT_TRUE(PlaneDetailUIManager::Instance()->Popup().bIsBuy);
    // A second press while the effect runs, and one through the operation itself: charged once.
    world.Press(kPlaneCoinButton);
    // Goes around the button, so BuyPlane itself has to turn down a purchase that is already made.
    PlaneDetailUIManager::Instance()->BuyPlane();
    EXPECT_EQ(before - 400, world.Coins());
    WaitForDetailToClose(world, UIManager::eUIState_PlaneDetail);
    EXPECT_EQ(UIManager::eUIState_Custom, world.State());
    // Checked again after the effect, because a charge made when the popup closes would not have
    // shown above.
    EXPECT_EQ(before - 400, world.Coins());

    // Owned: the tile equips it.
    ASSERT_TRUE(world.Press(Tile(kPlaneTile, 2)));
    // The same tile behaves by ownership: it opened the detail popup before the purchase and
    // selects the plane now.
    EXPECT_EQ(UIManager::eUIState_Custom, world.State()) << "an owned plane opens no popup";
    EXPECT_EQ(1002, world.data().nSelectPlaneId);
    const auto events = world.AnalyticsEvents();
    EXPECT_EQ(1, Count(events, "Unlock_Plane_1002"));
    EXPECT_EQ(1, Count(events, "Equip_Plane_1002"));
    const auto record = StoredRecord(world.DataDir());
    ASSERT_TRUE(record.has_value());
    EXPECT_TRUE(record->HasSkin(1002));
    // The test has not quit the game, so both the plane and the payment must have been saved along
    // the way.
    EXPECT_EQ(before - 400, record->CoinAmount);
}

// The plane and the bullet go through the same refusal: a notice over the popup, an unchanged
// balance and no unlock event.
TEST(Customize, TooFewCoinsSayWhyAndSpendNothing) {
    const struct {
        const char* name;
        const char* tile;
        int index;
        const char* button;
        int32_t id;
    } cases[] = {
        {"plane", kPlaneTile, 2, kPlaneCoinButton, 1002},
        {"bullet", kBulletTile, 2, "BulletDetailUIManager/BulletDetail/Popup/CoinButton", 10002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWorld world;
        ToCustom(world);
        // The screen opens on the planes, so the bullet tiles need their tab first.
        if (std::string(c.name) == "bullet") {
            ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BulletTab"));
        }
        const int64_t before = world.Coins();
        // 150 is the price of bullet 10002, the cheaper of the two, so the balance is too small
        // for either case.
        ASSERT_LT(before, 150);
        ASSERT_TRUE(world.Press(Tile(c.tile, c.index)));
        ASSERT_TRUE(world.Press(c.button));
        EXPECT_EQ(UIManager::eUIState_Notice, world.State());
        EXPECT_EQ(ConstStringEnum::UI_Notice_Fail_NoCoin, NoticeUIManager::Instance()->Message());
        EXPECT_EQ(before, world.Coins());
        // One check serves both cases by asking planes and bullets alike; neither may know the id.
        EXPECT_FALSE(world.data().IsPlaneAvailable(c.id) || world.data().IsBulletAvailable(c.id));
        world.BackKey();  // the notice
        world.BackKey();  // the popup
        EXPECT_EQ(UIManager::eUIState_Custom, world.State());
        // rfind with start 0 looks at the beginning alone and returns 0 when the name starts with
        // Unlock_.
        for (const std::string& event : world.AnalyticsEvents()) EXPECT_NE(0u, event.rfind("Unlock_", 0)) << event;
    }
}

// Collects ad points and spends them as two separate steps: two watched ads fill the label, and a
// third press on the same button buys the plane.
TEST(Customize, AdPointsCountUpThenBuyThePlane) {
    ScreenWorld world;
    ToCustom(world);
    // Plane 1003 costs two ad points.
    ASSERT_TRUE(world.Press(Tile(kPlaneTile, 3)));
    const std::string label = std::string(kPlaneAdButton) + "/Label";
    EXPECT_EQ("0/2", LabelText(label));
    for (const char* expected : {"1/2", "2/2"}) {
        ASSERT_TRUE(world.Press(kPlaneAdButton));
        WatchAd(world);
        EXPECT_EQ(expected, LabelText(label));
        // Also holds at 2/2: having enough points does not unlock the plane by itself.
        EXPECT_FALSE(world.data().IsPlaneAvailable(1003));
    }
    EXPECT_EQ(2, world.data().GetTodayPlayData().nSkinRewardAdsCount());
    // The points now cover the price, so this press pays with them and the plane is owned at once,
    // with no ad watched in between.
    ASSERT_TRUE(world.Press(kPlaneAdButton));
    EXPECT_TRUE(world.data().IsPlaneAvailable(1003));
    // Both points are spent, 2 - 2 = 0.
    EXPECT_EQ(0, UserDataManager::Instance()->GetUserData().RewardAdsCount);
    WaitForDetailToClose(world, UIManager::eUIState_PlaneDetail);
    EXPECT_EQ(1, Count(world.AnalyticsEvents(), "Unlock_Plane_1003"));
}

// The bullet's way through purchase and equipping, with a second press during the effect as for
// the plane.
TEST(Customize, BulletBoughtWithCoinsAndEquipped) {
    ScreenWorld world;
    ToCustom(world);
    world.data().AddCoin(200, true);
    const int64_t before = world.Coins();
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BulletTab"));
    ASSERT_TRUE(world.Press(Tile(kBulletTile, 2)));
    ASSERT_EQ(UIManager::eUIState_BulletDetail, world.State());
    ASSERT_TRUE(world.Press("BulletDetailUIManager/BulletDetail/Popup/CoinButton"));
    // Repeats the press while the popup may still be showing its effect; the balance below shows
    // whether it was charged.
    world.Press("BulletDetailUIManager/BulletDetail/Popup/CoinButton");
    WaitForDetailToClose(world, UIManager::eUIState_BulletDetail);
    EXPECT_EQ(before - 150, world.Coins()) << "bullet 10002 costs 150, paid once";
    EXPECT_TRUE(world.data().IsBulletAvailable(10002));
    // The bullet is owned by now, so the tile equips it.
    ASSERT_TRUE(world.Press(Tile(kBulletTile, 2)));
    EXPECT_EQ(10002, world.data().nSelectBulletId);
    const auto events = world.AnalyticsEvents();
    EXPECT_EQ(1, Count(events, "Unlock_Bullet_10002"));
    EXPECT_EQ(1, Count(events, "Equip_Bullet_10002"));
}

// Shortens the music list to three rows and checks the slots on both sides of that edge.
TEST(Customize, MusicSlotsWithoutARowAreHiddenAndDoNothing) {
    ScreenWorld world;
    ToCustom(world);
    // Done before the music tab is opened, so that the slots are shown from the shortened list.
    GameInstance::Instance().customizeSpecBGMManager().specList.resize(3);
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BGMTab"));
    const std::vector<int32_t> before = world.data().SelectBGMList;
    EXPECT_FALSE(world.Press("CustomUIManager/Custom/BGM/Slots/Slot5"));
    // Counts from 0, so 4 is Slot5. The direct call goes around the hidden button, and the
    // operation itself has to ignore an index beyond the list.
    CustomUIManager::Instance()->BGM().CheckClickBGM(4);
    EXPECT_EQ(before, world.data().SelectBGMList);
    // With three rows, Slot4 is the first one without a row and Slot3 the last one with one.
    EXPECT_FALSE(CustomUIManager::Instance()->Root()->FindChild("BGM/Slots/Slot4")->activeSelf());
    EXPECT_TRUE(CustomUIManager::Instance()->Root()->FindChild("BGM/Slots/Slot3")->activeSelf());
    EXPECT_TRUE(world.Errors().empty()) << world.DumpLog();
}

// Follows the selection from 101 alone, through a refused switch-off and the addition of 103, to
// 103 alone.
TEST(Customize, MusicKeepsAtLeastOneTrackAndPreviewsTheNewOne) {
    ScreenWorld world;
    ToCustom(world);
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BGMTab"));
    // The starting selection has to be a single track, or the next press would not test the last
    // one.
    ASSERT_EQ(std::vector<int32_t>{101}, world.data().SelectBGMList);
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/BGM/Slots/Slot1"));
    EXPECT_EQ(std::vector<int32_t>{101}, world.data().SelectBGMList) << "the only track stays on";
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/BGM/Slots/Slot3"));
    // The preview runs on the stage music's channel, which is silent on this screen otherwise.
    EXPECT_TRUE(SoundManager::Instance()->bIsBGMPlaying(SoundManager::eBGM_Stage)) << "the preview plays";
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/BGM/Slots/Slot1"));
    // Track 101 can be switched off now because 103 is on as well; the same press was refused
    // while it was the only one.
    EXPECT_EQ(std::vector<int32_t>{103}, world.data().SelectBGMList);
    auto* check = platform::Scene::Find("CustomUIManager/Custom/BGM/Slots/Slot3/Check")->GetComponent<platform::Sprite>();
    // The slot's mark is told by the sprite's name, not by whether the object is shown.
    EXPECT_EQ("ui_check", check->spriteName);
    EXPECT_EQ(1, Count(world.AnalyticsEvents(), "Equip_Music_103"));
}

// Buys, equips and adds a track in one launch, then reads the selection in a second one on the
// same directory.
TEST(Customize, TheSelectionSurvivesARestart) {
    const std::filesystem::path dir = MakeTempDir("sv-customize-restart-");
    {
        ScreenWorld world({}, dir);
        ToCustom(world);
        world.data().AddCoin(1000, true);
        ASSERT_TRUE(world.Press(Tile(kPlaneTile, 2)));
        ASSERT_TRUE(world.Press(kPlaneCoinButton));
        WaitForDetailToClose(world, UIManager::eUIState_PlaneDetail);
        ASSERT_TRUE(world.Press(Tile(kPlaneTile, 2)));
        ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BGMTab"));
        ASSERT_TRUE(world.Press("CustomUIManager/Custom/BGM/Slots/Slot2"));
        // The block ends after this without quitting through the popup, so the selection must
        // already be saved by now.
        ASSERT_TRUE(world.Press("CustomUIManager/Custom/BackButton"));
    }
    {
        ScreenWorld world({}, dir);
        ToTitle(world);
        EXPECT_EQ(1002, world.data().nSelectPlaneId);
        EXPECT_TRUE(world.data().IsPlaneAvailable(1002));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<int32_t>{101, 102}), world.data().SelectBGMList);
        // The title has to draw the chosen plane too, not just load its id.
        EXPECT_EQ("plane_1002", platform::Scene::Find("TitleUIManager/Title/Plane")->GetComponent<platform::Sprite>()->spriteName);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

namespace {

// Today's offers as the server hands them out: the free skin of the day and the limited gift, with
// the day's first contact a minute ago.
void GiveOffers(int32_t freeSkin, int32_t gift) {
    // Works on a copy and hands the whole record back, so fields not set here keep their values.
    // The callers pass 0 for an offer that is not made.
    UserData record = UserDataManager::Instance()->GetUserData();
    record.TodayFreeSkin = freeSkin;
    record.TimeLimitedFreeSkin = gift;
    record.TodayFirstPacketTime = RecordTimestamp::From(TimeManager::Now() - std::chrono::minutes(1));
    UserDataManager::Instance()->UpdateUserDataFromLocal(record);
}

// Unlike the title's check in the clock tests, this one also needs the parents to be active, and a
// missing root or child counts as not shown.
bool Shown(platform::GameObject* root, const char* path) {
    platform::GameObject* object = root ? root->FindChild(path) : nullptr;
    return object && object->activeInHierarchy();
}

}  // namespace

// Offers one skin free, first a plane and then a bullet, and follows the marker from tab to tile
// until the skin is owned.
TEST(Customize, TodaysFreeSkinIsMarkedOnItsTabAndTileAndOneAdObtainsIt) {
    const struct {
        const char* name;
        int32_t id;
        const char* tab;
        const char* otherTab;
        std::string tile;
        UIManager::eUIState popup;
        const char* adButton;
    } cases[] = {
        {"plane", 1005, "Tabs/PlaneTab/FreeIcon", "Tabs/BulletTab/FreeIcon", Tile(kPlaneTile, 5), UIManager::eUIState_PlaneDetail,
         kPlaneAdButton},
        {"bullet", 10005, "Tabs/BulletTab/FreeIcon", "Tabs/PlaneTab/FreeIcon", Tile(kBulletTile, 5),
         UIManager::eUIState_BulletDetail, "BulletDetailUIManager/BulletDetail/Popup/AdButton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWorld world;
        ToTitle(world);
        // Given before the customization screen opens, so the screen builds its markers with the
        // offer in place.
        GiveOffers(c.id, 0);
        ASSERT_TRUE(world.Press("TitleUIManager/Title/CustomButton"));
        platform::GameObject* root = CustomUIManager::Instance()->Root();
        EXPECT_TRUE(Shown(root, c.tab));
        // The offer is for one kind of skin, so the other tab must stay unmarked.
        EXPECT_FALSE(Shown(root, c.otherTab));
        if (c.popup == UIManager::eUIState_BulletDetail) {
            ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BulletTab"));
        }
        EXPECT_TRUE(Shown(platform::Scene::Find(c.tile), "Free"));
        const int64_t coins = world.Coins();
        ASSERT_TRUE(world.Press(c.tile));
        ASSERT_EQ(c.popup, world.State());
        // The free skin shows this word where others show their points, such as 0/2.
        EXPECT_EQ("Free", LabelText(std::string(c.adButton) + "/Label"));
        ASSERT_TRUE(world.Press(c.adButton));
        WatchAd(world);
        // No second press is needed: the watched ad itself obtains the skin and starts the
        // closing, unlike a purchase with points.
        WaitForDetailToClose(world, c.popup);
        EXPECT_EQ(UIManager::eUIState_Custom, world.State());
        EXPECT_TRUE(world.data().IsPlaneAvailable(c.id) || world.data().IsBulletAvailable(c.id));
        // The price is the ad alone; the coins stay as they were.
        EXPECT_EQ(coins, world.Coins());
        EXPECT_EQ(0, UserDataManager::Instance()->GetUserData().RewardAdsCount) << "the free skin earns no point";
        EXPECT_FALSE(Shown(root, c.tab)) << "owned: no marker";
        EXPECT_FALSE(Shown(platform::Scene::Find(c.tile), "Free"));
    }
}

// Opens the same plane popup as the customization screen does, but from the title, to check that
// closing it leads back to where it was opened.
TEST(Customize, TheLimitedGiftOpensFromTheTitleAndReturnsThere) {
    ScreenWorld world;
    ToTitle(world);
    GiveOffers(0, 2004);
    // The title was already open when the offer came, so it is set up again to show the gift
    // button.
    TitleUIManager::Instance()->Initialize();
    ASSERT_TRUE(world.Press("TitleUIManager/Title/LimitedGiftButton"));
    ASSERT_EQ(UIManager::eUIState_PlaneDetail, world.State());
    EXPECT_EQ("Free", LabelText(std::string(kPlaneAdButton) + "/Label"));
    ASSERT_TRUE(world.Press(kPlaneAdButton));
    WatchAd(world);
    WaitForDetailToClose(world, UIManager::eUIState_PlaneDetail);
    EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "the gift goes back to the title, not the customization screen";
    EXPECT_TRUE(TitleUIManager::Instance()->IsShown());
    EXPECT_FALSE(CustomUIManager::Instance()->IsShown());
    // The gift needs one watched ad, like the free skin of the day, and no coins or points.
    EXPECT_TRUE(world.data().IsPlaneAvailable(2004));
    EXPECT_FALSE(Shown(TitleUIManager::Instance()->Root(), "LimitedGiftButton")) << "owned: no gift left";
    EXPECT_EQ(1, Count(world.AnalyticsEvents(), "Unlock_Plane_2004"));
}

// Uses up the day's ad count for planes, then shows that a bullet can still be had with an ad.
TEST(Customize, TheDailyAdLimitStopsPlanesButNotBullets) {
    ScreenWorld world;
    ToCustom(world);
    // Raises the counter directly to the limit in place of watching that many ads.
    for (int i = 0; i < SkinDetailPopup::kCustomizeAdViewCountPerDay; ++i) world.data().GetTodayPlayData().IncreaseSkinRewardAdsCount();
    ASSERT_TRUE(world.Press(Tile(kPlaneTile, 3)));  // plane 1003: two ad points
    ASSERT_TRUE(world.Press(kPlaneAdButton));
    EXPECT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(ConstStringEnum::UI_Customize_Ads_Limit, NoticeUIManager::Instance()->Message());
    // Gives an ad ten frames to appear, so that its absence means something.
    world.Advance(10);
    EXPECT_FALSE(AdsManager::IsShowingAd());
    world.BackKey();
    // The first press closed the notice and this one closes the plane's popup.
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Custom, world.State());

    // Bullet 10005 costs one ad point and has no daily limit.
    ASSERT_TRUE(world.Press("CustomUIManager/Custom/Tabs/BulletTab"));
    ASSERT_TRUE(world.Press(Tile(kBulletTile, 5)));
    const std::string button = "BulletDetailUIManager/BulletDetail/Popup/AdButton";
    EXPECT_EQ("0/1", LabelText(button + "/Label"));
    ASSERT_TRUE(world.Press(button));
    WatchAd(world);
    // The ad has earned the one point needed, but the bullet is bought by the next press, as with
    // planes.
    EXPECT_EQ("1/1", LabelText(button + "/Label"));
    ASSERT_TRUE(world.Press(button));
    EXPECT_TRUE(world.data().IsBulletAvailable(10005));
    EXPECT_EQ(0, UserDataManager::Instance()->GetUserData().RewardAdsCount);
    // The bullet's ad has left the counter where the loop put it, so it was not counted against
    // the planes' limit.
    EXPECT_EQ(SkinDetailPopup::kCustomizeAdViewCountPerDay, world.data().GetTodayPlayData().nSkinRewardAdsCount());
}
