// NetworkAPI against the real volley-server binary over TLS on 127.0.0.1, on each store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "NetTestSupport.h"
#include "ServerProcess.h"
#include "TestStores.h"
#include "base/Log.h"
#include "data/ClientConstants.h"
#include "net/NetworkAPI.h"
#include "player/TimeManager.h"

namespace {

constexpr const char* ClockStart = "2026-12-23T08:00:00Z";
constexpr int64_t ClockStartSeconds = 1798012800;  // 2026-12-23T08:00:00Z

bool Contains(const std::vector<int32_t>& list, int32_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

class ServerEndToEndTest : public ::testing::TestWithParam<nettest::StoreKind> {
protected:
    void SetUp() override {
        if (nettest::CurrentStoreKind() == nettest::StoreKind::Postgres) {
            databaseUrl = nettest::NewPostgresDatabase();
            if (databaseUrl.empty()) GTEST_SKIP() << nettest::NoPostgresMessage;
        }
        const std::filesystem::path tables = std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures";
        configFile = dir / "server.json";
        std::ofstream(configFile) << "{" << nettest::DatabaseUrlConfig(databaseUrl) << R"("resourcesDir": ")"
                                  << tables.string() << R"(", "maxBodyBytes": 16384})";
        dataDir = dir / "server-data";
        Start(ClockStart);
    }
    void TearDown() override {
        NetworkAPI::UseClient(nullptr);
        if (server) {
            EXPECT_EQ(server->Stop(), 0) << "volley-server did not shut down cleanly";
        }
    }

    void Start(const std::string& clock) {
        server = std::make_unique<nettest::ServerProcess>(dataDir, std::vector<std::string>{"--config", configFile,
                                                                                             "--clock", clock});
        platform::HttpClientOptions options;
        options.caFile = dataDir + "/server-cert.pem";
        NetworkAPI::UseClient(std::make_unique<WebClient>(server->Origin(), platform::CreateHttpClient(options)));
    }
    void Restart(const std::string& clock) {
        NetworkAPI::UseClient(nullptr);
        ASSERT_EQ(server->Stop(), 0);
        Start(clock);
    }

    // Frames of 1/60 s until `done` (or 20 s of wall time).
    static void Pump(const std::function<bool()>& done) {
        nettest::Pump(NetworkAPI::Client(), done);
    }

    bool Token(const std::string& id) {
        std::optional<bool> issued;
        NetworkAPI::UpdateJWTToken(id, [&](bool ok) { issued = ok; });
        Pump([&] { return issued.has_value(); });
        return issued.value_or(false);
    }
    std::pair<std::optional<UserData>, int32_t> Fetch(const std::string& id, const std::string& beforeID = "") {
        std::optional<std::pair<std::optional<UserData>, int32_t>> result;
        NetworkAPI::GetUserData(beforeID, id, 1, "device-1",
                                [&](std::optional<UserData> record, int32_t status) { result.emplace(record, status); });
        Pump([&] { return result.has_value(); });
        return result.value_or(std::pair{std::optional<UserData>{}, -1});
    }
    std::pair<bool, int32_t> Wait(const std::function<void(NetworkAPI::ResultCallback)>& call) {
        std::optional<std::pair<bool, int32_t>> result;
        call([&](bool ok, int32_t status) { result.emplace(ok, status); });
        Pump([&] { return result.has_value(); });
        return result.value_or(std::pair{false, -1});
    }
    std::pair<bool, int32_t> Upload(const std::string& id, const UserData& record) {
        return Wait([&](auto done) { NetworkAPI::UpdateUserData(id, record, done); });
    }
    // Stops the server and reads its store directly.
    std::optional<volleyserver::StoredUser> Stored(const std::string& id, int64_t* adViews = nullptr) {
        NetworkAPI::UseClient(nullptr);
        EXPECT_EQ(server->Stop(), 0);
        server.reset();
        const auto store = nettest::OpenTestStore(dataDir, databaseUrl);
        auto user = store->Find("K815", id);
        if (adViews && user) *adViews = store->CountAdViews(user->server.UserIndex);
        return user;
    }

    TempDir dir;
    std::string configFile;
    std::string dataDir;
    std::string databaseUrl;  // empty: the SQLite store in the data folder
    std::unique_ptr<nettest::ServerProcess> server;
};

