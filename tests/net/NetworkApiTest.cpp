// NetworkAPI's paths, conversions and failure rules against a TLS server that answers as told.
#include <gtest/gtest.h>

#include <mutex>

#include "NetTestSupport.h"
#include "base/Log.h"
#include "net/NetworkAPI.h"

namespace {

struct Seen {
    std::string method;
    std::string target;  // as sent, before the server decodes it
    bool authorized = false;
    std::string body;
};

class NetworkApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [cert, key] = pki.Issue("localhost", {"localhost"}, {"127.0.0.1"});
        server = std::make_unique<nettest::TlsServer>(cert, key);
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(mutex);
            seen.push_back({request.method, request.target, request.has_header("Authorization"), request.body});
            const auto it = answers.find(request.path);
            const std::string value = it == answers.end() ? "" : it->second;
            const auto status = statuses.find(request.path);
            response.status = status == statuses.end() ? 200 : status->second;
            response.set_content(ResponsePacket{value, "", ""}.Write(), "application/json");
        };
        server->server().Get(R"(/.*)", handler);
        server->server().Post(R"(/.*)", handler);
        server->Start();
        platform::HttpClientOptions options;
        options.caFile = pki.caFile;
        NetworkAPI::UseClient(std::make_unique<WebClient>(server->Origin(), platform::CreateHttpClient(options)));
        DebugTool::SetCapture([this](LogSeverity, std::string_view text) {
            std::lock_guard guard(mutex);
            logs.emplace_back(text);
        });
    }
    void TearDown() override {
        DebugTool::SetCapture({});
        NetworkAPI::UseClient(nullptr);
        server->Stop();
    }
    static void Pump() {
        nettest::Pump(NetworkAPI::Client(), [] { return NetworkAPI::Client().IsIdle(); });
    }

    TempDir dir;
    nettest::TestPki pki{dir};
    std::unique_ptr<nettest::TlsServer> server;
    std::mutex mutex;
    std::map<std::string, std::string> answers;  // decoded path -> "ReturnValue"
    std::map<std::string, int> statuses;         // decoded path -> status (default 200)
    std::vector<Seen> seen;
    std::vector<std::string> logs;
};

TEST_F(NetworkApiTest, EveryEndpointBuildsItsPath) {
    answers["/jwttoken/K815/guest_1"] = "token-1";
    UserData record;
    record.UserIndex = 12;
    NetworkAPI::UpdateJWTToken("guest_1");
    NetworkAPI::GetUserData("", "guest_1", 1, "dev:1", {});
    NetworkAPI::GetUserData("guest_1", "g/2", 1, "dev", {});
    NetworkAPI::UpdateUserData("guest_1", record, {});
    NetworkAPI::AddSkin("guest_1", 0, 10003);
    NetworkAPI::SetBoosterLevel("guest_1", 12, 4, 20);
    NetworkAPI::AdsFinished("guest_1", 0, true);
    Pump();

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"GET", "/jwttoken/K815/guest_1"},
        {"GET", "/user/K815/guest_1/null/1/dev%3A1"},
        {"GET", "/user/K815/g%2F2/guest_1/1/dev"},
        {"POST", "/user/K815/guest_1/12"},
        {"POST", "/user/K815/guest_1/addskin/0/10003"},
        {"POST", "/user/K815/guest_1/setbooster/12/4/20"},
        {"POST", "/user/K815/guest_1/0/1"},
    };
    std::lock_guard guard(mutex);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].method, expected[i].first);
        EXPECT_EQ(seen[i].target, expected[i].second);
        EXPECT_EQ(seen[i].authorized, i > 0) << seen[i].target << ": only requests after the token carry it";
    }
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Get UserData URL : /user/K815/guest_1/null/1/dev%3A1"), logs.end());
}

