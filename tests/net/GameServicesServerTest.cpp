// volley-server's accounts, leaderboard and achievements over raw HTTPS, on each store: every route and
// refusal, the throttle, what the store keeps, and the copy of it all into PostgreSQL.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "Accounts.h"
#include "NetTestSupport.h"
#include "ServerProcess.h"
#include "TestStores.h"

using namespace volleyserver;

namespace {

// These tests speak to a running server over HTTPS and check the status, the message and the
// stored result of each call. Client reduces a response to an Answer, and its Register and Session
// yield the id and token that later calls put in the path and the Authorization header. The
// parameterised fixture starts a new server for each test, once on SQLite and once on PostgreSQL,
// and can stop it to open the store it left behind. The migration test at the end runs its own two
// servers, with the copy between them. Within a test the order of calls matters, since failures,
// scores and progress add up on the server.
constexpr const char* Board = "leaderboard_score_leaderboard";

// Status -1 means that no HTTP response came at all. The strings stay empty when the response
// lacks the matching field or header, so tests can check for their absence.
struct Answer {
    int status = -1;
    std::string value;    // "ReturnValue"
    std::string message;  // "ErrorMessage"
    std::string retryAfter;
};

// One HTTPS connection to the server; every call answers the envelope's parts.
class Client {
public:
    // The server's own certificate file serves as the CA, and verification is switched on, so a
    // connection succeeds only if the server presents a certificate that this file vouches for.
    // The read timeout of 10 seconds is longer than the 3 for connecting because registering and
    // signing in hash a password slowly.
    Client(int port, const std::string& caFile) : http_("127.0.0.1", port) {
        http_.set_ca_cert_path(caFile.c_str());
        http_.enable_server_certificate_verification(true);
        http_.set_connection_timeout(3, 0);
        http_.set_read_timeout(10, 0);
    }
    Answer Get(const std::string& path, const std::string& token = "") {
        return Read(http_.Get(path.c_str(), Headers(token)));
    }
    Answer Post(const std::string& path, const std::string& body, const std::string& token = "") {
        return Read(http_.Post(path.c_str(), Headers(token), body, "application/json"));
    }

    // Returns the new account's id. A failure is recorded but does not end the test, so a caller
    // that can't go on without the id must check it itself.
    std::string Register(const std::string& name, const std::string& password) {
        const Answer answer = Post("/account/K815/register", Credentials(name, password));
        EXPECT_EQ(answer.status, 200) << name << ": " << answer.message;
        return answer.value;
    }
    Answer SignIn(const std::string& name, const std::string& password) {
        return Post("/account/K815/signin", Credentials(name, password));
    }
    // {id, token} of a signed-in account.
    std::pair<std::string, std::string> Session(const std::string& name, const std::string& password) {
        const Answer answer = SignIn(name, password);
        EXPECT_EQ(answer.status, 200) << answer.message;
        // A pair of empty strings keeps the helper from parsing an error answer. The test is
        // already marked as failed by then, and later calls go out without a token.
        if (answer.status != 200) return {};
        // The envelope's ReturnValue is a string that itself holds JSON, so it needs a second
        // parse after the one in Read.
        const nlohmann::json session = nlohmann::json::parse(answer.value);
        // The name as it was registered, whatever case it is signed in with.
        EXPECT_EQ(NameKey(session["name"].get<std::string>()), NameKey(name));
        return {session["id"].get<std::string>(), session["token"].get<std::string>()};
    }
    // The id goes into the path and the token into the header, and nothing here ties them
    // together. That lets a caller post to one account with the token of another.
    Answer PostScore(const std::string& id, const std::string& token, int64_t score, int32_t stage, int64_t frames) {
        const nlohmann::json body = {{"score", score}, {"stage", stage}, {"frames", frames}};
        return Post(std::string("/leaderboard/K815/") + Board + "/" + id, body.dump(), token);
    }

