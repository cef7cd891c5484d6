// Several volley-server nodes on one PostgreSQL database, the schema steps, the retries, and the
// copy of an SQLite store into PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "Migrations.h"
#include "NetTestSupport.h"
#include "PgConnection.h"
#include "ServerProcess.h"
#include "TestStores.h"

using namespace volleyserver;

namespace {

// A player's HTTPS conversation with one node.
class Player {
public:
    Player(const nettest::ServerProcess& node, const std::string& caFile, std::string id)
        : http_("127.0.0.1", node.port()), id_(std::move(id)) {
        http_.set_ca_cert_path(caFile.c_str());
        http_.enable_server_certificate_verification(true);
        http_.set_keep_alive(true);
        http_.set_connection_timeout(3, 0);
        http_.set_read_timeout(5, 0);
    }

    // The token the node issues; empty when it refuses.
    std::string IssueToken() {
        const auto answer = http_.Get(("/jwttoken/K815/" + id_).c_str());
        return answer && answer->status == 200 ? ReturnValue(answer->body) : std::string();
    }
    void UseToken(const std::string& token) { auth_ = {{"Authorization", "Bearer " + token}}; }

    // The record as the node answers it (status -1 when nothing came back).
    std::pair<int, std::string> Fetch() {
        const auto answer = http_.Get(("/user/K815/" + id_ + "/null/1/device").c_str(), auth_);
        if (!answer) return {-1, ""};
        return {answer->status, answer->status == 200 ? ReturnValue(answer->body) : std::string()};
    }
    int FinishAd() {
        const auto answer = http_.Post(("/user/K815/" + id_ + "/1/1").c_str(), auth_, "", "application/json");
        return answer ? answer->status : -1;
    }
    int Upload(int32_t index, int64_t coins) {
        const std::string body = R"({"CoinAmount":)" + std::to_string(coins) + R"(,"SkinList":[1001,10001]})";
        const auto answer = http_.Post(("/user/K815/" + id_ + "/" + std::to_string(index)).c_str(), auth_, body,
                                       "application/json");
        return answer ? answer->status : -1;
    }

private:
    static std::string ReturnValue(const std::string& envelope) {
        return nlohmann::json::parse(envelope)["ReturnValue"].get<std::string>();
    }
    httplib::SSLClient http_;
    std::string id_;
    httplib::Headers auth_;
};

nlohmann::json Record(const std::string& text) { return nlohmann::json::parse(text); }

class ServerClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A client writing to a node that was just killed must see an error, not die of SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        url = nettest::NewPostgresDatabase();
        if (url.empty()) GTEST_SKIP() << nettest::NoPostgresMessage;
        configFile = dir / "server.json";
        std::ofstream(configFile) << "{" << nettest::DatabaseUrlConfig(url) << R"("resourcesDir": ")"
                                  << (std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures").string()
                                  << R"("})";
        dataDir = dir / "server-data";
    }
    // Nodes share the data folder, so they share the token secret and the certificate.
    std::unique_ptr<nettest::ServerProcess> StartNode(const std::string& clock = "") {
        std::vector<std::string> args = {"--config", configFile};
        if (!clock.empty()) args.insert(args.end(), {"--clock", clock});
        return std::make_unique<nettest::ServerProcess>(dataDir, args);
    }
    std::string CaFile() const { return dataDir + "/server-cert.pem"; }

    TempDir dir;
    std::string url, configFile, dataDir;
};

TEST_F(ServerClusterTest, EitherNodeAcceptsTheOthersTokensAndIndexesNeverCollide) {
    auto first = StartNode();
    auto second = StartNode();
    Player onFirst(*first, CaFile(), "guest_A"), onSecond(*second, CaFile(), "guest_A");
    const std::string fromFirst = onFirst.IssueToken(), fromSecond = onSecond.IssueToken();
    ASSERT_FALSE(fromFirst.empty());
    onSecond.UseToken(fromFirst);
    onFirst.UseToken(fromSecond);
    const auto [madeStatus, made] = onSecond.Fetch();
    ASSERT_EQ(madeStatus, 200) << "a token made by the first node was refused by the second";
    const int32_t index = Record(made)["UserIndex"].get<int32_t>();
    ASSERT_EQ(onFirst.Upload(index, 55), 200) << "a token made by the second node was refused by the first";
    const auto [readStatus, read] = onSecond.Fetch();
    ASSERT_EQ(readStatus, 200);
    EXPECT_EQ(Record(read)["CoinAmount"], 55);
    EXPECT_EQ(Record(read)["TodayFreeSkin"], Record(made)["TodayFreeSkin"]) << "the nodes chose different daily offers";

    // New players arriving on both nodes at once get indexes from the one sequence.
    constexpr int PerNode = 12;
    std::vector<int32_t> indexes(2 * PerNode);
    std::vector<std::thread> arrivals;
    for (int i = 0; i < 2 * PerNode; ++i) {
        arrivals.emplace_back([&, i] {
            Player player(i % 2 ? *second : *first, CaFile(), "new_" + std::to_string(i));
            player.UseToken(player.IssueToken());
            const auto [status, record] = player.Fetch();
            indexes[static_cast<size_t>(i)] = status == 200 ? Record(record)["UserIndex"].get<int32_t>() : -status;
        });
    }
    for (auto& t : arrivals) t.join();
    const std::set<int32_t> distinct(indexes.begin(), indexes.end());
    EXPECT_EQ(distinct.size(), indexes.size()) << "two players share a record index";
    EXPECT_GT(*distinct.begin(), 0) << "a new player was refused";
    EXPECT_EQ(distinct.count(index), 0u);
}

