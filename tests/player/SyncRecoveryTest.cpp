// Login and recovery against the real volley-server on 127.0.0.1: each row plays sessions on one or
// two data folders while the server goes down, loses its store or changes its token secret, then
// reads both sides' stores and counts the coins.
#include <fstream>

#include "PlayerFixture.h"
#include "SqliteUserStore.h"
#include "net/NetTestSupport.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "net/ServerProcess.h"
#include "platform/KeyValueStore.h"

namespace {

namespace fs = std::filesystem;

// One row's world: a server data folder, two device folders and the network link.
class World {
public:
    World() {
        const auto tables = fs::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures";
        configFile_ = (serverDir_.path() / "server.json").string();
        std::ofstream(configFile_) << R"({"resourcesDir": ")" << tables.string() << R"("})";
        serverData_ = (serverDir_.path() / "data").string();
        StartServer();
    }
    ~World() {
        StopServer();
        NetworkAPI::UseClient(nullptr);
    }

    // ---- the server ----
    void StartServer() {
        std::vector<std::string> args = {"--config", configFile_, "--clock", "2026-12-23T08:00:00Z"};
        // Once a port is known the server comes back on it, so the game's client keeps its address.
        if (port_ != 0) args.insert(args.end(), {"--port", std::to_string(port_)});
        server_ = std::make_unique<nettest::ServerProcess>(serverData_, args);
        if (port_ == 0) {
            port_ = server_->port();
            DropConnections();
        }
    }
    // The same session's client (token included) over new connections: a server stopping waits for
    // open keep-alive connections, which would cost seconds per stop.
    void DropConnections() {
        if (port_ == 0) return;
        std::string token, renewal;
        if (NetworkAPI::HasJWTToken()) {
            token = NetworkAPI::Client().JWTToken();
            renewal = NetworkAPI::Client().TokenRenewalPath();
        }
        platform::HttpClientOptions options;
        options.caFile = serverData_ + "/server-cert.pem";
        NetworkAPI::UseClient(std::make_unique<WebClient>("https://127.0.0.1:" + std::to_string(port_),
                                                          platform::CreateHttpClient(options)));
        NetworkAPI::Client().SetJWTToken(token);
        NetworkAPI::Client().SetTokenRenewalPath(renewal);
        // Quick failures while the server is down.
        NetworkAPI::Client().SetAttemptTimeLimit(500);
    }
    void StopServer() {
        DropConnections();
        if (server_) {
            EXPECT_EQ(server_->Stop(), 0);
        }
        server_.reset();
    }
    // Restarted on a fresh store: every record is gone.
    void ServerLosesItsData() {
        StopServer();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(serverData_ + "/volley-server.db" + suffix);
        StartServer();
    }
    // Restarted with a new token secret: every token issued so far is refused.
    void ServerChangesItsTokenSecret() {
        StopServer();
        fs::remove(serverData_ + "/token-secret");
        StartServer();
    }
    int64_t ServerCoins(const std::string& id) {
        StopServer();
        volleyserver::SqliteUserStore store(serverData_ + "/volley-server.db");
        const auto user = store.Find("K815", id);
        return user ? user->progress.CoinAmount : 0;
    }

    // ---- the devices ----
    fs::path Dir(char device) const { return device == 'A' ? deviceA_.path() : deviceB_.path(); }
    std::unique_ptr<PlayerData> Open(char device) {
        DataManager::Hooks hooks;
        hooks.deviceUniqueIdentifier = [device] { return std::string("device-") + device; };
        auto player = std::make_unique<PlayerData>(Dir(device), link, std::move(hooks));
        player->userId = player->data.GetDeviceUniqueIdentifier();
        ids[device] = player->userId;
        return player;
    }
    // Start-up as the loading screen runs it: the guest id, a token, then the login step.
    // `beforeLogin` runs between opening the stores and the login.
    std::unique_ptr<PlayerData> Launch(char device, const std::function<void(PlayerData&)>& beforeLogin = {}) {
        auto player = Open(device);
        if (beforeLogin) beforeLogin(*player);
        LogIn(*player);
        return player;
    }
    // The token request and the login step; false when no token came (server down).
    bool LogIn(PlayerData& player, const std::function<void()>& whileInFlight = {}) {
        std::optional<bool> issued;
        NetworkAPI::UpdateJWTToken(player.userId, [&](bool ok) { issued = ok; });
        Pump([&] { return issued.has_value(); });
        player.tokenIssued = issued.value_or(false);
        if (!player.tokenIssued) return false;
        bool done = false;
        player.data.InitializeAfterAuthenticate("", [&] { done = true; });
        if (whileInFlight) whileInFlight();
        Pump([&] { return done; });
        EXPECT_TRUE(done);
        Settle();
        return true;
    }
    // One whole session that gathers `coins` and ends once the server answered.
    void Play(char device, int64_t coins) {
        auto player = Launch(device);
        player->data.AddCoin(coins, true);
        Settle();
    }
    // Every answer delivered, so no callback outlives the session's managers.
    static void Settle() { Pump([] { return NetworkAPI::Client().IsIdle(); }); }
    static void Pump(const std::function<bool()>& done) { nettest::Pump(NetworkAPI::Client(), done); }

