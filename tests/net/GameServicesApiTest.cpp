// NetworkAPI's game-services calls against the real volley-server: accounts, the leaderboard and
// achievements as the game will use them.
#include <gtest/gtest.h>

#include <fstream>

#include "NetTestSupport.h"
#include "ServerProcess.h"
#include "net/NetworkAPI.h"

namespace {

// Each test here starts a server process of its own on a temporary data directory and hands
// NetworkAPI a WebClient that talks to it. Calls answer through callbacks while frames are pumped,
// so the fixture's helpers turn one call into a returned pair of value and HTTP status. The tests
// then follow a player from registration through sign-in to scores and achievements, and check
// which refusals reach the caller. NetworkAPI holds the client and its token as shared state, so
// TearDown takes the client away again before the next test.
constexpr const char* Board = "leaderboard_score_leaderboard";

class GameServicesApiTest : public ::testing::Test {
protected:
    // The server has to exist before the client: the client needs its Origin(), and the
    // certificate it is told to trust lies in the server's data directory.
    void SetUp() override {
        dataDir = dir / "server-data";
        server = std::make_unique<nettest::ServerProcess>(dataDir);
        platform::HttpClientOptions options;
        options.caFile = dataDir + "/server-cert.pem";
        auto client = std::make_unique<WebClient>(server->Origin(), platform::CreateHttpClient(options));
        // A sign-in hashes for about a tenth of a second; the server may share the machine with other tests.
        client->SetAttemptTimeLimit(10000);
        NetworkAPI::UseClient(std::move(client));
    }
    // The client goes first, so nothing of NetworkAPI still uses the server when it stops. The
    // server pointer is null if SetUp ended before creating it. An exit code other than 0 fails
    // the test, even one whose own checks passed.
    void TearDown() override {
        NetworkAPI::UseClient(nullptr);
        if (server) {
            EXPECT_EQ(server->Stop(), 0);
        }
    }

    // Runs one call and pumps frames until its callback: (value, status).
    template <typename T, typename Call>
    static std::pair<std::optional<T>, int32_t> Wait(Call call) {
        // The outer optional tells "no callback yet" from "called back without a value"; with the
        // inner one alone, a refusal would look like an unfinished call.
        std::optional<std::pair<std::optional<T>, int32_t>> result;
        call([&](std::optional<T> value, int32_t status) { result.emplace(std::move(value), status); });
        nettest::Pump(NetworkAPI::Client(), [&] { return result.has_value(); }, 1.0 / 60, 60);
        // Status -1 means the callback did not come while pumping. No HTTP status has that value,
        // so a check for 401 or 404 cannot pass on a call that was never answered.
        return result.value_or(std::pair<std::optional<T>, int32_t>{std::nullopt, -1});
    }
    static std::pair<std::optional<AccountSession>, int32_t> SignIn(const std::string& name, const std::string& password,
                                                                    bool install = false) {
        return Wait<AccountSession>([&](auto done) {
            // The account callback has a third number, the wait in seconds, which Wait's
            // two-argument callback has no place for. The lambda copies done because it runs
            // during the pumping, after the lambda around it has returned.
            NetworkAPI::SignInAccount(name, password, [done](std::optional<AccountSession> s, int32_t status, int32_t) { done(std::move(s), status); },
                                      install);
        });
    }
    static std::pair<std::optional<std::string>, int32_t> Register(const std::string& name, const std::string& password) {
        return Wait<std::string>([&](auto done) {
            NetworkAPI::RegisterAccount(name, password, [done](std::optional<std::string> id, int32_t status, int32_t) { done(std::move(id), status); });
        });
    }