TEST_F(NetworkApiTest, EmptyAnswersAreFailuresWhereAValueIsNeeded) {
    answers["/jwttoken/K815/old"] = "token-old";
    answers["/user/K815/old/null/1/dev"] = "not a record";
    // The answer to "new" is a success without a token.
    std::vector<bool> issued;
    NetworkAPI::UpdateJWTToken("old", [&](bool ok) { issued.push_back(ok); });
    NetworkAPI::UpdateJWTToken("new", [&](bool ok) { issued.push_back(ok); });
    std::vector<std::pair<bool, int32_t>> records;
    NetworkAPI::GetUserData("", "old", 1, "dev",
                            [&](std::optional<UserData> r, int32_t s) { records.emplace_back(r.has_value(), s); });
    NetworkAPI::GetUserData("", "empty", 1, "dev",
                            [&](std::optional<UserData> r, int32_t s) { records.emplace_back(r.has_value(), s); });
    Pump();
    EXPECT_EQ(issued, (std::vector<bool>{true, false}));
    EXPECT_FALSE(NetworkAPI::HasJWTToken()) << "the old id's token stayed in use";
    EXPECT_EQ(records, (std::vector<std::pair<bool, int32_t>>{{false, 200}, {false, 200}}));
    std::lock_guard guard(mutex);
    EXPECT_FALSE(seen.back().authorized);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "JWT Token Issue Failed : 200"), logs.end());
}

TEST_F(NetworkApiTest, GameServicesCallsBuildTheirPathsAndBodiesAndReadTheirAnswers) {
    answers["/account/K815/register"] = "acc_new";
    answers["/account/K815/signin"] = R"({"id":"acc_A","token":"tok-A","name":"Al"})";
    answers["/leaderboard/K815/b/1/acc_x y"] = R"({"rank":3,"score":900})";
    answers["/leaderboard/K815/b/1"] = R"([{"rank":1,"name":"Al","score":900}])";
    answers["/achievement/K815/acc_x y/k?1"] = R"({"id":"k?1","completed":true})";
    answers["/achievement/K815/acc_x y"] = R"([{"id":"k?1","completed":true},{"id":"k2","completed":false}])";
    std::vector<int32_t> statuses;
    std::optional<std::string> id;
    std::optional<AccountSession> session;
    std::optional<LeaderboardRank> posted, rank;
    std::optional<std::vector<LeaderboardEntry>> top;
    std::optional<AchievementState> unlocked;
    std::optional<std::vector<AchievementState>> list;
    const auto keep = [&](auto& out) {
        return [&](auto value, int32_t status) {
            out = std::move(value);
            statuses.push_back(status);
        };
    };
    const auto keepAccount = [&](auto& out) {
        return [&](auto value, int32_t status, int32_t) {
            out = std::move(value);
            statuses.push_back(status);
        };
    };
    NetworkAPI::RegisterAccount("Al", "pass word", keepAccount(id));
    NetworkAPI::SignInAccount("Al", "pass word", keepAccount(session), true);
    NetworkAPI::PostLeaderboardScore("b/1", "acc_x y", 900, 4, 3600, keep(posted));
    NetworkAPI::GetLeaderboardTop("b/1", 50, keep(top));
    NetworkAPI::GetLeaderboardRank("b/1", "acc_x y", keep(rank));
    NetworkAPI::PostAchievementSteps("acc_x y", "k?1", 100, keep(unlocked));
    NetworkAPI::GetAchievements("acc_x y", keep(list));
    Pump();

    EXPECT_EQ(statuses, std::vector<int32_t>(7, 200));
    EXPECT_EQ(id, "acc_new");
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->token, "tok-A");
    EXPECT_EQ(NetworkAPI::Client().JWTToken(), "tok-A");
    ASSERT_TRUE(posted && rank && top && unlocked && list);
    EXPECT_EQ(posted->rank, 3);
    EXPECT_EQ(rank->score, 900);
    ASSERT_EQ(top->size(), 1u);
    EXPECT_EQ((*top)[0].name, "Al");
    EXPECT_TRUE(unlocked->completed);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_FALSE((*list)[1].completed);

    const std::vector<Seen> expected = {
        {"POST", "/account/K815/register", false, R"({"name":"Al","password":"pass word"})"},
        {"POST", "/account/K815/signin", false, R"({"name":"Al","password":"pass word"})"},
        {"POST", "/leaderboard/K815/b%2F1/acc_x%20y", true, R"({"score":900,"stage":4,"frames":3600})"},
        {"GET", "/leaderboard/K815/b%2F1?top=50", true, ""},
        {"GET", "/leaderboard/K815/b%2F1/acc_x%20y", true, ""},
        {"POST", "/achievement/K815/acc_x%20y/k%3F1", true, R"({"steps":100})"},
        {"GET", "/achievement/K815/acc_x%20y", true, ""},
    };
    std::lock_guard guard(mutex);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].method, expected[i].method);
        EXPECT_EQ(seen[i].target, expected[i].target);
        EXPECT_EQ(seen[i].authorized, expected[i].authorized) << seen[i].target;
        EXPECT_EQ(seen[i].body, expected[i].body);
    }
    // Passwords are never logged.
    for (const std::string& line : logs) EXPECT_EQ(line.find("pass word"), std::string::npos) << line;
}