    // What the device's progress.db holds once its session ended.
    UserData StoredRecord(char device) {
        KeyValueStore store(Dir(device) / "progress.db");
        return UserData::FromJson(store.GetString("UserData")).value_or(UserData{});
    }
    std::string StoredUnsynced(char device) {
        KeyValueStore store(Dir(device) / "progress.db");
        return store.GetString("UserDataUnsyncedID");
    }

    NetworkServerSync link;
    std::map<char, std::string> ids;

private:
    TempDir serverDir_, deviceA_, deviceB_;
    std::string configFile_, serverData_;
    std::unique_ptr<nettest::ServerProcess> server_;
    int port_ = 0;
};

struct Row {
    const char* name;
    const char* local;   // the devices' state before
    const char* server;  // the server's state before
    std::function<void(World&)> happens;
    // Coins afterwards: device A's store and the server's copy of A's id, then the same for
    // device B or the second id (-1 = none).
    int64_t wantLocalA, wantServerA, wantLocalB = -1, wantServerB = -1;
};

const Row kRows[] = {
    {"first launch online", "new device", "up, no record",
     [](World& w) { w.Play('A', 50); }, 50, 50},

    {"server down: progress stays on the device", "new device", "down",
     [](World& w) {
         w.StopServer();
         w.Play('A', 40);
         w.Play('A', 2);
     },
     42, 0},

    {"coming online after offline play", "two sessions played with the server down", "up again",
     [](World& w) {
         w.StopServer();
         w.Play('A', 40);
         w.Play('A', 2);
         w.StartServer();
         auto player = w.Launch('A');
         player->data.AddCoin(3, true);
         w.Settle();
     },
     45, 45},

    {"fault 1: damaged record with unconfirmed changes", "synced 258, then 30 unconfirmed, then the text damaged",
     "258",
     [](World& w) {
         {
             auto player = w.Launch('A');
             player->data.AddCoin(258, true);
             player->data.UpgradeBoosterLevel(3);
             w.Settle();
         }
         w.StopServer();
         w.Play('A', 30);
         w.StartServer();
         {
             KeyValueStore store(w.Dir('A') / "progress.db");
             ASSERT_EQ(store.GetString("UserDataUnsyncedID"), w.ids['A']);
             store.SetString("UserData", R"({"UserIndex":1,"CoinAm)");
         }
         // Five coins and a booster gathered in the new record before the login: they join the
         // server's copy.
         auto player = w.Launch('A', [](PlayerData& p) {
             p.data.AddCoin(5, false);
             p.data.UpgradeBoosterLevel(2);
         });
         EXPECT_EQ(player->data.SyncedUserId(), w.ids['A']);
         EXPECT_EQ(player->userData.GetUserData().BoosterStatus, (std::map<int32_t, int32_t>{{2, 1}, {3, 1}}));
     },
     263, 263},

    {"fault 2: the server lost its data", "fully synced 178", "restarted on an empty store",
     [](World& w) {
         w.Play('A', 178);
         w.ServerLosesItsData();
         auto player = w.Launch('A');
         EXPECT_EQ(player->userData.GetUserData().CoinAmount, 178);
         player->data.AddCoin(2, true);
         w.Settle();
     },
     180, 180},

    {"fault 3: damaged progress.db (the guest id lived there)", "synced 170 and a best score, then progress.db "
     "damaged", "170",
     [](World& w) {
         {
             auto player = w.Launch('A');
             player->data.AddCoin(170, true);
             player->data.SaveAdventureHighScore(900);
             w.Settle();
         }
         const std::string id = w.ids['A'];
         for (const char* suffix : {"-wal", "-shm"}) fs::remove(w.Dir('A') / (std::string("progress.db") + suffix));
         std::ofstream(w.Dir('A') / "progress.db", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
         auto player = w.Launch('A');
         EXPECT_EQ(player->userId, id) << "the guest id came back from settings.db";
         EXPECT_EQ(player->userData.GetOtherUserData().HighScore, 900);
     },
     170, 170},

    {"fault 4: coins picked up while the login's upload and fetch are in flight",
     "synced 100, then 20 gathered after an offline start", "down at start, up at the title's network check",
     [](World& w) {
         w.Play('A', 100);
         w.StopServer();
         auto player = w.Launch('A');
         player->data.AddCoin(20, true);
         w.StartServer();
         ASSERT_TRUE(w.LogIn(*player, [&] { player->data.AddCoin(7, false); }));
         EXPECT_EQ(player->userData.GetUserData().CoinAmount, 127);
     },
     127, 127},

    {"fault 4: a pick-up while the login's fetch alone is in flight", "synced 100", "100",
     [](World& w) {
         w.Play('A', 100);
         auto player = w.Open('A');
         ASSERT_TRUE(w.LogIn(*player, [&] { player->data.AddCoin(9, false); }));
         EXPECT_EQ(player->userData.GetUserData().CoinAmount, 109);
     },
     109, 109},

    {"fault 5: the server changes its token secret mid-session", "synced 100", "restarted with a new secret",
     [](World& w) {
         auto player = w.Launch('A');
         player->data.AddCoin(100, true);
         w.Settle();
         w.ServerChangesItsTokenSecret();
         player->data.AddCoin(98, true);
         w.Settle();
         EXPECT_FALSE(player->data.HasUnsyncedChanges()) << "the upload went through with a renewed token";
         player->data.AddCoin(2, true);
         w.Settle();
     },
     200, 200},

    {"fault 5: a failed download does not mark the new id handled", "A synced 60 as a guest",
     "down while the new id's record is fetched",
     [](World& w) {
         auto player = w.Launch('A');
         player->data.AddCoin(60, true);
         w.Settle();
         // Signed in as another id; its record cannot be fetched.
         player->userId = "P9";
         std::optional<bool> issued;
         NetworkAPI::UpdateJWTToken("P9", [&](bool ok) { issued = ok; });
         w.Pump([&] { return issued.has_value(); });
         ASSERT_TRUE(issued.value_or(false));
         w.StopServer();
         bool done = false;
         player->data.InitializeAfterAuthenticate(w.ids['A'], [&] { done = true; });
         w.Pump([&] { return done; });
         EXPECT_NE(player->data.LoginHandledUserId(), "P9");
         w.StartServer();
         player->data.AddCoin(1, true);
         w.Settle();
         EXPECT_EQ(player->data.UnsyncedUserId(), w.ids['A']) << "the change belongs to the record's own id";
         w.ids['B'] = "P9";
     },
     61, 60, -1, 0},

    {"two data folders: two devices, two ids", "new devices A and B", "up",
     [](World& w) {
         w.Play('A', 60);
         w.Play('B', 25);
         w.Play('A', 1);
         auto b = w.Launch('B');
         EXPECT_NE(w.ids['A'], w.ids['B']);
         b->data.AddCoin(1, true);
         w.Settle();
     },
     61, 61, 26, 26},
};

}  // namespace

TEST(SyncRecovery, EveryCoinSurvivesOnBothSides) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + " | local: " + row.local + " | server: " + row.server);
        World world;
        row.happens(world);
        world.Settle();

        const UserData a = world.StoredRecord('A');
        EXPECT_EQ(a.CoinAmount, row.wantLocalA) << "device A's store";
        EXPECT_EQ(world.ServerCoins(world.ids['A']), row.wantServerA) << "the server's copy of A";
        if (row.wantLocalA == row.wantServerA) {
            EXPECT_EQ(world.StoredUnsynced('A'), "") << "all confirmed";
        }
        if (row.wantLocalB >= 0) {
            EXPECT_EQ(world.StoredRecord('B').CoinAmount, row.wantLocalB) << "device B's store";
        }
        if (row.wantServerB >= 0) {
            EXPECT_EQ(world.ServerCoins(world.ids['B']), row.wantServerB) << "the server's copy of B";
        }
    }
}
