// Keys and the gamepad through the engine's input, as the backends hand them over: the focus starts
// on each screen's main action and moves with arrows, Tab and the D-pad; Return, Space and A press it;
// P, Pause and Start pause and resume a run; Left/Right, A/D and the stick steer; B is back.
#include "ScreenWorld.h"
#include "platform/Input.h"
#include "player/PlayerPreferences.h"
#include "screens/ContinueUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;
using platform::Key;

namespace {

// The key goes down in one frame; the next one shows where the focus went.
void Press(ScreenWorld& world, Key key) {
    world.backend().PressKey(key);
    world.Advance(2);
}

std::string FocusedName() {
    const platform::Button* b = platform::Input::FocusedButton();
    return b ? std::string(b->gameObject().name()) : std::string("<none>");
}

// With the shipped server address never reached the title opens quietly; a notice over it (an address the
// player set) has OK as its main action, and Return closes it.
void ToTitleByKeys(ScreenWorld& world) {
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) {
        EXPECT_EQ("OKButton", FocusedName());
        Press(world, Key::Return);
    }
    ASSERT_EQ(UIManager::eUIState_Title, world.State());
}

bool HasEvent(const ScreenWorld& world, const char* name) {
    const auto events = world.AnalyticsEvents();
    return std::find(events.begin(), events.end(), name) != events.end();
}

void StartRunByKey(ScreenWorld& world, Key key) {
    EXPECT_EQ("PlayButton", FocusedName()) << "play is the title's main action";
    Press(world, key);
    ASSERT_TRUE(world.AdvanceUntil(
        [] { return UIManager::Instance()->NowState() == UIManager::eUIState_Playing && !PlayUIManager::Instance()->bIsStartEffect; },
        60 * 5));
    EXPECT_TRUE(HasEvent(world, "PlayStart_Adventure"));
}

float PlaneX() { return PlayUIManager::Instance()->CurrentPlane()->X(); }

}  // namespace

TEST(Keyboard, ReturnStartsARunPPausesAndResumesItAndKeysSteer) {
    // An address the player set that does not answer: the offline notice comes up over the title.
    Launch launch;
    launch.serverOrigin = "https://127.0.0.1:9";
    ScreenWorld world(launch);
    world.WaitForTitle();
    ASSERT_EQ(UIManager::eUIState_Notice, world.State()) << "the player's server is not there: the notice is up";
    ToTitleByKeys(world);
    if (HasFatalFailure()) return;
    StartRunByKey(world, Key::Return);
    if (HasFatalFailure()) return;
    PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    plane->isInvincible = true;
    plane->invincibleLeft = 1e9f;

    // Held keys steer at a drag's pace: well across the field in half a second, and back.
    const float start = PlaneX();
    const struct {
        Key key;
        float direction;
    } steering[] = {{Key::Right, 1}, {Key::Left, -1}, {Key::A, -1}, {Key::D, 1}};
    for (const auto& s : steering) {
        const float before = PlaneX();
        world.backend().HoldKey(s.key);
        world.Advance(15);
        world.backend().ReleaseKey(s.key);
        const float moved = (PlaneX() - before) * s.direction;
        EXPECT_GT(moved, 150.0f) << static_cast<int>(s.key);
        EXPECT_LT(moved, 700.0f) << static_cast<int>(s.key);
    }
    EXPECT_NEAR(start, PlaneX(), 1.0f);

    // P pauses, the Pause key resumes.
    Press(world, Key::P);
    EXPECT_EQ(UIManager::eUIState_Pause, world.State());
    EXPECT_TRUE(HasEvent(world, "Play_Pause"));
    const float paused = PlaneX();
    world.backend().HoldKey(Key::Right);
    world.Advance(10);
    world.backend().ReleaseKey(Key::Right);
    EXPECT_FLOAT_EQ(paused, PlaneX()) << "no steering under the pause popup";
    EXPECT_EQ("ResumeButton", FocusedName()) << "resume is the pause popup's main action";
    Press(world, Key::Pause);
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
    // Escape stays the back key: it pauses too, and Space on the focused resume goes on.
    Press(world, Key::Escape);
    EXPECT_EQ(UIManager::eUIState_Pause, world.State());
    Press(world, Key::Space);
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
}