TEST_P(ServerEndToEndTest, LoginUploadNoticesAndAdsReachTheStore) {
    ASSERT_TRUE(Token("guest_A"));
    auto [record, status] = Fetch("guest_A");
    ASSERT_TRUE(record.has_value()) << status;
    EXPECT_EQ(status, 200);
    EXPECT_GE(record->UserIndex, 1);
    EXPECT_FALSE(record->CsCode.empty());
    EXPECT_TRUE(Contains(record->SkinList, 1001) && Contains(record->SkinList, 10001));
    ASSERT_TRUE(record->TodayFirstPacketTime.has_value());
    EXPECT_NEAR(static_cast<double>(record->TodayFirstPacketTime->Seconds), ClockStartSeconds, 60);
    // The day's offers come from what can be bought, are not owned, and differ.
    const std::vector<int32_t> offerable = {1002, 1003, 10002, 10003};
    EXPECT_TRUE(Contains(offerable, record->TodayFreeSkin)) << record->TodayFreeSkin;
    EXPECT_TRUE(Contains(offerable, record->TimeLimitedFreeSkin)) << record->TimeLimitedFreeSkin;
    EXPECT_NE(record->TodayFreeSkin, record->TimeLimitedFreeSkin);

    UserData changed = *record;
    changed.CoinAmount = 120;
    changed.RewardAdsCount = 2;
    changed.SkinList.push_back(1002);
    changed.BoosterStatus[2] = 3;
    changed.OtherdataBase64 = OtherUserData{}.GetEncodedOtherUserData();
    EXPECT_EQ(Upload("guest_A", changed), std::pair(true, 200));
    EXPECT_EQ(Wait([&](auto done) { NetworkAPI::AddSkin("guest_A", record->UserIndex, 10003, done); }),
              std::pair(true, 200));
    EXPECT_EQ(Wait([&](auto done) { NetworkAPI::SetBoosterLevel("guest_A", record->UserIndex, 5, 4, done); }),
              std::pair(true, 200));
    NetworkAPI::AdsFinished("guest_A", 1, true);
    Pump([] { return NetworkAPI::Client().IsIdle(); });

    auto [again, againStatus] = Fetch("guest_A");
    ASSERT_TRUE(again.has_value()) << againStatus;
    EXPECT_EQ(again->UserIndex, record->UserIndex);
    EXPECT_EQ(again->CsCode, record->CsCode);
    EXPECT_EQ(again->CoinAmount, 120);
    EXPECT_EQ(again->RewardAdsCount, 2);
    EXPECT_EQ(again->SkinList, (std::vector<int32_t>{1001, 10001, 1002, 10003}));
    EXPECT_EQ(again->BoosterStatus, (std::map<int32_t, int32_t>{{2, 3}, {5, 4}}));
    EXPECT_EQ(again->TodayFirstPacketTime, record->TodayFirstPacketTime) << "first contact moved within one day";

    int64_t adViews = 0;
    const auto stored = Stored("guest_A", &adViews);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->progress.CoinAmount, 120);
    EXPECT_EQ(adViews, 1);
    EXPECT_EQ(stored->lastUuid, "device-1");
}

TEST_P(ServerEndToEndTest, TokenOfOneIdIsRefusedOnAnotherIdsPaths) {
    ASSERT_TRUE(Token("guest_A"));
    auto [record, status] = Fetch("guest_B");
    EXPECT_FALSE(record.has_value());
    EXPECT_EQ(status, 401);
    UserData forged;
    forged.CoinAmount = 999999;
    EXPECT_EQ(Upload("guest_B", forged), std::pair(false, 401));
    EXPECT_EQ(Wait([](auto done) { NetworkAPI::AddSkin("guest_B", 0, 1002, done); }), std::pair(false, 401));
    EXPECT_FALSE(Stored("guest_B").has_value()) << "a refused request created a record";
}