    // Static and public so that the table of refusals can build request bodies without a
    // connection. The JSON library does the escaping, which keeps odd names and passwords valid as
    // JSON.
    static std::string Credentials(const std::string& name, const std::string& password) {
        return nlohmann::json{{"name", name}, {"password", password}}.dump();
    }

private:
    static httplib::Headers Headers(const std::string& token) {
        // Without a token the header is left out entirely, so a "without a token" case tests a
        // missing header and not an empty bearer value.
        if (token.empty()) return {};
        return {{"Authorization", "Bearer " + token}};
    }
    static Answer Read(const httplib::Result& result) {
        Answer answer;
        // No response, such as a refused connection or a timeout: the Answer keeps status -1,
        // which matches no expected status.
        if (!result) return answer;
        answer.status = result->status;
        answer.retryAfter = result->get_header_value("Retry-After");
        // The last argument turns exceptions off. A body that isn't JSON gives a discarded value,
        // which is not an object, so the strings stay empty and the status is still reported.
        const nlohmann::json envelope = nlohmann::json::parse(result->body, nullptr, false);
        if (envelope.is_object()) {
            answer.value = envelope.value("ReturnValue", "");
            answer.message = envelope.value("ErrorMessage", "");
        }
        return answer;
    }
    httplib::SSLClient http_;
};

class GameServicesServerTest : public ::testing::TestWithParam<nettest::StoreKind> {
protected:
    // The order is fixed: the database address goes into the config file, the server reads that
    // file as it starts, and the client needs the server's port and certificate.
    void SetUp() override {
        if (nettest::CurrentStoreKind() == nettest::StoreKind::Postgres) {
            databaseUrl = nettest::NewPostgresDatabase();
            // Skipping returns from SetUp at once, so the server and the client stay null.
            // TearDown still runs and has to cope with that.
            if (databaseUrl.empty()) GTEST_SKIP() << nettest::NoPostgresMessage;
        }
        // No resourcesDir: the server reads the game's own tables, as it does when installed.
        configFile = dir / "server.json";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the server is started with it. DatabaseUrlConfig stands directly before
        // "threads", so its text has to bring its own comma, or be empty where no address is set.
        std::ofstream(configFile) << "{" << nettest::DatabaseUrlConfig(databaseUrl) << R"("threads": 16})";
        dataDir = dir / "server-data";
        server = std::make_unique<nettest::ServerProcess>(dataDir, std::vector<std::string>{"--config", configFile});
        client = std::make_unique<Client>(server->port(), dataDir + "/server-cert.pem");
    }
    // The client's connection is closed before the server is asked to stop. The server is null
    // here after a skipped SetUp, and also after StoppedStore, which has already stopped it and
    // checked its exit code.
    void TearDown() override {
        client.reset();
        if (server) {
            EXPECT_EQ(server->Stop(), 0);
        }
    }
    // Stops the server and opens the store it left.
    std::unique_ptr<UserStore> StoppedStore() {
        // The server must have exited before its store is opened, so that the test reads what was
        // really left behind and doesn't share the store with a running process. Both pointers are
        // null afterwards: a test can make no more requests, and TearDown won't stop the server
        // twice.
        client.reset();
        EXPECT_EQ(server->Stop(), 0);
        server.reset();
        return nettest::OpenTestStore(dataDir, databaseUrl);
    }

