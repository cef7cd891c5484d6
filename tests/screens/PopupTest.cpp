// Every popup is modal. Each popup is opened over each screen it can come up on; then every button
// of the scene outside the popup (found by walking the scene, not from a list) is pressed at its
// centre: nothing may happen, no click, no change of state. The back key then closes the popup in
// front and gives the screen back. The coin counter, which would open the shop, does so only
// between runs and never through a popup.
#include "ScreenWorld.h"
#include "screens/AchievementUIManager.h"
#include "screens/AndroidPermissionUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/CustomUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/DialogUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/LeaderboardUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ShopUIManager.h"
#include "screens/SignInUIManager.h"
#include "screens/TitleUIManager.h"
#include "services/ServerGameServices.h"

using namespace screens_test;

namespace {

using State = UIManager::eUIState;

// A run that cannot end while the popups are tried over it.
void PlayUntouchable(ScreenWorld& world) {
    ToTitle(world);
    PlayFromTitle(world);
    PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    plane->isInvincible = true;
    plane->invincibleLeft = 1e9f;
}

// The continue offer with both of its buttons on show.
void ToContinue(ScreenWorld& world) {
    ToTitle(world);
    PlayFromTitle(world);
    CrashPlane(world);
    ASSERT_EQ(UIManager::eUIState_Continue, world.State());
    ASSERT_TRUE(world.AdvanceUntil([] { return ContinueUIManager::Instance()->IsNoThanksShown(); }, 60 * 4));
}

struct Popup {
    const char* name;
    State state;
    std::function<void()> open;
    std::function<platform::GameObject*()> root;
};

const Popup kQuit{"quit", UIManager::eUIState_Quit, [] { QuitUIManager::Instance()->Initialize(); },
                  [] { return QuitUIManager::Instance()->Root(); }};
const Popup kNotice{"notice", UIManager::eUIState_Notice,
                    [] {
                        NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1,
                                                                ConstStringEnum::UI_Notice_Title);
                    },
                    [] { return NoticeUIManager::Instance()->Root(); }};
const Popup kDialog{"dialog", UIManager::eUIState_Dialog,
                    [] { DialogUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Connect_Warning, {}, {}); },
                    [] { return DialogUIManager::Instance()->Root(); }};
// The first-start notice, brought up again as a fresh data folder would (its back key is its cancel).
const Popup kFirstStart{"first-start notice", UIManager::eUIState_Permission,
                        [] {
                            DataManager::Instance()->isPermissionChecked = 0;
                            AndroidPermissionUIManager::Instance()->Initialize({});
                        },
                        [] { return AndroidPermissionUIManager::Instance()->Root(); }};

const Popup kPlaneDetail{"plane detail", UIManager::eUIState_PlaneDetail,
                         [] { PlaneDetailUIManager::Instance()->Initialize(1002, false); },
                         [] { return PlaneDetailUIManager::Instance()->Root(); }};
const Popup kBulletDetail{"bullet detail", UIManager::eUIState_BulletDetail,
                          [] { BulletDetailUIManager::Instance()->Initialize(10002, false); },
                          [] { return BulletDetailUIManager::Instance()->Root(); }};
// The title's limited gift opens the detail popup over the title.
const Popup kGiftDetail{"gift detail", UIManager::eUIState_PlaneDetail,
                        [] { PlaneDetailUIManager::Instance()->Initialize(1003, true); },
                        [] { return PlaneDetailUIManager::Instance()->Root(); }};

// The game services' popups (without a server: the lists say they could not load).
const Popup kLeaderboard{"leaderboard", UIManager::eUIState_Leaderboard, [] { LeaderboardUIManager::Instance()->Initialize(); },
                         [] { return LeaderboardUIManager::Instance()->Root(); }};
const Popup kAchievement{"achievements", UIManager::eUIState_Achievement, [] { AchievementUIManager::Instance()->Initialize(); },
                         [] { return AchievementUIManager::Instance()->Root(); }};
const Popup kSignIn{"sign-in", UIManager::eUIState_SignIn,
                    [] {
                        static ServerGameServices services(nullptr);
                        SignInUIManager::Instance()->Open(services, AccountError::None);
                    },
                    [] { return SignInUIManager::Instance()->Root(); }};

struct Screen {
    const char* name;
    State state;  // the screen under the popups
    std::function<void(ScreenWorld&)> reach;
    std::vector<Popup> popups;  // the popups that can come up over it
};

bool Under(const platform::GameObject* object, const platform::GameObject* root) {
    for (; object; object = object->parent())
        if (object == root) return true;
    return false;
}

// Every button of the scene that takes touches now, outside `popup`, with its centre on the screen
// (a finger cannot touch the pages a scroll view holds beyond its window).
std::vector<platform::Button*> ButtonsOutside(const platform::GameObject* popup) {
    std::vector<platform::Button*> buttons;
    for (platform::Component* c : platform::Scene::AllComponents()) {
        auto* button = dynamic_cast<platform::Button*>(c);
        if (!button || !button->isActiveAndEnabled() || !button->interactable || Under(&button->gameObject(), popup)) continue;
        const platform::Vec2 centre =
            platform::Screen::LayoutToViewport(button->gameObject().TransformPoint(button->EffectiveHitArea().Centre()));
        if (centre.x < 0 || centre.x > 1 || centre.y < 0 || centre.y > 1) continue;
        buttons.push_back(button);
    }
    return buttons;
}

