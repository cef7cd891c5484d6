// Launch to the title: the loading sequence offline (notice, guest id, title) and against a real
// local server (token, server record replacing the local one).
#include "ScreenWorld.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

TEST(Launch, OfflineReachesTheTitleWithTheOfflineNoticeOverIt) {
    ScreenWorld world;
    EXPECT_EQ(UIManager::eUIState_Notice, world.State()) << "the token request failed at once";
    EXPECT_TRUE(LoadingUIManager::Instance()->bIsLoading || TitleUIManager::Instance()->IsShown());
    world.WaitForTitle();
    NoticeUIManager* notice = NoticeUIManager::Instance();
    ASSERT_TRUE(notice->IsShown());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Offline, notice->Message());
    EXPECT_TRUE(notice->Root()->FindChild("Popup/NoWifi")->activeSelf());
    EXPECT_FALSE(LoadingUIManager::Instance()->bIsLoading);
    EXPECT_FALSE(LoadingUIManager::Instance()->IsShown());
    EXPECT_EQ(world.data().GetDeviceUniqueIdentifier(), GameInstance::UserID()) << "a guest plays under the device's id";
    EXPECT_FALSE(GameInstance::IsTokenIssued());

    // The notice sits over the title and gives it back.
    ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_FALSE(notice->IsShown());
    TitleUIManager* title = TitleUIManager::Instance();
    EXPECT_TRUE(title->IsShown());
    EXPECT_TRUE(title->Root()->FindChild("NoWifi")->activeSelf());
    EXPECT_FALSE(title->Root()->FindChild("SettingButton")->activeSelf()) << "screens still to come stay hidden";
    EXPECT_EQ("Play", title->Root()->FindChild("PlayButton/Label")->GetComponent<platform::Label>()->text);
    EXPECT_TRUE(world.Logged("New safe area applied to UIManager: x=0, y=0, w=1080, h=1920 on full extents w=1080, h=1920"));
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}