    // The config file and the server's data lie in here. Being declared first, it is destroyed
    // last, after the client and the server.
    TempDir dir;
    std::string configFile, dataDir, databaseUrl;
    std::unique_ptr<nettest::ServerProcess> server;
    std::unique_ptr<Client> client;
};

// Two accounts and a guest are set up first, so that each row below can combine a path with a
// token that fits or doesn't. The rows share one server, and the checks after the loop look for
// anything they left behind.
TEST_P(GameServicesServerTest, EveryRouteRefusesWhatItMust) {
    const std::string alice = client->Register("Alice", "correct horse");
    client->Register("Bob_2", "battery staple");
    ASSERT_TRUE(volleyserver::IsAccountId(alice)) << alice;
    EXPECT_EQ(alice.size(), 4u + 22u);
    const auto [aliceId, aliceToken] = client->Session("Alice", "correct horse");
    const auto [bobId, bobToken] = client->Session("Bob_2", "battery staple");
    ASSERT_EQ(aliceId, alice);
    // A guest's token comes straight from the token path, without an account or a password. It is
    // a real token, so the guest rows expect 403 and not the 401 of a missing one.
    const std::string guestToken = client->Get("/jwttoken/K815/guest_1").value;
    ASSERT_FALSE(guestToken.empty());
    const std::string board = std::string("/leaderboard/K815/") + Board;
    // One path serves two uses: a POST to it sends a score, a GET asks for the player's rank.
    const std::string score = board + "/" + aliceId;
    const std::string achievement = "/achievement/K815/" + aliceId + "/achievement_first_flight";
    // Most score rows use 600 frames, which is ten seconds, with values that are plausible except
    // for the one being tested. Stage 400 in that time is refused for the stage, and -1 for the
    // score. The row above 2^63 and the fractional one write their JSON by hand, because int64_t
    // can't hold 18446744073709551615 or 1.5.
    const auto body = [](int64_t score, int32_t stage, int64_t frames) {
        return nlohmann::json{{"score", score}, {"stage", stage}, {"frames", frames}}.dump();
    };

    struct Case {
        const char* name;
        bool post;
        std::string path, body, token;
        int status;
        // An empty text accepts any message, since find("") matches at position 0.
        std::string says;  // part of the message, when it matters
    } cases[] = {
        {"name too short", true, "/account/K815/register", Client::Credentials("ab", "long enough"), "", 400, "3 to 24"},
        {"name too long", true, "/account/K815/register", Client::Credentials(std::string(25, 'a'), "long enough"), "", 400, ""},
        {"name with a space", true, "/account/K815/register", Client::Credentials("Al ice", "long enough"), "", 400, "only"},
        {"name not ASCII", true, "/account/K815/register", Client::Credentials("Al\xc3\xa9", "long enough"), "", 400, ""},
        {"password too short", true, "/account/K815/register", Client::Credentials("Carol", "1234567"), "", 400, "8 to 128"},
        {"password too long", true, "/account/K815/register", Client::Credentials("Carol", std::string(129, 'p')), "", 400, ""},
        {"body not JSON", true, "/account/K815/register", "name=Carol", "", 400, ""},
        {"password not a string", true, "/account/K815/register", R"({"name":"Carol","password":12345678})", "", 400, ""},
        {"name taken in another case", true, "/account/K815/register", Client::Credentials("aLICE", "long enough"), "", 409, "taken"},
        {"unknown product", true, "/account/X000/register", Client::Credentials("Carol", "long enough"), "", 400, "product"},
        {"wrong password", true, "/account/K815/signin", Client::Credentials("Alice", "wrong horse"), "", 401, "wrong name or password"},
        {"unknown name", true, "/account/K815/signin", Client::Credentials("Nobody", "wrong horse"), "", 401, "wrong name or password"},
        {"sign-in body not JSON", true, "/account/K815/signin", "{", "", 400, ""},
        {"token for an account id", false, "/jwttoken/K815/" + aliceId, "", "", 403, "only from sign-in"},
        {"score with another player's token", true, score, body(100, 1, 600), bobToken, 401, "another player"},
        {"score without a token", true, score, body(100, 1, 600), "", 401, ""},
        {"score by a guest", true, board + "/guest_1", body(100, 1, 600), guestToken, 403, ""},
        {"10^12 in one second", true, score, body(1000000000000, 1, 60), aliceToken, 400, "implausible"},
        {"a stage no run of that length reaches", true, score, body(100, 400, 600), aliceToken, 400, "stage 400"},
        {"stage 0", true, score, body(100, 0, 600), aliceToken, 400, "stage"},
        {"negative score", true, score, body(-1, 1, 600), aliceToken, 400, "score"},
        {"negative frames", true, score, body(100, 1, -60), aliceToken, 400, "frames"},
        {"score above 2^63", true, score, R"({"score":18446744073709551615,"stage":1,"frames":60})", aliceToken, 400, ""},
        {"fractional score", true, score, R"({"score":1.5,"stage":1,"frames":60})", aliceToken, 400, ""},
        {"score body missing", true, score, "", aliceToken, 400, ""},
        {"unknown board (post)", true, "/leaderboard/K815/other/" + aliceId, body(100, 1, 600), aliceToken, 404, ""},
        {"unknown board (top)", false, "/leaderboard/K815/other?top=5", "", "", 404, ""},
        {"unknown board (rank)", false, "/leaderboard/K815/other/" + aliceId, "", "", 404, ""},
        {"top=0", false, board + "?top=0", "", "", 400, "top"},
        {"top=101", false, board + "?top=101", "", "", 400, "top"},
        {"top not a number", false, board + "?top=ten", "", "", 400, "top"},
        {"rank without a score", false, score, "", "", 404, ""},
        {"unknown achievement key", true, "/achievement/K815/" + aliceId + "/achievement_nope", R"({"steps":100})", aliceToken, 404, ""},
        {"steps above 100", true, achievement, R"({"steps":101})", aliceToken, 400, "steps"},
        {"negative steps", true, achievement, R"({"steps":-1})", aliceToken, 400, "steps"},
        {"fractional steps", true, achievement, R"({"steps":50.5})", aliceToken, 400, "steps"},
        {"steps with another player's token", true, achievement, R"({"steps":100})", bobToken, 401, ""},
        {"steps by a guest", true, "/achievement/K815/guest_1/achievement_first_flight", R"({"steps":100})", guestToken, 403, ""},
        {"achievement list without a token", false, "/achievement/K815/" + aliceId, "", "", 401, ""},
        {"achievement list of a guest", false, "/achievement/K815/guest_1", "", guestToken, 403, ""},
    };
    // The rows run in order on one server, so failed sign-ins add up. Alice and Nobody fail once
    // each, well below the five in a row that lock a name; further rows with a wrong password for
    // one name could turn an expected 401 into 429.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = c.post ? client->Post(c.path, c.body, c.token) : client->Get(c.path, c.token);
        EXPECT_EQ(answer.status, c.status) << answer.message;
        EXPECT_NE(answer.message.find(c.says), std::string::npos) << answer.message;
        // A refusal must not carry a ReturnValue beside its error message.
        EXPECT_TRUE(answer.value.empty()) << answer.value;
    }
    // Nothing refused was kept: no account "Carol", no score, no progress.
    const Answer list = client->Get("/achievement/K815/" + aliceId, aliceToken);
    ASSERT_EQ(list.status, 200);
    // The rows with 101, -1 and 50.5 steps and the one with Bob's token were all aimed at this
    // achievement, so it would show as completed had a full report slipped through.
    EXPECT_EQ(nlohmann::json::parse(list.value)[0], (nlohmann::json{{"id", "achievement_first_flight"}, {"completed", false}}));
    EXPECT_EQ(client->Get(board + "?top=100").value, "[]");
    // The unknown-product row tried to register exactly this name and password. A 200 here would
    // mean the account was created after all; an unknown name gets the same 401 as a wrong
    // password.
    EXPECT_EQ(client->SignIn("Carol", "long enough").status, 401);
    // Guests keep getting tokens.
    EXPECT_EQ(client->Get("/jwttoken/K815/guest_2").status, 200);
}

