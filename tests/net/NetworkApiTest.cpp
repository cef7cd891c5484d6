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
};

class NetworkApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [cert, key] = pki.Issue("localhost", {"localhost"}, {"127.0.0.1"});
        server = std::make_unique<nettest::TlsServer>(cert, key);
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard guard(mutex);
            seen.push_back({request.method, request.target, request.has_header("Authorization")});
            const auto it = answers.find(request.path);
            const std::string value = it == answers.end() ? "" : it->second;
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