TEST_F(ServerClusterTest, ANodeWhoseClockLagsKeepsTheNewerDaysOffers) {
    // Just after midnight on one node, still the day before on the other.
    auto ahead = StartNode("2026-12-24T00:00:02Z");
    auto behind = StartNode("2026-12-23T23:59:58Z");
    Player onAhead(*ahead, CaFile(), "guest_A"), onBehind(*behind, CaFile(), "guest_A");
    const std::string token = onAhead.IssueToken();
    onAhead.UseToken(token);
    onBehind.UseToken(token);
    const auto [aheadStatus, today] = onAhead.Fetch();
    ASSERT_EQ(aheadStatus, 200);
    const auto [behindStatus, seen] = onBehind.Fetch();
    ASSERT_EQ(behindStatus, 200);
    for (const char* field : {"TodayFirstPacketTime", "TodayFreeSkin", "TimeLimitedFreeSkin"})
        EXPECT_EQ(Record(seen)[field], Record(today)[field]) << field << " went back a day";
}

TEST_F(ServerClusterTest, AKilledNodeCostsTheSurvivorNothingAndNoAnsweredUploadIsLost) {
    auto doomed = StartNode();
    auto survivor = StartNode();
    constexpr int PlayersPerNode = 8;
    struct Outcome {
        int64_t acknowledged = 0;  // the last coins a node answered 200 for
        int64_t attempted = 0;     // the last coins sent
        int errors = 0;
        int firstError = 0;  // its status, -1 when no answer came
    };
    std::vector<Outcome> outcomes(2 * PlayersPerNode);
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};  // players with an answered upload
    std::vector<std::thread> players;
    for (int i = 0; i < 2 * PlayersPerNode; ++i) {
        const bool onSurvivor = i % 2 == 1;
        players.emplace_back([&, i, onSurvivor] {
            Outcome& outcome = outcomes[static_cast<size_t>(i)];
            Player player(onSurvivor ? *survivor : *doomed, CaFile(), "load_" + std::to_string(i));
            player.UseToken(player.IssueToken());
            const auto [status, record] = player.Fetch();
            if (status != 200) {
                ++outcome.errors;
                outcome.firstError = status;
                return;
            }
            const int32_t index = Record(record)["UserIndex"].get<int32_t>();
            for (int64_t coins = 1; !stop.load(); ++coins) {
                outcome.attempted = coins;
                const int uploaded = player.Upload(index, coins);
                if (uploaded == 200) {
                    if (outcome.acknowledged == 0) ++running;
                    outcome.acknowledged = coins;
                } else {
                    if (outcome.errors++ == 0) outcome.firstError = uploaded;
                    if (!onSurvivor) return;  // its node is gone
                }
            }
        });
    }
    // The kill lands in the middle of everyone's uploads, however slowly the machine starts them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (running.load() < 2 * PlayersPerNode && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    doomed->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop = true;
    for (auto& t : players) t.join();

    // Read everything back through the survivor and through a node started after the run.
    auto restarted = StartNode();
    for (int i = 0; i < 2 * PlayersPerNode; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        const Outcome& outcome = outcomes[static_cast<size_t>(i)];
        const bool onSurvivor = i % 2 == 1;
        ASSERT_GT(outcome.acknowledged, 0) << "no upload of this player was answered; first error " << outcome.firstError;
        if (onSurvivor) {
            EXPECT_EQ(outcome.errors, 0) << "the survivor failed requests, first with " << outcome.firstError;
        }
        std::string seen;
        for (nettest::ServerProcess* node : {survivor.get(), restarted.get()}) {
            Player reader(*node, CaFile(), "load_" + std::to_string(i));
            reader.UseToken(reader.IssueToken());
            const auto [status, record] = reader.Fetch();
            ASSERT_EQ(status, 200);
            const int64_t coins = Record(record)["CoinAmount"].get<int64_t>();
            // An upload cut off by the kill may or may not have committed; nothing answered may be missing.
            if (onSurvivor) {
                EXPECT_EQ(coins, outcome.acknowledged);
            } else {
                EXPECT_TRUE(coins == outcome.acknowledged || coins == outcome.attempted) << coins;
            }
            if (seen.empty()) {
                seen = record;
            } else {
                EXPECT_EQ(record, seen) << "the two nodes answer different records";
            }
        }
    }
}