// Names are written in different cases on purpose, to show that the failures of "alice", "Alice"
// and "ALICE" go into one count.
TEST_P(GameServicesServerTest, RepeatedFailuresForANameAreSlowedDownAndASuccessStartsAgain) {
    client->Register("Alice", "correct horse");
    // Four failures, then the right password: the count starts again.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(client->SignIn("alice", "wrong horse").status, 401);
    // The success has to clear the count. If the four failures stayed, the first wrong password of
    // the next loop would be the fifth and lock the name, and the second would get 429 instead of
    // 401.
    ASSERT_EQ(client->SignIn("Alice", "correct horse").status, 200);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(client->SignIn("ALICE", "wrong horse").status, 401);
    // The fifth in a row locks the name, whichever way it is written; even the right password waits.
    EXPECT_EQ(client->SignIn("Alice", "wrong horse").status, 401);
    // The fifth failure itself is still answered with 401; the lock shows from the next attempt
    // on.
    const Answer locked = client->SignIn("Alice", "correct horse");
    EXPECT_EQ(locked.status, 429);
    // Ends the test here if the header is missing, because std::stoi throws on an empty string.
    ASSERT_FALSE(locked.retryAfter.empty());
    const int wait = std::stoi(locked.retryAfter);
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 30);
    // The message names the same number as the header. The text searched for stops at "second", so
    // it matches both the singular and the plural.
    EXPECT_NE(locked.message.find("try again in " + locked.retryAfter + " second"), std::string::npos) << locked.message;
    // Another name from the same address is not locked by Alice's failures.
    client->Register("Bob_2", "battery staple");
    EXPECT_EQ(client->SignIn("Bob_2", "battery staple").status, 200);
}