TEST_P(ServerEndToEndTest, TokenIsNeededAndFailedTokenRequestClearsTheOldOne) {
    // No token at all.
    EXPECT_EQ(Upload("guest_A", UserData{}), std::pair(false, 401));
    ASSERT_TRUE(Token("guest_A"));
    EXPECT_TRUE(NetworkAPI::HasJWTToken());
    // An id the server refuses: the token of guest_A must not stay in use.
    EXPECT_FALSE(Token(std::string(200, 'x')));
    EXPECT_FALSE(NetworkAPI::HasJWTToken());
}

TEST_P(ServerEndToEndTest, PathSegmentsAreEncodedSoAnIdCannotChangeThePath) {
    EXPECT_EQ(NetworkAPI::Segment("guest_1766476800"), "guest_1766476800");
    EXPECT_EQ(NetworkAPI::Segment("a/b c?d#%"), "a%2Fb%20c%3Fd%23%25");
    EXPECT_EQ(NetworkAPI::Segment("\xc3\xa9"), "%C3%A9");
    // "victim/addskin" must not reach another player's paths: the server sees one odd id and refuses it.
    EXPECT_FALSE(Token("victim/addskin"));
    ASSERT_TRUE(Token("victim"));
    EXPECT_FALSE(Fetch("victim/../other").first.has_value());
    EXPECT_FALSE(Stored("other").has_value());
}

TEST_P(ServerEndToEndTest, MalformedUploadsAreRefusedAndChangeNothing) {
    ASSERT_TRUE(Token("guest_A"));
    auto [record, status] = Fetch("guest_A");
    ASSERT_TRUE(record.has_value());
    const std::string path = "/user/K815/guest_A/" + std::to_string(record->UserIndex);
    struct Case {
        const char* name;
        RequestContent body;
        int32_t status;
    } cases[] = {
        {"not an object", RequestContent::array({1, 2}), 400},
        {"negative coins", RequestContent{{"CoinAmount", -5}}, 400},
        {"coins above the ceiling", RequestContent{{"CoinAmount", ClientConstants::MaxCoinAmount + 1}}, 400},
        {"coins of 2^63-1", RequestContent{{"CoinAmount", INT64_MAX}}, 400},
        {"fractional coins", RequestContent{{"CoinAmount", 1.5}}, 400},
        {"unknown skin", RequestContent{{"SkinList", {1001, 4242}}}, 400},
        {"unknown booster", RequestContent{{"BoosterStatus", {{"9", 1}}}}, 400},
        {"booster level 21", RequestContent{{"BoosterStatus", {{"2", 21}}}}, 400},
        {"bad timestamp", RequestContent{{"LastPacketTime", {{"Seconds", 1}, {"Nanos", -1}}}}, 400},
        {"body over the cap", RequestContent{{"OtherdataBase64", std::string(20000, 'A')}}, 413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<int32_t> failed;
        bool succeeded = false;
        NetworkAPI::Post(path, c.body, [&] { succeeded = true; }, [&](int32_t s) { failed = s; });
        Pump([&] { return succeeded || failed.has_value(); });
        EXPECT_FALSE(succeeded);
        EXPECT_EQ(failed.value_or(0), c.status);
    }
    // An upload naming another record's index is refused too.
    UserData other = *record;
    other.UserIndex = record->UserIndex + 7;
    other.CoinAmount = 50;
    EXPECT_EQ(Upload("guest_A", other), std::pair(false, 409));

    const auto stored = Stored("guest_A");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->progress.CoinAmount, 0);
    EXPECT_EQ(stored->progress.SkinList, (std::vector<int32_t>{1001, 10001}));
    EXPECT_EQ(stored->server.UserIndex, record->UserIndex);
}

