// Launch to the title: the loading sequence offline (notice, guest id, title) and against a real
// local server (token, server record replacing the local one).
#include <map>

#include "ScreenWorld.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

// Offline, the notice is for a player who misses a server: one they set up themselves (an address other
// than the shipped one) or one this game reached before. With the shipped address and no server ever, the
// title opens quietly with its no-network icon.
TEST(Launch, OfflineReachesTheTitleWithTheNoticeOnlyForAServerThePlayerMisses) {
    const struct {
        const char* what;
        std::string serverOrigin;  // empty: the shipped address
        bool reachedBefore;
        bool notice;
    } cases[] = {
        {"the shipped address, never reached", "", false, false},
        {"an address the player set", "https://127.0.0.1:9", false, true},
        {"the shipped address, reached on an earlier day", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir dir("sv-launch-");
        if (c.reachedBefore) {
            ScreenWorld earlier(Launch{}, dir.path());
            earlier.WaitForTitle();
            earlier.data().RememberServerReached();
        }
        Launch launch;
        launch.serverOrigin = c.serverOrigin;
        ScreenWorld world(launch, dir.path());
        world.WaitForTitle();
        EXPECT_FALSE(LoadingUIManager::Instance()->bIsLoading);
        EXPECT_FALSE(LoadingUIManager::Instance()->IsShown());
        EXPECT_EQ(world.data().GetDeviceUniqueIdentifier(), GameInstance::UserID()) << "a guest plays under the device's id";
        EXPECT_FALSE(GameInstance::IsTokenIssued());
        NoticeUIManager* notice = NoticeUIManager::Instance();
        if (c.notice) {
            ASSERT_EQ(UIManager::eUIState_Notice, world.State());
            ASSERT_TRUE(notice->IsShown());
            EXPECT_EQ(ConstStringEnum::UI_Notice_Offline, notice->Message());
            EXPECT_TRUE(notice->Root()->FindChild("Popup/NoWifi")->activeSelf());
            // The notice sits over the title and gives it back.
            ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
        }
        EXPECT_EQ(UIManager::eUIState_Title, world.State());
        EXPECT_FALSE(notice->IsShown());
        TitleUIManager* title = TitleUIManager::Instance();
        EXPECT_TRUE(title->IsShown());
        EXPECT_TRUE(title->Root()->FindChild("NoWifi")->activeSelf());
        EXPECT_TRUE(title->Root()->FindChild("SettingButton")->activeSelf());
        EXPECT_TRUE(title->Root()->FindChild("LanguageButton")->activeSelf());
        EXPECT_EQ("Play", title->Root()->FindChild("PlayButton/Label")->GetComponent<platform::Label>()->text);
        EXPECT_TRUE(world.Logged("New safe area applied to UIManager: x=0, y=0, w=1080, h=1920 on full extents w=1080, h=1920"));
        EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
    }
}

// The screens are made before the sound starts, yet they find the one manager start-up made: one
// manager in a launch, and each effect clip loaded once, through a whole run.
TEST(Launch, OneSoundManagerLoadsEachClipOnce) {
    const int before = SoundManager::Created();
    ScreenWorld world;
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    PlayFromTitle(world);
    CrashPlane(world);
    EXPECT_EQ(1, SoundManager::Created() - before);
    std::vector<SoundManager*> managers;
    platform::Scene::FindObjectsOfType(managers, true);
    ASSERT_EQ(1u, managers.size());
    EXPECT_EQ(managers[0], SoundManager::Instance());

    std::map<std::string, int> loads;
    std::istringstream log(world.DumpLog());
    for (std::string line; std::getline(log, line);)
        if (const size_t at = line.find("SFX Loaded : "); at != std::string::npos) ++loads[line.substr(at + 13)];
    EXPECT_FALSE(loads.empty()) << "a run loads the plane's and the blocks' effects";
    for (const auto& [clip, count] : loads) EXPECT_EQ(1, count) << clip;
}