TEST_F(ServerClusterTest, MigrateToCopiesTheSqliteStoreOnceAndTheCopyServes) {
    // A store made by a node on SQLite.
    const std::string sqliteConfig = dir / "sqlite.json";
    std::ofstream(sqliteConfig) << R"({"resourcesDir": ")"
                                << (std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures").string()
                                << R"("})";
    std::vector<std::string> tokens;
    {
        nettest::ServerProcess node(dataDir, {"--config", sqliteConfig});
        for (int i = 0; i < 3; ++i) {
            Player player(node, CaFile(), "moving_" + std::to_string(i));
            tokens.push_back(player.IssueToken());
            player.UseToken(tokens.back());
            const auto [status, record] = player.Fetch();
            ASSERT_EQ(status, 200);
            ASSERT_EQ(player.Upload(Record(record)["UserIndex"].get<int32_t>(), 100 + i), 200);
            for (int ad = 0; ad < i; ++ad) ASSERT_EQ(player.FinishAd(), 200);
        }
        ASSERT_EQ(node.Stop(), 0);
    }
    SqliteUserStore sqlite(dataDir + "/volley-server.db");
    const StoreSnapshot before = sqlite.Snapshot();
    ASSERT_EQ(before.users.size(), 3u);
    ASSERT_EQ(before.adViews.size(), 3u);

    const std::string command = std::string(SV_BUILD_DIR "/volley-server --data-dir ") + dataDir + " --migrate-to " + url +
                                " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << "a second copy into a store that holds players must be refused";

    {
        PostgresUserStore copy(url, 1);
        for (const StoredUser& user : before.users) {
            SCOPED_TRACE(user.userId);
            const auto copied = copy.Find(user.product, user.userId);
            ASSERT_TRUE(copied.has_value());
            EXPECT_EQ(copied->server.UserIndex, user.server.UserIndex);
            EXPECT_EQ(copied->server.CsCode, user.server.CsCode);
            EXPECT_EQ(copied->server.OfferDay, user.server.OfferDay);
            EXPECT_EQ(copied->server.TodayFirstPacketTime, user.server.TodayFirstPacketTime);
            EXPECT_EQ(copied->server.TodayFreeSkin, user.server.TodayFreeSkin);
            EXPECT_EQ(copied->progress, user.progress);
            EXPECT_EQ(copied->lastUuid, user.lastUuid);
            EXPECT_EQ(copy.CountAdViews(user.server.UserIndex), sqlite.CountAdViews(user.server.UserIndex));
        }
    }
    // The same tokens work on a node of the copy, and a newcomer gets a fresh index.
    auto node = StartNode();
    Player returning(*node, CaFile(), "moving_2");
    returning.UseToken(tokens[2]);
    const auto [readStatus, record] = returning.Fetch();
    ASSERT_EQ(readStatus, 200);
    EXPECT_EQ(Record(record)["CoinAmount"], 102);
    Player newcomer(*node, CaFile(), "newcomer");
    newcomer.UseToken(newcomer.IssueToken());
    const auto [newStatus, newRecord] = newcomer.Fetch();
    ASSERT_EQ(newStatus, 200);
    EXPECT_GT(Record(newRecord)["UserIndex"].get<int32_t>(), before.lastUserIndex);
}