TEST_P(ServerEndToEndTest, RestartBetweenUploadsLosesNothingAndKeepsTokens) {
    ASSERT_TRUE(Token("guest_A"));
    const std::string token = NetworkAPI::Client().JWTToken();
    auto [record, status] = Fetch("guest_A");
    ASSERT_TRUE(record.has_value());
    UserData first = *record;
    first.CoinAmount = 10;
    first.SkinList.push_back(1002);
    ASSERT_EQ(Upload("guest_A", first), std::pair(true, 200));

    // Next day, same data folder: the secret, the store and the certificate carry over.
    Restart("2026-12-24T09:30:00Z");
    NetworkAPI::SetJWTToken(token);
    UserData second = *record;  // a device that never saw the first upload's skin
    second.CoinAmount = 20;
    second.SkinList.push_back(10002);
    ASSERT_EQ(Upload("guest_A", second), std::pair(true, 200));

    auto [after, afterStatus] = Fetch("guest_A");
    ASSERT_TRUE(after.has_value()) << afterStatus;
    EXPECT_EQ(after->UserIndex, record->UserIndex);
    EXPECT_EQ(after->CoinAmount, 20);
    EXPECT_TRUE(Contains(after->SkinList, 1002) && Contains(after->SkinList, 10002));
    ASSERT_TRUE(after->TodayFirstPacketTime.has_value());
    EXPECT_NEAR(static_cast<double>(after->TodayFirstPacketTime->Seconds), ClockStartSeconds + 25.5 * 3600, 60)
        << "a new server day starts a new first contact";
    EXPECT_FALSE(Contains(after->SkinList, after->TodayFreeSkin));
}

TEST_P(ServerEndToEndTest, AnAnsweredUploadSurvivesAKilledServer) {
    ASSERT_TRUE(Token("guest_A"));
    const std::string token = NetworkAPI::Client().JWTToken();
    auto [record, status] = Fetch("guest_A");
    ASSERT_TRUE(record.has_value());
    UserData changed = *record;
    changed.CoinAmount = 77;
    ASSERT_EQ(Upload("guest_A", changed), std::pair(true, 200));
    NetworkAPI::UseClient(nullptr);
    server->Kill();
    Start(ClockStart);
    NetworkAPI::SetJWTToken(token);
    auto [after, afterStatus] = Fetch("guest_A");
    ASSERT_TRUE(after.has_value()) << afterStatus;
    EXPECT_EQ(after->CoinAmount, 77);
}

TEST_P(ServerEndToEndTest, AnswersCorrectTheGameClock) {
    ASSERT_TRUE(Token("guest_A"));
    // The server runs on 2026-12-23; whatever the machine's date, the game now follows it.
    const auto now = TimeManager::UtcNow();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    EXPECT_NEAR(static_cast<double>(seconds), ClockStartSeconds, 60);
    TimeManager::Reset();
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerEndToEndTest,
                         ::testing::Values(nettest::StoreKind::Sqlite, nettest::StoreKind::Postgres),
                         nettest::StoreKindName);

// The program's own surface: help, usage errors, and a named certificate that is missing.
TEST(VolleyServerProgramTest, ExitStatusTellsWhatWentWrong) {
    TempDir dir;
    std::ofstream(dir / "bad-key.json") << R"({"prot": 8443})";
    std::ofstream(dir / "no-cert.json") << R"({"certificateFile": "absent.pem", "keyFile": "absent-key.pem"})";
    std::ofstream(dir / "board-path.json") << R"({"leaderboardId": "a/b"})";
    std::ofstream(dir / "board-empty.json") << R"({"leaderboardId": ""})";
    struct Case {
        const char* name;
        std::string args;
        int status;
    } cases[] = {
        {"help", "--help", 0},
        {"unknown option", "--verbose", 2},
        {"port out of range", "--port 70000", 2},
        {"bad clock", "--clock yesterday", 2},
        {"unknown config key", "--config " + (dir / "bad-key.json"), 2},
        {"a leaderboard id that is not one path segment", "--config " + (dir / "board-path.json"), 2},
        {"an empty leaderboard id", "--config " + (dir / "board-empty.json"), 2},
        {"missing named certificate", "--port 0 --config " + (dir / "no-cert.json"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command = std::string(SV_BUILD_DIR "/volley-server --data-dir ") + (dir / "data") + " " +
                                    c.args + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "absent.pem")) << "a named certificate was generated";
}

}  // namespace