    // Declared first and so destroyed last, after the server that works inside this directory.
    TempDir dir;
    std::string dataDir;
    std::unique_ptr<nettest::ServerProcess> server;
};

TEST_F(GameServicesApiTest, RegisterSignInPostAndUnlockAsTheGameDoes) {
    const auto [id, registered] = Register("Alice", "correct horse");
    ASSERT_TRUE(id.has_value()) << registered;
    EXPECT_TRUE(IsAccountId(*id)) << *id;
    // A name that differs only in case counts as taken: 409, and no id.
    EXPECT_EQ(Register("alice", "another one"), (std::pair<std::optional<std::string>, int32_t>{std::nullopt, 409}));
    EXPECT_EQ(Register("a", "another one").second, 400);

    // Signing in with install set to true leaves the token in the client; the score and
    // achievement calls below depend on it, as they pass none themselves.
    const auto [session, status] = SignIn("ALICE", "correct horse", true);
    ASSERT_TRUE(session.has_value()) << status;
    EXPECT_EQ(status, 200);
    EXPECT_EQ(session->id, *id);
    EXPECT_EQ(session->name, "Alice");
    EXPECT_EQ(NetworkAPI::Client().JWTToken(), session->token) << "installToken did not install it";
    EXPECT_TRUE(NetworkAPI::Client().TokenRenewalPath().empty()) << "an account's token must not be renewed via /jwttoken";

    // Length is given in frames, 60 to the second: 60 * 90 = 5400 frames is a run of 90 seconds.
    const auto [posted, postStatus] = Wait<LeaderboardRank>(
        [&](auto done) { NetworkAPI::PostLeaderboardScore(Board, *id, 2400, 3, 60 * 90, done); });
    ASSERT_TRUE(posted.has_value()) << postStatus;
    EXPECT_EQ(posted->rank, 1);
    EXPECT_EQ(posted->score, 2400);
    // A score of 10^12 within 60 frames, one second, is refused. The board read below must still
    // show 2400, which proves the refused score was not kept.
    const auto [refused, refusedStatus] = Wait<LeaderboardRank>(
        [&](auto done) { NetworkAPI::PostLeaderboardScore(Board, *id, 1000000000000, 1, 60, done); });
    EXPECT_FALSE(refused.has_value());
    EXPECT_EQ(refusedStatus, 400);

    const auto [top, topStatus] =
        Wait<std::vector<LeaderboardEntry>>([&](auto done) { NetworkAPI::GetLeaderboardTop(Board, 50, done); });
    ASSERT_TRUE(top.has_value()) << topStatus;
    ASSERT_EQ(top->size(), 1u);
    EXPECT_EQ((*top)[0].rank, 1);
    EXPECT_EQ((*top)[0].name, "Alice");
    EXPECT_EQ((*top)[0].score, 2400);
    const auto [rank, rankStatus] = Wait<LeaderboardRank>([&](auto done) { NetworkAPI::GetLeaderboardRank(Board, *id, done); });
    ASSERT_TRUE(rank.has_value()) << rankStatus;
    EXPECT_EQ(rank->rank, 1);
    // An id without a score on the board answers 404 rather than a rank of 0.
    EXPECT_EQ(Wait<LeaderboardRank>([&](auto done) { NetworkAPI::GetLeaderboardRank(Board, "acc_nobody", done); }).second, 404);

    // Reporting 100 steps at once completes the achievement.
    const auto [unlocked, unlockStatus] = Wait<AchievementState>(
        [&](auto done) { NetworkAPI::PostAchievementSteps(*id, "achievement_first_flight", 100, done); });
    ASSERT_TRUE(unlocked.has_value()) << unlockStatus;
    EXPECT_EQ(unlocked->id, "achievement_first_flight");
    EXPECT_TRUE(unlocked->completed);
    const auto [list, listStatus] =
        Wait<std::vector<AchievementState>>([&](auto done) { NetworkAPI::GetAchievements(*id, done); });
    ASSERT_TRUE(list.has_value()) << listStatus;
    ASSERT_FALSE(list->empty());
    EXPECT_EQ((*list)[0].id, "achievement_first_flight");
    EXPECT_TRUE((*list)[0].completed);
    // The list also holds achievements the player has not completed, not just the unlocked ones.
    EXPECT_FALSE((*list)[1].completed);
}

TEST_F(GameServicesApiTest, RefusalsReachTheCallerOnceAndAreNotSentAgain) {
    ASSERT_TRUE(Register("Alice", "correct horse").first.has_value());
    // Were a refused sign-in sent again, four of them would count as twelve failures and lock the name.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SignIn("Alice", "wrong horse"), (std::pair<std::optional<AccountSession>, int32_t>{std::nullopt, 401}));
    }
    // This success also clears the four failures above, so the lock below comes from the next five
    // alone.
    EXPECT_TRUE(SignIn("Alice", "correct horse").first.has_value());
    EXPECT_FALSE(NetworkAPI::HasJWTToken()) << "a sign-in without installToken installed the token";
    // Five failures in a row lock the name. The answers are not looked at here, since the locked
    // sign-in below shows the effect.
    for (int i = 0; i < 5; ++i) SignIn("Alice", "wrong horse");
    // Locked: even the right password is refused, with the wait the server names (its first lock is 30 s),
    // which the sign-in popup shows.
    std::optional<std::pair<int32_t, int32_t>> locked;
    // Called directly because the SignIn helper drops the third argument, the wait that is checked
    // here.
    NetworkAPI::SignInAccount("Alice", "correct horse", [&](std::optional<AccountSession>, int32_t status, int32_t wait) {
        locked.emplace(status, wait);
    });
    nettest::Pump(NetworkAPI::Client(), [&] { return locked.has_value(); }, 1.0 / 60, 60);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->first, 429);
    EXPECT_GT(locked->second, 0);
    // A range and not exactly 30, because time passes between the fifth failure and this answer.
    EXPECT_LE(locked->second, 30);
}

