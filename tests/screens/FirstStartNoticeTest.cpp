// The first-start notice: up before anything else on a fresh data folder, answered by either button (or
// the back key), stored as "PermissionCheck" = 1, and never shown again in a later launch.
#include "ScreenWorld.h"
#include "screens/AndroidPermissionUIManager.h"
#include "screens/ScreenUtil.h"

using namespace screens_test;

namespace {
Launch FirstStart() {
    Launch launch;
    launch.firstStartAnswered = false;
    return launch;
}
}  // namespace

TEST(FirstStartNotice, EitherAnswerIsStoredAndStartUpGoesOn) {
    struct Case {
        const char* name;
        std::function<void(ScreenWorld&)> answer;
    };
    const Case cases[] = {
        {"agree", [](ScreenWorld& w) { ASSERT_TRUE(w.Press("AndroidPermissionUIManager/AndroidPermission/Popup/AgreeButton")); }},
        {"cancel", [](ScreenWorld& w) { ASSERT_TRUE(w.Press("AndroidPermissionUIManager/AndroidPermission/Popup/CancelButton")); }},
        {"back key", [](ScreenWorld& w) { w.BackKey(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWorld world(FirstStart());
        world.Advance(30);
        // Nothing starts under the notice: loading waits for the answer.
        ASSERT_EQ(UIManager::eUIState_Permission, world.State());
        EXPECT_EQ(UIManager::eUIState_None, UIManager::Instance()->ScreenState());
        EXPECT_TRUE(AndroidPermissionUIManager::Instance()->IsShown());
        EXPECT_FALSE(screens::Text(ConstStringEnum::UI_AndroidPermission_Msg).empty());
        EXPECT_EQ(std::optional<int64_t>{}, StoredNumber(world.DataDir() / "settings.db", "PermissionCheck"));

        c.answer(world);
        if (testing::Test::HasFatalFailure()) return;
        world.Advance(40);  // the agree button's half second
        EXPECT_FALSE(AndroidPermissionUIManager::Instance()->IsShown());
        EXPECT_EQ(std::optional<int64_t>{1}, StoredNumber(world.DataDir() / "settings.db", "PermissionCheck"));
        world.WaitForTitle();
        EXPECT_TRUE(world.Errors().empty()) << world.DumpLog();
    }
}

TEST(FirstStartNotice, IsShownOnceAcrossRestarts) {
    const TempDir data("sv-first-start-");
    {
        ScreenWorld first(FirstStart(), data.path());
        first.Advance(2);
        ASSERT_EQ(UIManager::eUIState_Permission, first.State());
        ASSERT_TRUE(first.Press("AndroidPermissionUIManager/AndroidPermission/Popup/AgreeButton"));
        first.WaitForTitle();
        EXPECT_TRUE(first.Logged("OnClicked_AgreeButton"));
        EXPECT_TRUE(first.Logged("AndroidPermissionManager : Initialized"));
    }
    ScreenWorld second(FirstStart(), data.path());
    // Answered before: start-up goes on in the same frame (loading has begun, offline it may be over).
    EXPECT_FALSE(UIManager::Instance()->IsPopupOpen(UIManager::eUIState_Permission));
    EXPECT_NE(UIManager::eUIState_None, UIManager::Instance()->ScreenState());
    EXPECT_FALSE(AndroidPermissionUIManager::Instance()->IsShown());
    second.WaitForTitle();
    EXPECT_FALSE(second.Logged("the first-start notice is shown"));
}