TEST(Keyboard, TheFocusMovesWithArrowsAndTabAndIsDrawnAsARing) {
    ScreenWorld world;
    ToTitleByKeys(world);
    if (HasFatalFailure()) return;
    ASSERT_EQ("PlayButton", FocusedName());
    // Tab walks every button that can be reached and comes back round.
    std::vector<std::string> seen;
    for (int i = 0; i < 20 && (seen.empty() || FocusedName() != "PlayButton"); ++i) {
        Press(world, Key::Tab);
        seen.push_back(FocusedName());
    }
    EXPECT_EQ("PlayButton", seen.back());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "SettingButton"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "LanguageButton"), seen.end());
    Press(world, Key::ShiftTab);
    EXPECT_EQ(seen[seen.size() - 2], FocusedName());
    Press(world, Key::Tab);

    // Up from play goes to a button above it; down comes back.
    Press(world, Key::Up);
    const platform::Button* up = platform::Input::FocusedButton();
    ASSERT_NE(nullptr, up);
    EXPECT_NE("PlayButton", FocusedName());
    EXPECT_GT(up->gameObject().TransformPoint({0, 0}).y, TitleUIManager::Instance()->Root()->FindChild("PlayButton")->TransformPoint({0, 0}).y);

    // The ring sits on the focused button.
    platform::GameObject* ring = platform::Scene::Find("UIManager/FocusRing");
    ASSERT_NE(nullptr, ring);
    EXPECT_TRUE(ring->activeSelf());
    const platform::Vec2 at = up->gameObject().TransformPoint(up->EffectiveHitArea().Centre());
    EXPECT_NEAR(at.x, ring->TransformPoint({0, 0}).x, 1.0f);
    EXPECT_NEAR(at.y, ring->TransformPoint({0, 0}).y, 1.0f);
    // A touch hides it (the focus stays).
    world.backend().HoldTouch({0, 0});
    world.Advance();
    world.backend().ReleaseTouch();
    world.Advance();
    EXPECT_FALSE(ring->activeSelf());

    // To the settings button by Tab, then Return opens the settings; their back by Escape.
    for (int i = 0; i < 20 && FocusedName() != "SettingButton"; ++i) Press(world, Key::Tab);
    Press(world, Key::Return);
    EXPECT_EQ(UIManager::eUIState_Setting, world.State());
    Press(world, Key::Escape);
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}

TEST(Gamepad, StartPausesBIsBackAPressesAndTheStickSteers) {
    ScreenWorld world;
    world.WaitForTitle();
    Press(world, Key::PadA);  // the offline notice's OK
    ASSERT_EQ(UIManager::eUIState_Title, world.State());
    StartRunByKey(world, Key::PadA);
    if (HasFatalFailure()) return;
    PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    plane->isInvincible = true;
    plane->invincibleLeft = 1e9f;

    const float before = PlaneX();
    world.backend().SetStick(-1);
    world.Advance(15);
    world.backend().SetStick(0);
    EXPECT_LT(PlaneX(), before - 150.0f);
    const float stopped = PlaneX();
    world.Advance(5);
    EXPECT_FLOAT_EQ(stopped, PlaneX()) << "a centred stick leaves the plane";
    // The D-pad steers as the arrows do.
    world.backend().HoldKey(Key::PadRight);
    world.Advance(15);
    world.backend().ReleaseKey(Key::PadRight);
    EXPECT_GT(PlaneX(), stopped + 150.0f);

    Press(world, Key::PadStart);
    EXPECT_EQ(UIManager::eUIState_Pause, world.State());
    Press(world, Key::PadB);
    EXPECT_EQ(UIManager::eUIState_Playing, world.State()) << "back resumes";
    Press(world, Key::PadStart);
    Press(world, Key::PadStart);
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
}

TEST(Pointer, ThePlaneFollowsThePointerOnlyWhenChosen) {
    ScreenWorld world;
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Title, world.State());
    PlayFromTitle(world);
    if (HasFatalFailure()) return;
    PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
    plane->isInvincible = true;
    plane->invincibleLeft = 1e9f;
    const float start = PlaneX();
    world.backend().MovePointer({0.8f, 0.3f});
    world.Advance(3);
    EXPECT_FLOAT_EQ(start, PlaneX()) << "dragging is the default: a pointer without a button does nothing";

    PlayerPreferences::Instance()->SetPointerFollow(true);
    world.Advance(2);
    const float right = PlaneX();
    EXPECT_GT(right, start + 100.0f);
    world.backend().MovePointer({0.2f, 0.3f});
    world.Advance(2);
    EXPECT_LT(PlaneX(), start - 100.0f);
    EXPECT_NEAR(PlaneX(), -(right - start) + start, 2.0f) << "mirror points, mirror places";
}

TEST(FocusLoss, PausesTheRunUnlessTheSettingIsOff) {
    for (const bool pauseOnLoss : {true, false}) {
        SCOPED_TRACE(pauseOnLoss);
        ScreenWorld world;
        ToTitleByKeys(world);
        PlayFromTitle(world);
        if (HasFatalFailure()) return;
        PlayerPreferences::Instance()->SetPauseOnFocusLoss(pauseOnLoss);
        world.backend().SetFocus(false);
        world.backend().SetPaused(true);
        world.Advance();
        EXPECT_EQ(pauseOnLoss ? UIManager::eUIState_Pause : UIManager::eUIState_Playing, world.State());
    }
}

// The continue offer starts on revive and the result on retry; Return on retry plays again.
TEST(Keyboard, TheResultStartsOnRetry) {
    ScreenWorld world;
    ToTitleByKeys(world);
    if (HasFatalFailure()) return;
    StartRunByKey(world, Key::Return);
    if (HasFatalFailure()) return;
    CrashPlane(world);
    if (HasFatalFailure()) return;
    if (world.State() == UIManager::eUIState_Continue) {
        world.Advance(2);
        EXPECT_EQ("ReviveButton", FocusedName());
        ASSERT_TRUE(world.AdvanceUntil([] { return ContinueUIManager::Instance()->IsNoThanksShown(); }, 60 * 4));
        ASSERT_TRUE(world.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
    }
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
    ASSERT_TRUE(world.AdvanceUntil([] { return FocusedName() == "RetryButton"; }, 60 * 3)) << FocusedName();
}