std::string PathOf(const platform::GameObject& object) {
    std::string path(object.name());
    for (const platform::GameObject* p = object.parent(); p; p = p->parent()) path = std::string(p->name()) + "/" + path;
    return path;
}

// Presses every button outside the popup in front, one after another, and checks that none of
// them clicked and the states stayed.
void PressEverythingUnder(ScreenWorld& world, const Popup& popup, State screen) {
    platform::GameObject* root = popup.root();
    // The popup's own buttons are switched off for the sweep, so a press that lands on one of them
    // cannot close the popup; what is left to stop the touch is the blocker.
    std::vector<platform::Button*> own;
    for (platform::Component* c : platform::Scene::AllComponents())
        if (auto* b = dynamic_cast<platform::Button*>(c); b && b->interactable && Under(&b->gameObject(), root)) own.push_back(b);
    for (platform::Button* b : own) b->interactable = false;

    const std::vector<platform::Button*> beneath = ButtonsOutside(root);
    ASSERT_FALSE(beneath.empty());
    std::vector<int> clicks;
    for (platform::Button* b : beneath) clicks.push_back(b->clickCount());
    // The finger on the popup does not steer the plane of a run under it either (checked below).
    const PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    const float planeX = plane->X();
    for (size_t i = 0; i < beneath.size(); ++i) {
        platform::Button* b = beneath[i];
        const platform::Vec2 centre = b->gameObject().TransformPoint(b->EffectiveHitArea().Centre());
        world.backend().HoldTouchViewport(platform::Screen::LayoutToViewport(centre));
        world.Advance();
        world.backend().ReleaseTouch();
        world.Advance();
        EXPECT_EQ(clicks[i], b->clickCount()) << PathOf(b->gameObject()) << " was pressed through the " << popup.name;
        EXPECT_EQ(popup.state, world.State()) << "after " << PathOf(b->gameObject());
        EXPECT_EQ(screen, UIManager::Instance()->ScreenState()) << "after " << PathOf(b->gameObject());
        EXPECT_FLOAT_EQ(planeX, plane->X()) << "after " << PathOf(b->gameObject());
    }
    // A drag across the popup, as a finger steers.
    for (const float x : {0.3f, 0.5f, 0.7f}) {
        world.backend().HoldTouchViewport({x, 0.3f});
        world.Advance();
    }
    world.backend().ReleaseTouch();
    world.Advance();
    EXPECT_FLOAT_EQ(planeX, plane->X()) << "a drag over the " << popup.name << " steered the plane";
    for (platform::Button* b : own) b->interactable = true;
}

}  // namespace

TEST(Popups, NothingUnderAPopupCanBePressedAndTheBackKeyClosesIt) {
    const Screen screens[] = {
        {"title", UIManager::eUIState_Title, ToTitle, {kQuit, kNotice, kDialog, kFirstStart}},
        {"boosters",
         UIManager::eUIState_Booster,
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/BoosterButton"));
             ASSERT_EQ(UIManager::eUIState_Booster, w.State());
         },
         {kNotice, kDialog}},
        {"run", UIManager::eUIState_Playing, PlayUntouchable, {kNotice, kDialog}},
        {"pause",
         UIManager::eUIState_Pause,
         [](ScreenWorld& w) {
             PlayUntouchable(w);
             w.BackKey();
             ASSERT_EQ(UIManager::eUIState_Pause, w.State());
         },
         {kNotice, kDialog}},
        {"continue offer", UIManager::eUIState_Continue, ToContinue, {kQuit, kNotice}},
        {"result",
         UIManager::eUIState_Result,
         [](ScreenWorld& w) {
             ToContinue(w);
             ASSERT_TRUE(w.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
             ASSERT_EQ(UIManager::eUIState_Result, w.State());
         },
         {kNotice, kDialog, kLeaderboard}},
        {"quit popup over the title",
         UIManager::eUIState_Title,
         [](ScreenWorld& w) {
             ToTitle(w);
             w.BackKey();
             ASSERT_EQ(UIManager::eUIState_Quit, w.State());
         },
         {kNotice, kDialog}},
        {"customization",
         UIManager::eUIState_Custom,
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/CustomButton"));
             ASSERT_EQ(UIManager::eUIState_Custom, w.State());
         },
         {kPlaneDetail, kBulletDetail, kNotice, kDialog}},
        {"shop",
         UIManager::eUIState_Shop,
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("UIManager/Coin"));
             ASSERT_EQ(UIManager::eUIState_Shop, w.State());
         },
         {kNotice, kDialog}},
        {"title with its gift", UIManager::eUIState_Title, ToTitle, {kGiftDetail}},
        {"settings",
         UIManager::eUIState_Setting,
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/SettingButton"));
             ASSERT_EQ(UIManager::eUIState_Setting, w.State());
         },
         {kNotice, kDialog, kSignIn, kLeaderboard, kAchievement}},
        {"language list",
         UIManager::eUIState_Language,
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/LanguageButton"));
             ASSERT_EQ(UIManager::eUIState_Language, w.State());
         },
         {kNotice, kDialog}},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        ScreenWorld world;
        screen.reach(world);
        if (testing::Test::HasFatalFailure()) return;
        const State front = world.State();
        for (const Popup& popup : screen.popups) {
            SCOPED_TRACE(popup.name);
            popup.open();
            ASSERT_EQ(popup.state, world.State());
            PressEverythingUnder(world, popup, screen.state);
            world.BackKey();
            EXPECT_FALSE(UIManager::Instance()->IsPopupOpen(popup.state)) << "the back key goes to the popup in front";
            EXPECT_EQ(front, world.State());
        }
    }
}