TEST_F(NetworkApiTest, AnswersWithMissingOrMistypedMembersAreFailures) {
    answers["/account/K815/signin"] = R"({"id":"acc_A","name":"Al"})";
    answers["/leaderboard/K815/b/acc_A"] = R"({"rank":"1","score":900})";
    answers["/achievement/K815/acc_A"] = R"([{"id":"k","completed":1}])";
    std::vector<std::pair<bool, int32_t>> results;
    const auto keep = [&](auto value, int32_t status) { results.emplace_back(value.has_value(), status); };
    NetworkAPI::SignInAccount("Al", "pass word", [&](auto value, int32_t status, int32_t) { keep(std::move(value), status); }, true);
    NetworkAPI::GetLeaderboardRank("b", "acc_A", keep);
    NetworkAPI::GetAchievements("acc_A", keep);
    Pump();
    EXPECT_EQ(results, (std::vector<std::pair<bool, int32_t>>(3, {false, 200})));
    EXPECT_FALSE(NetworkAPI::HasJWTToken());
}

TEST_F(NetworkApiTest, ARefusedAccountTokenGoesToTheCallerWithoutRenewalOrRetry) {
    // As if the token path had been set for the account: it still must not be asked.
    NetworkAPI::SetJWTToken("expired");
    NetworkAPI::Client().SetTokenRenewalPath("/jwttoken/K815/acc_A");
    statuses["/achievement/K815/acc_A"] = 401;
    std::optional<int32_t> status;
    NetworkAPI::GetAchievements("acc_A", [&](auto list, int32_t s) {
        EXPECT_FALSE(list.has_value());
        status = s;
    });
    Pump();
    EXPECT_EQ(status, 401);
    std::lock_guard guard(mutex);
    ASSERT_EQ(seen.size(), 1u) << "the refusal was sent again or a token was asked for";
    EXPECT_EQ(seen[0].target, "/achievement/K815/acc_A");
}

TEST(NetworkApiConversionTest, ReturnValuesByType) {
    EXPECT_EQ(NetworkAPI::GetReturnValue<int32_t>("42"), 42);
    EXPECT_EQ(NetworkAPI::GetReturnValue<int32_t>("4x"), std::nullopt);
    EXPECT_EQ(NetworkAPI::GetReturnValue<int32_t>("99999999999"), std::nullopt);
    EXPECT_EQ(NetworkAPI::GetReturnValue<int64_t>("-9000000000"), -9000000000);
    EXPECT_EQ(NetworkAPI::GetReturnValue<double>("2.5"), 2.5);
    EXPECT_EQ(NetworkAPI::GetReturnValue<std::string>("text"), "text");
    EXPECT_EQ(NetworkAPI::GetReturnValue<std::string>(""), std::nullopt);
    const auto record = NetworkAPI::GetReturnValue<UserData>(R"({"UserIndex":3,"CoinAmount":9})");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->UserIndex, 3);
    EXPECT_EQ(record->CoinAmount, 9);
    EXPECT_EQ(NetworkAPI::ReasonName(404), "NotFound");
    EXPECT_EQ(NetworkAPI::ReasonName(599), "599");
}

}  // namespace