TEST_P(GameServicesServerTest, AnAddressThatGuessesManyNamesIsSlowedDown) {
    int status = 0, tries = 0;
    // Every attempt uses a new name, so no name comes near its own limit of five and only the
    // count per address can answer 429. The bound of 30 ends the loop if that never happens.
    for (; tries < 30 && status != 429; ++tries) status = client->SignIn("name" + std::to_string(tries), "wrong horse").status;
    EXPECT_EQ(status, 429);
    // The count includes the refused attempt: name0 to name19 give twenty failures with 401,
    // name20 gets 429, and the loop's increment then makes tries 21.
    EXPECT_EQ(tries, 21) << "twenty failures of an address within a minute lock it";
}

// Two accounts share one password, so equal salts or equal hashes in the store would show that the
// salt is missing or not used.
TEST_P(GameServicesServerTest, PasswordsAreStoredOnlyAsSaltedSlowHashes) {
    const std::string password = "same password";
    client->Register("Alice", password);
    client->Register("Bob_2", password);
    const auto store = StoppedStore();
    // The lookup takes the lower-case form of the name, while the record keeps the spelling used
    // at registration.
    const auto alice = store->FindAccountByName("K815", "alice");
    const auto bob = store->FindAccountByName("K815", "bob_2");
    ASSERT_TRUE(alice && bob);
    EXPECT_EQ(alice->name, "Alice");
    // A lower bound, so the work per hash may be raised without touching this test, but not cut
    // below 200000 iterations.
    EXPECT_GE(alice->password.iterations, 200000);
    EXPECT_EQ(alice->password.salt.size(), 16u);
    EXPECT_NE(alice->password.salt, bob->password.salt);
    EXPECT_NE(alice->password.hash, bob->password.hash) << "two accounts with one password have one hash";
    EXPECT_TRUE(alice->password.Matches(password) && bob->password.Matches(password));
    // Differs from the real password in its last letter only, so a comparison that ignores the end
    // would be noticed.
    EXPECT_FALSE(alice->password.Matches("same passwore"));
    // Only SQLite leaves a file in the data directory to search; with PostgreSQL the records are
    // in the database.
    if (databaseUrl.empty()) {
        // The file holds neither the password nor any part of it that could be read back.
        std::ifstream in(dataDir + "/volley-server.db", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(password), std::string::npos);
        // SQLite's write-ahead log can hold pages that are not yet in the main file, so it is
        // searched too. If there is no such file, the stream reads as empty and the check passes.
        std::ifstream wal(dataDir + "/volley-server.db-wal", std::ios::binary);
        const std::string walBytes((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
        EXPECT_EQ(walBytes.find(password), std::string::npos);
    }
}

TEST_P(GameServicesServerTest, TheBoardKeepsEachBestAndRanksTiesByTheEarlierPost) {
    const auto post = [&](const std::pair<std::string, std::string>& who, int64_t score) {
        // Stage 5 and 60 * 60 = 3600 frames, one minute, stay the same for all posts, so that only
        // the score decides the ranks.
        const Answer answer = client->PostScore(who.first, who.second, score, 5, 60 * 60);
        EXPECT_EQ(answer.status, 200) << answer.message;
        // A refused post gives a null JSON value, which equals none of the expected objects, so
        // the comparison fails without an attempt to parse an error.
        return answer.status == 200 ? nlohmann::json::parse(answer.value) : nlohmann::json();
    };
    std::vector<std::pair<std::string, std::string>> players;
    for (const char* name : {"Alice", "Bob_2", "Carol", "Dave"}) {
        client->Register(name, "long enough");
        players.push_back(client->Session(name, "long enough"));
    }
    // These references point into the vector, so they are taken only after the last push_back;
    // growing it later could leave them dangling.
    const auto &alice = players[0], &bob = players[1], &carol = players[2], &dave = players[3];
    EXPECT_EQ(post(alice, 5000), (nlohmann::json{{"rank", 1}, {"score", 5000}}));
    EXPECT_EQ(post(bob, 5000), (nlohmann::json{{"rank", 2}, {"score", 5000}})) << "a tie ranks after the earlier post";
    // Carol's 7000 pushes Alice to rank 2 and Bob to rank 3, which the next posts rely on.
    EXPECT_EQ(post(carol, 7000), (nlohmann::json{{"rank", 1}, {"score", 7000}}));
    // A lower score, and an equal one, leave the best (and its post time) as it was.
    EXPECT_EQ(post(alice, 3000), (nlohmann::json{{"rank", 2}, {"score", 5000}}));
    // This is the check on the post time. Had the equal score renewed it, Alice would now stand
    // behind Bob's 5000 and the answer would be rank 3.
    EXPECT_EQ(post(alice, 5000), (nlohmann::json{{"rank", 2}, {"score", 5000}}));
    EXPECT_EQ(post(dave, 100), (nlohmann::json{{"rank", 4}, {"score", 100}}));

    // Reading the board needs no token; the answer is an array that is already in rank order.
    const auto top = [&](int n) { return nlohmann::json::parse(client->Get(std::string("/leaderboard/K815/") + Board + "?top=" + std::to_string(n)).value); };
    const nlohmann::json expected = nlohmann::json::array({
        {{"rank", 1}, {"name", "Carol"}, {"score", 7000}},
        {{"rank", 2}, {"name", "Alice"}, {"score", 5000}},
        {{"rank", 3}, {"name", "Bob_2"}, {"score", 5000}},
        {{"rank", 4}, {"name", "Dave"}, {"score", 100}},
    });
    EXPECT_EQ(top(10), expected);
    // A smaller top cuts the same list off after n rows and leaves order and ranks unchanged.
    EXPECT_EQ(top(2), nlohmann::json::array({expected[0], expected[1]}));
    EXPECT_EQ(nlohmann::json::parse(client->Get(std::string("/leaderboard/K815/") + Board).value), expected)
        << "top defaults to 10";
    // Bob passes Alice; the ranks others see follow.
    EXPECT_EQ(post(bob, 6000), (nlohmann::json{{"rank", 2}, {"score", 6000}}));
    // The order is now Carol 7000, Bob 6000, Alice 5000. Alice posted nothing in between, so her
    // rank 3 must come from the present board and not from a number stored with her last post.
    const Answer aliceRank = client->Get(std::string("/leaderboard/K815/") + Board + "/" + alice.first);
    ASSERT_EQ(aliceRank.status, 200);
    EXPECT_EQ(nlohmann::json::parse(aliceRank.value), (nlohmann::json{{"rank", 3}, {"score", 5000}}));
}

// The answers show only whether an achievement is completed, not the steps reached. The rule that
// progress doesn't fall is therefore proved by the achievement that was at 100 and then gets a
// report of 10.
TEST_P(GameServicesServerTest, AchievementProgressOnlyRisesAndEveryKeyIsListedInTableOrder) {
    client->Register("Alice", "long enough");
    const auto [id, token] = client->Session("Alice", "long enough");
    const auto steps = [&](const std::string& key, int value) {
        const Answer answer = client->Post("/achievement/K815/" + id + "/" + key, nlohmann::json{{"steps", value}}.dump(), token);
        EXPECT_EQ(answer.status, 200) << answer.message;
        return nlohmann::json::parse(answer.value, nullptr, false);
    };
    EXPECT_EQ(steps("achievement_epic_flight", 50), (nlohmann::json{{"id", "achievement_epic_flight"}, {"completed", false}}));
    // A report of 20 after 50 is answered with 200 like any other; a lower number is no error, it
    // just doesn't complete anything.
    EXPECT_EQ(steps("achievement_epic_flight", 20)["completed"], false);
    EXPECT_EQ(steps("achievement_first_flight", 100)["completed"], true);
    EXPECT_EQ(steps("achievement_first_flight", 10)["completed"], true) << "a lower report took progress back";
    EXPECT_EQ(steps("achievement_epic_flight", 100)["completed"], true);

    const Answer list = client->Get("/achievement/K815/" + id, token);
    ASSERT_EQ(list.status, 200);
    const nlohmann::json all = nlohmann::json::parse(list.value);
    // Only two achievements were ever reported for this player, so the other 25 rows must come
    // from the table itself.
    ASSERT_EQ(all.size(), 27u) << "every row of the achievement table";
    EXPECT_EQ(all[0], (nlohmann::json{{"id", "achievement_first_flight"}, {"completed", true}}));
    EXPECT_EQ(all[1], (nlohmann::json{{"id", "achievement_passionate_pilot"}, {"completed", false}}));
    // Epic flight was reported first but stands at index 4: the list follows the table, not the
    // order of the reports.
    EXPECT_EQ(all[4], (nlohmann::json{{"id", "achievement_epic_flight"}, {"completed", true}}));
    EXPECT_EQ(all[26]["id"], "achievement_boost_up_iii");
    int completed = 0;
    for (const auto& entry : all) completed += entry["completed"].get<bool>() ? 1 : 0;
    // Exactly the two that reached 100; a report must not complete any other row.
    EXPECT_EQ(completed, 2);
}

// Runs every TEST_P above once for each store. The PostgreSQL runs are skipped in SetUp when no
// database can be had.
INSTANTIATE_TEST_SUITE_P(Stores, GameServicesServerTest,
                         ::testing::Values(nettest::StoreKind::Sqlite, nettest::StoreKind::Postgres),
                         nettest::StoreKindName);

// Fills a server on its default store in the data directory, copies that into an empty PostgreSQL
// database with the server's own command, and then asks a second server on the new database for
// the same facts.
TEST(GameServicesMigrationTest, AccountsScoresAndAchievementsSurviveTheCopyIntoPostgres) {
    const std::string url = nettest::NewPostgresDatabase();
    if (url.empty()) GTEST_SKIP() << nettest::NoPostgresMessage;
    TempDir dir;
    const std::string dataDir = dir / "server-data";
    std::string aliceId;
    {
        nettest::ServerProcess node(dataDir);
        Client client(node.port(), dataDir + "/server-cert.pem");
        aliceId = client.Register("Alice", "correct horse");
        client.Register("Bob_2", "battery staple");
        const auto [id, token] = client.Session("Alice", "correct horse");
        const auto [bobId, bobToken] = client.Session("Bob_2", "battery staple");
        // Both players post 4200 and Alice posts first. With equal scores only the time of the
        // post can order them, so the copy has to carry it over.
        ASSERT_EQ(client.PostScore(id, token, 4200, 4, 3600).status, 200);
        ASSERT_EQ(client.PostScore(bobId, bobToken, 4200, 4, 3600).status, 200);
        ASSERT_EQ(client.Post("/achievement/K815/" + id + "/achievement_first_flight", R"({"steps":100})", token).status, 200);
        // The server must have ended before the copy starts, so that everything it accepted is in
        // the store and nothing changes while it is read.
        ASSERT_EQ(node.Stop(), 0);
    }
    // SV_BUILD_DIR is a string literal that joins the text after it at compile time. The output
    // goes to /dev/null, so the exit code is all the test learns from the command.
    const std::string command = std::string(SV_BUILD_DIR "/volley-server --data-dir ") + dataDir + " --migrate-to " + url +
                                " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status and not the exit code. WEXITSTATUS means something only if
    // the process exited normally, so that is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    const std::string configFile = dir / "postgres.json";
    std::ofstream(configFile) << "{" << nettest::DatabaseUrlConfig(url) << R"("threads": 16})";
    // The second server gets the same data directory, so its certificate is at the same path as
    // before, but its config names the PostgreSQL database as the store.
    nettest::ServerProcess node(dataDir, {"--config", configFile});
    Client client(node.port(), dataDir + "/server-cert.pem");
    // The same password signs in to the same id, and a wrong one still fails.
    const auto [id, token] = client.Session("alice", "correct horse");
    // The id must be the old one, since scores and achievements belong to it.
    EXPECT_EQ(id, aliceId);
    EXPECT_EQ(client.SignIn("Alice", "correct hors").status, 401);
    // The new database must also know the name as taken, whatever its case, or a second player
    // could register it after the move.
    EXPECT_EQ(client.Post("/account/K815/register", Client::Credentials("ALICE", "long enough")).status, 409);
    // The board, ties in their order, and the achievements.
    const Answer top = client.Get(std::string("/leaderboard/K815/") + Board + "?top=10");
    ASSERT_EQ(top.status, 200);
    // Compared as parsed JSON, so spacing and the order of keys don't matter, but the order of the
    // two rows does.
    EXPECT_EQ(nlohmann::json::parse(top.value), nlohmann::json::parse(R"([{"rank":1,"name":"Alice","score":4200},
                                                                           {"rank":2,"name":"Bob_2","score":4200}])"));
    const Answer list = client.Get("/achievement/K815/" + id, token);
    ASSERT_EQ(list.status, 200);
    // The first row is the achievement that was completed before the copy.
    EXPECT_EQ(nlohmann::json::parse(list.value)[0]["completed"], true);
    EXPECT_EQ(node.Stop(), 0);
}

}  // namespace