// The header's name matches in either case, and a huge number is capped at one day: 999999999
// becomes 24 * 60 * 60 = 86400. A date, a negative number, trailing letters or no header at all
// give 0.
TEST(RetryAfter, OnlyAWholeNumberOfSecondsIsAWait) {
    const struct {
        ResponseHeaders headers;
        int32_t seconds;
    } cases[] = {
        {{{"Retry-After", "30"}}, 30},
        {{{"retry-after", "7"}}, 7},
        {{{"Retry-After", "999999999"}}, 24 * 60 * 60},
        {{{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}, 0},
        {{{"Retry-After", "-5"}}, 0},
        {{{"Retry-After", "12s"}}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkAPI::RetryAfterSeconds(c.headers), c.seconds) << testing::PrintToString(c.headers);
}

TEST_F(GameServicesApiTest, AnAccountIdGetsNoTokenFromTheTokenPathAndGuestsStillDo) {
    const auto [id, status] = Register("Alice", "correct horse");
    ASSERT_TRUE(id.has_value()) << status;
    std::optional<bool> issued;
    NetworkAPI::UpdateJWTToken(*id, [&](bool ok) { issued = ok; });
    nettest::Pump(NetworkAPI::Client(), [&] { return issued.has_value(); });
    // The refusal arrives as a callback with false, and no token may be left in the client, or the
    // 401 check below would test something else.
    EXPECT_EQ(issued, false);
    EXPECT_FALSE(NetworkAPI::HasJWTToken());
    // Without a token of its own the account is refused, and that refusal reaches the caller.
    EXPECT_EQ(Wait<std::vector<AchievementState>>([&](auto done) { NetworkAPI::GetAchievements(*id, done); }).second, 401);
    // Cleared so that the second pump waits for the guest's own answer instead of stopping at once
    // on the old one.
    issued.reset();
    NetworkAPI::UpdateJWTToken("guest_1", [&](bool ok) { issued = ok; });
    nettest::Pump(NetworkAPI::Client(), [&] { return issued.has_value(); });
    EXPECT_EQ(issued, true);
    // A guest has no game services.
    EXPECT_EQ(Wait<std::vector<AchievementState>>([&](auto done) { NetworkAPI::GetAchievements("guest_1", done); }).second, 403);
}

}  // namespace