TEST_F(ServerClusterTest, ADatabaseItCannotUseStopsTheServerAtStartWithoutShowingThePassword) {
    const int port = nettest::SharedPostgres()->port();
    struct Case {
        const char* name;
        std::string config;
        int status;
        std::string says;
    } cases[] = {
        {"empty url", R"({"databaseUrl": ""})", 2, "bad value"},
        {"nobody listening", R"({"databaseUrl": "postgresql://volley:s3cret@127.0.0.1:1/volley"})", 1, "cannot connect"},
        {"no such database",
         R"({"databaseUrl": "postgresql://volley:s3cret@127.0.0.1:)" + std::to_string(port) + R"(/absent"})", 1,
         "cannot connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / "bad.json") << c.config;
        const std::string errors = dir / "errors.txt";
        const std::string command = std::string(SV_BUILD_DIR "/volley-server --port 0 --data-dir ") + dataDir +
                                    " --config " + (dir / "bad.json") + " >/dev/null 2>" + errors;
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << "the password reached the log: " << text;
    }
}

TEST_F(ServerClusterTest, MigrationsRunOnceUnderTheLockAndANewerDatabaseIsRefused) {
    const std::vector<Migration> two = {
        {1, "first", {"CREATE TABLE first_step (id INTEGER PRIMARY KEY)"}},
        {2, "second", {"CREATE TABLE second_step (id INTEGER PRIMARY KEY)", "INSERT INTO second_step VALUES (1)"}},
    };
    std::atomic<int> applied{0}, failed{0};
    std::vector<std::thread> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.emplace_back([&] {
            try {
                PgConnection connection(url);
                applied += ApplyMigrations(connection, two);
            } catch (const std::exception&) {
                ++failed;
            }
        });
    }
    for (auto& t : nodes) t.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(applied.load(), 2) << "a step ran twice or not at all";

    PgConnection connection(url);
    EXPECT_EQ(connection.Execute("SELECT COUNT(*) FROM second_step").Int(0, 0), 1);
    std::vector<Migration> three = two;
    three.push_back({3, "third", {"CREATE TABLE third_step (id INTEGER)"}});
    EXPECT_EQ(ApplyMigrations(connection, three), 1) << "only the new step runs";
    EXPECT_THROW(ApplyMigrations(connection, two), std::runtime_error) << "a database newer than the server was accepted";

    // A step that fails leaves no trace and is not recorded.
    std::vector<Migration> broken = three;
    broken.push_back({4, "broken", {"CREATE TABLE fourth_step (id INTEGER)", "SELECT no_such_function()"}});
    EXPECT_THROW(ApplyMigrations(connection, broken), PgError);
    EXPECT_EQ(connection.Execute("SELECT MAX(version) FROM schema_migrations").Int(0, 0), 3);
    EXPECT_EQ(connection.Execute("SELECT COUNT(*) FROM pg_tables WHERE tablename = 'fourth_step'").Int(0, 0), 0);
}

TEST_F(ServerClusterTest, DroppedConnectionsAreRetriedOnFreshOnes) {
    PostgresUserStore store(url, 4);
    const auto add = [&](int64_t coins) {
        return store.Modify("K815", "guest_A", Progress{}, [coins](StoredUser& user) { user.progress.CoinAmount += coins; });
    };
    add(1);
    // As a database restart would: every connection of this store's database is cut.
    const std::string database = url.substr(url.rfind('/') + 1);
    nettest::SharedPostgres()->Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                                       database + "' AND pid <> pg_backend_pid()");
    const auto after = add(2);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->progress.CoinAmount, 3);
    EXPECT_EQ(store.Find("K815", "guest_A")->progress.CoinAmount, 3);
}

TEST_F(ServerClusterTest, ASerialisationFailureIsRetriedNotReported) {
    // Under SERIALIZABLE, a transaction that waited for another's row lock fails with 40001 once
    // the other commits a change to that row; the store must run it again, not report it.
    const std::string database = url.substr(url.rfind('/') + 1);
    nettest::SharedPostgres()->Execute("ALTER DATABASE " + database + " SET default_transaction_isolation = 'serializable'");
    PostgresUserStore store(url, 2);
    store.Modify("K815", "guest_A", Progress{}, [](StoredUser&) {});

    PgConnection holder(url);
    holder.Execute("BEGIN");
    holder.Execute("UPDATE users SET last_market = 7 WHERE user_id = 'guest_A'");
    std::optional<StoredUser> changed;
    std::string failure;
    std::thread changer([&] {
        try {
            changed = store.Modify("K815", "guest_A", std::nullopt, [](StoredUser& user) { user.progress.CoinAmount += 5; });
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    // Commit only once the store's transaction is waiting for the row, so the conflict is certain.
    PgConnection watcher(url);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (watcher.Execute("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()"
                           " AND wait_event_type = 'Lock'").Int(0, 0) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    holder.Execute("COMMIT");
    changer.join();

    EXPECT_EQ(failure, "");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->progress.CoinAmount, 5);
    EXPECT_EQ(changed->lastMarket, 7) << "the retry did not read the other transaction's change";
}

}  // namespace
