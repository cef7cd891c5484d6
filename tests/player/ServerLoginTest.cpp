// The player data over the real network link and the real volley-server on 127.0.0.1: progress made
// offline reaches the server at the next login, and every change made through DataManager lands in
// the server's store.
#include <fstream>

#include "PlayerFixture.h"
#include "SqliteUserStore.h"
#include "net/NetTestSupport.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "net/ServerProcess.h"

namespace {

// Each test gets its own server process and two fresh folders, one for the player and one for the
// server. NetworkAPI holds a single client for the whole process, so SetUp installs it and
// TearDown removes it.
class ServerLogin : public ::testing::Test {
protected:
    void SetUp() override {
        const auto tables = std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures";
        configFile = (serverDir.path() / "server.json").string();
        std::ofstream(configFile) << R"({"resourcesDir": ")" << tables.string() << R"("})";
        serverData = (serverDir.path() / "data").string();
        // The fixed clock keeps the server's idea of today independent of the day the test runs.
        // The server starts before the client is made, because the client needs its origin and the
        // certificate from its data folder.
        server = std::make_unique<nettest::ServerProcess>(
            serverData, std::vector<std::string>{"--config", configFile, "--clock", "2026-12-23T08:00:00Z"});
        platform::HttpClientOptions options;
        options.caFile = serverData + "/server-cert.pem";
        NetworkAPI::UseClient(std::make_unique<WebClient>(server->Origin(), platform::CreateHttpClient(options)));
    }
    void TearDown() override {
        NetworkAPI::UseClient(nullptr);
        // Null when Stored() has already stopped the server.
        if (server) {
            EXPECT_EQ(server->Stop(), 0);
        }
    }
    static void Pump(const std::function<bool()>& done) { nettest::Pump(NetworkAPI::Client(), done); }

    // Blocks by pumping the client until the token callback has run; a refused token gives false.
    bool Token(const std::string& id) {
        std::optional<bool> issued;
        NetworkAPI::UpdateJWTToken(id, [&](bool ok) { issued = ok; });
        Pump([&] { return issued.has_value(); });
        return issued.value_or(false);
    }
    // Ends the server so that its database can be opened directly, which makes this a last step:
    // no request can be sent afterwards. Pump until the client is idle first, or changes still
    // under way may be missing from the result.
    std::optional<volleyserver::StoredUser> Stored(const std::string& id) {
        NetworkAPI::UseClient(nullptr);
        EXPECT_EQ(server->Stop(), 0);
        server.reset();
        volleyserver::SqliteUserStore store(serverData + "/volley-server.db");
        return store.Find("K815", id);
    }

    // Members are destroyed in reverse order, so the server object goes before the folders it
    // works in.
    TempDir playerDir;
    TempDir serverDir;
    std::string configFile;
    std::string serverData;
    std::unique_ptr<nettest::ServerProcess> server;
};

}  // namespace

TEST_F(ServerLogin, OfflineProgressAndLaterChangesReachTheServersStore) {
    NetworkServerSync link;
    {
        // Yesterday, without a network: coins and a watched ad, never uploaded.
        link.SetNetworkReachable(false);
        // The inner scope ends this session before the next one opens the same folder, so the
        // progress can only carry over through the files.
        PlayerData player(playerDir.path(), link);
        player.userId = "guest_A";
        player.data.AddCoin(300, true);
        player.data.AddAdsShowCounter();
        EXPECT_EQ(player.data.UnsyncedUserId(), "guest_A");
    }
    link.SetNetworkReachable(true);
    PlayerData player(playerDir.path(), link);
    player.userId = "guest_A";
    ASSERT_TRUE(Token("guest_A"));
    player.tokenIssued = true;
    bool loggedIn = false;
    player.data.InitializeAfterAuthenticate("", [&] { loggedIn = true; });
    Pump([&] { return loggedIn; });
    ASSERT_TRUE(loggedIn);
    // The offline progress meets its first server copy and goes up right after it.
    Pump([] { return NetworkAPI::Client().IsIdle(); });

    const UserData& live = player.userData.GetUserData();
    EXPECT_EQ(live.CoinAmount, 300) << "the offline coins survived the login";
    EXPECT_EQ(live.RewardAdsCount, 1);
    EXPECT_GE(live.UserIndex, 1) << "the server's own fields arrived";
    EXPECT_FALSE(live.CsCode.empty());
    EXPECT_FALSE(player.data.HasUnsyncedChanges());

    // From here the balance goes from 300 to 200 and the ad count from 1 to 0, the values expected
    // in the store below.
    ASSERT_TRUE(player.data.UseCoin(100));
    player.data.AddUnlockPlane(1002);
    player.data.UpgradeBoosterLevel(2);
    player.data.UseAdsCounter(1);
    Pump([] { return NetworkAPI::Client().IsIdle(); });
    EXPECT_FALSE(player.data.HasUnsyncedChanges()) << "every upload was confirmed";

    const auto stored = Stored("guest_A");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->progress.CoinAmount, 200);
    EXPECT_EQ(stored->progress.RewardAdsCount, 0);
    EXPECT_NE(std::find(stored->progress.SkinList.begin(), stored->progress.SkinList.end(), 1002),
              stored->progress.SkinList.end());
    // Comparing the whole map also proves that no other booster type was written: type 2 had no
    // level before and is now at 1.
    EXPECT_EQ(stored->progress.BoosterStatus, (std::map<int32_t, int32_t>{{2, 1}}));
}