// The popup opened last is in front of the one it covers, in drawing and in touches.
TEST(Popups, APopupOverAPopupIsInFrontOfIt) {
    ScreenWorld world;
    ToTitle(world);
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Quit, world.State());
    kNotice.open();
    const int quitDepth = QuitUIManager::Instance()->Root()->GetComponent<platform::Panel>()->depth;
    const int noticeDepth = NoticeUIManager::Instance()->Root()->GetComponent<platform::Panel>()->depth;
    const int blockerDepth = UIManager::Instance()->PopupBlocker()->GetComponent<platform::Panel>()->depth;
    EXPECT_LT(quitDepth, blockerDepth);
    EXPECT_LT(blockerDepth, noticeDepth);
    // The quit popup's buttons are covered by the notice's blocker.
    EXPECT_FALSE(world.Press("QuitUIManager/Quit/Popup/CloseButton"));
    EXPECT_EQ(UIManager::eUIState_Notice, world.State());
    ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    EXPECT_EQ(UIManager::eUIState_Quit, world.State());
    EXPECT_TRUE(UIManager::Instance()->PopupBlocker()->activeSelf());
    ASSERT_TRUE(world.Press("QuitUIManager/Quit/Popup/CloseButton"));
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_FALSE(UIManager::Instance()->PopupBlocker()->activeSelf());
}

TEST(CoinCounter, OpensTheShopOnlyBetweenRunsAndNeverThroughAPopup) {
    struct Case {
        const char* name;
        std::function<void(ScreenWorld&)> reach;
        bool opens;
    };
    const Case cases[] = {
        {"title", ToTitle, true},
        {"result",
         [](ScreenWorld& w) {
             ToContinue(w);
             ASSERT_TRUE(w.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
         },
         true},
        {"start flight",
         [](ScreenWorld& w) {
             ToTitle(w);
             ASSERT_TRUE(w.Press("TitleUIManager/Title/PlayButton"));
             w.Advance(30);
         },
         false},
        {"run", PlayUntouchable, false},
        {"pause",
         [](ScreenWorld& w) {
             PlayUntouchable(w);
             w.BackKey();
         },
         false},
        {"continue offer", ToContinue, false},
        {"revive flight",
         [](ScreenWorld& w) {
             ToContinue(w);
             ASSERT_TRUE(w.Press("ContinueUIManager/Continue/Popup/ReviveButton"));
             ASSERT_TRUE(w.AdvanceUntil([] { return PlayUIManager::Instance()->bIsReviveEffect; }, 60 * 5));
         },
         false},
        {"quit popup over the title",
         [](ScreenWorld& w) {
             ToTitle(w);
             w.BackKey();
         },
         false},
        {"notice over the title",
         [](ScreenWorld& w) {
             ToTitle(w);
             kNotice.open();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWorld world;
        c.reach(world);
        if (testing::Test::HasFatalFailure()) return;
        int opened = 0;
        CoinUIManager::Instance()->openShopCoinPage = [&opened] { ++opened; };
        const State before = world.State();
        // The player's press, when it reaches the counter, and the counter's own action.
        world.Press("UIManager/Coin");
        CoinUIManager::Instance()->ClickCoinBtn();
        EXPECT_EQ(c.opens ? 2 : 0, opened);
        EXPECT_EQ(before, world.State());
    }
}

// A change under a popup (an ad's reward arriving while a notice is up) changes the screen under
// it; the popup stays in front and gives back the new screen.
TEST(Popups, ARevivedRunUnderAPopupComesBackWhenItCloses) {
    ScreenWorld world;
    ToContinue(world);
    kNotice.open();
    world.gm().GameReVive();
    EXPECT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(UIManager::eUIState_Playing, UIManager::Instance()->ScreenState());
    EXPECT_FALSE(PlayUIManager::Instance()->RunOnScreen()) << "the notice has the finger";
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
    EXPECT_EQ(UIManager::eUIState_Continue, UIManager::Instance()->BeforeState());
    EXPECT_TRUE(PlayUIManager::Instance()->RunOnScreen());
    EXPECT_FALSE(UIManager::Instance()->PopupBlocker()->activeSelf());
}
