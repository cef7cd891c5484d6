// Launch against a real local volley-server: the guest's token, the server's record taking the
// place of the local one, no offline notice; a second launch finds the coins the first one sent.
#include "../net/ServerProcess.h"
#include "ScreenWorld.h"
#include "screens/NoticeUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {
Launch Online(const nettest::ServerProcess& server, const std::filesystem::path& serverData) {
    Launch launch;
    launch.offline = false;
    launch.serverOrigin = server.Origin();
    launch.serverCaFile = (serverData / "server-cert.pem").string();
    return launch;
}
}  // namespace

TEST(ServerLaunch, GuestTokenAndTheServerRecordThenCoinsReachTheServer) {
    const std::filesystem::path serverData = MakeTempDir("sv-screens-server-");
    const std::filesystem::path data = MakeTempDir("sv-screens-client-");
    nettest::ServerProcess server(serverData.string(), {"--clock", "2026-12-23T08:00:00Z"});
    int32_t userIndex = 0;
    int64_t coins = 0;
    {
        ScreenWorld world(Online(server, serverData), data);
        ASSERT_TRUE(world.AdvanceUntil(
            [] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; }, 60 * 20));
        EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "no offline notice";
        EXPECT_TRUE(GameInstance::IsTokenIssued());
        EXPECT_TRUE(world.data().bIsNetwork);
        EXPECT_FALSE(TitleUIManager::Instance()->Root()->FindChild("NoWifi")->activeSelf());
        EXPECT_GT(UserDataManager::Instance()->GetUserData().UserIndex, 0) << "the server's record is the live one";
        EXPECT_EQ(world.data().GetDeviceUniqueIdentifier(), world.data().LoginHandledUserId());
        userIndex = UserDataManager::Instance()->GetUserData().UserIndex;
        world.data().AddCoin(250, true);
        // The upload goes out and is answered.
        ASSERT_TRUE(world.AdvanceUntil([&] { return !world.data().HasUnsyncedChanges(); }, 60 * 10));
        coins = world.Coins();
        ASSERT_GE(coins, 250);
        world.BackKey();
        world.Press("QuitUIManager/Quit/Popup/QuitButton");
    }
    // A fresh install on the same device at the same moment (the same guest id): the local record
    // is gone and the server's takes its place, coins and all.
    std::filesystem::remove(data / "progress.db");
    {
        ScreenWorld world(Online(server, serverData), data);
        EXPECT_EQ(0, world.Coins());
        ASSERT_TRUE(world.AdvanceUntil(
            [] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; }, 60 * 20));
        EXPECT_TRUE(GameInstance::IsTokenIssued());
        EXPECT_EQ(userIndex, UserDataManager::Instance()->GetUserData().UserIndex);
        EXPECT_EQ(coins, world.Coins());
        EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::remove_all(serverData, ec);
}
