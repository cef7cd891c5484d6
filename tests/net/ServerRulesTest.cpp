// The server's own rules, below HTTP: tokens, how an upload merges into the stored record, and
// what both stores promise.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "NetTestSupport.h"
#include "Record.h"
#include "TestStores.h"
#include "Tokens.h"

using namespace volleyserver;

namespace {

// Checks one token against several ids, products and times, then tries an altered token and one
// signed with another secret. The result separates the causes: a wrong id or product gives
// OtherPlayer, a changed character or a foreign secret gives BadSignature, and an empty string
// gives Missing.
TEST(ServerTokensTest, BoundToProductIdAndTime) {
    TempDir dir;
    const auto secret = LoadOrCreateSecret(dir.path() / "secret");
    EXPECT_EQ(LoadOrCreateSecret(dir.path() / "secret"), secret) << "the secret must survive a restart";
    const TokenIssuer issuer(secret, 30);
    const TokenIssuer stranger(LoadOrCreateSecret(dir.path() / "other-secret"), 30);
    const int64_t now = 1798012800;
    const std::string token = issuer.Issue("K815", "guest_A", now);
    std::string tampered = token;
    // Flipping the lowest bit of the middle character keeps the length and the rest of the token,
    // and the answer must still be BadSignature, not Malformed.
    tampered[tampered.size() / 2] ^= 1;

    struct Case {
        const char* name;
        std::string token, product, id;
        // The issuer's 30 counts days, so the lifetime is 30 * 86400 = 2592000 seconds. The end is
        // exclusive: valid at now + 2591999, expired at now + 2592000.
        int64_t at;
        TokenCheck expected;
    } cases[] = {
        {"valid", token, "K815", "guest_A", now + 1, TokenCheck::Valid},
        {"last second", token, "K815", "guest_A", now + 30 * 86400 - 1, TokenCheck::Valid},
        {"expired", token, "K815", "guest_A", now + 30 * 86400, TokenCheck::Expired},
        {"other id", token, "K815", "guest_B", now, TokenCheck::OtherPlayer},
        {"other product", token, "K816", "guest_A", now, TokenCheck::OtherPlayer},
        {"tampered", tampered, "K815", "guest_A", now, TokenCheck::BadSignature},
        {"other secret", stranger.Issue("K815", "guest_A", now), "K815", "guest_A", now, TokenCheck::BadSignature},
        {"empty", "", "K815", "guest_A", now, TokenCheck::Missing},
        {"garbage", "Bearer", "K815", "guest_A", now, TokenCheck::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(issuer.Check(c.token, c.product, c.id, c.at), c.expected);
    }
}

// MergeUpload changes `stored` in place, with a different rule per field. Coins and the ad count
// are overwritten, so 500 drops to 100 because spending is legitimate. Skins become a union that
// keeps the stored order and appends new ones. Boosters keep the higher level per key, and the
// other data with the higher score stays whole.
TEST(ServerRecordTest, UploadsNeverTakeBackSkinsLevelsOrTheBestScore) {
    const std::string high900 = "eyJIaWdoU2NvcmUiOjkwMH0=";  // {"HighScore":900}
    const std::string high500 = "eyJIaWdoU2NvcmUiOjUwMH0=";  // {"HighScore":500}
    // If the score could not be decoded, the comparison of 900 with 500 below would prove nothing,
    // so the test stops here.
    ASSERT_EQ(DecodeHighScore(high900), 900);

    Progress stored;
    stored.CoinAmount = 500;
    stored.SkinList = {1001, 10001, 1002};
    stored.BoosterStatus = {{1, 5}, {2, 2}};
    stored.OtherdataBase64 = high900;

    Progress upload;  // a device that spent coins but never heard of skin 1002 or booster 1's levels
    upload.CoinAmount = 100;
    upload.RewardAdsCount = 3;
    upload.SkinList = {1001, 10001, 10002};
    upload.BoosterStatus = {{1, 3}, {2, 4}};
    upload.OtherdataBase64 = high500;
    MergeUpload(stored, upload);

    EXPECT_EQ(stored.CoinAmount, 100);
    EXPECT_EQ(stored.RewardAdsCount, 3);
    EXPECT_EQ(stored.SkinList, (std::vector<int32_t>{1001, 10001, 1002, 10002}));
    EXPECT_EQ(stored.BoosterStatus, (std::map<int32_t, int32_t>{{1, 5}, {2, 4}}));
    EXPECT_EQ(stored.OtherdataBase64, high900);
}

// Uploads above the balance ceiling are refused; a stored copy from before the ceiling is read as it.
TEST(ServerRecordTest, CoinsStopAtTheCeiling) {
    const SkinCatalog catalog({1001, 10001}, {});
    std::string error;
    const std::string atCeiling = "{\"CoinAmount\":" + std::to_string(MaxCoinAmount) + "}";
    const std::string above = "{\"CoinAmount\":" + std::to_string(MaxCoinAmount + 1) + "}";
    // The extreme value catches a limit check that would overflow, which MaxCoinAmount + 1 alone
    // might not show.
    const std::string top = "{\"CoinAmount\":" + std::to_string(INT64_MAX) + "}";
    ASSERT_TRUE(ReadProgress(atCeiling, catalog, error)) << error;
    EXPECT_EQ(ReadProgress(atCeiling, catalog, error)->CoinAmount, MaxCoinAmount);
    EXPECT_FALSE(ReadProgress(above, catalog, error));
    EXPECT_NE(error.find("at most"), std::string::npos) << error;
    EXPECT_FALSE(ReadProgress(top, catalog, error));
    // The same number that ReadProgress refuses is accepted here and lowered to the ceiling, so a
    // player with an old large balance can still be loaded.
    ASSERT_TRUE(ParseStoredProgress(top));
    EXPECT_EQ(ParseStoredProgress(top)->CoinAmount, MaxCoinAmount);
}

// The text is compared byte for byte, so key order counts: fields of both structs are interleaved,
// an unset time is written as null, and the integer booster keys become JSON strings.
TEST(ServerRecordTest, WritesTheGameRecordFormInOrder) {
    ServerFields server;
    server.UserIndex = 7;
    server.CsCode = "ABC";
    server.TodayFirstPacketTime = Timestamp{1798012800, 5};
    server.TodayFreeSkin = 1002;
    Progress progress;
    progress.CoinAmount = 3;
    progress.SkinList = {1001};
    progress.BoosterStatus = {{2, 3}};
    EXPECT_EQ(WriteRecord(server, progress),
              R"({"UserIndex":7,"CsCode":"ABC","CoinAmount":3,"NextRewardAdsTime":null,"RewardAdsCount":0,)"
              R"("LastPacketTime":null,"TodayFirstPacketTime":{"Seconds":1798012800,"Nanos":5},)"
              R"("TimeLimitedFreeSkin":0,"TodayFreeSkin":1002,"SkinList":[1001],"BoosterStatus":{"2":3},)"
              R"("OtherdataBase64":""})");
}

// Each store, made fresh for a test, and reopened as a restarted server would find it.
class ServerStoreTest : public ::testing::TestWithParam<nettest::StoreKind> {
protected:
    // For SQLite `url` stays empty, which is how OpenTestStore picks the store. Skipping in SetUp
    // also keeps the test body from running.
    void SetUp() override {
        if (GetParam() == nettest::StoreKind::Postgres) {
            url = nettest::NewPostgresDatabase();
            if (url.empty()) GTEST_SKIP() << nettest::NoPostgresMessage;
        }
    }
    // Each call uses the same folder and URL, so a second call after the first store is destroyed
    // finds what that one wrote.
    std::unique_ptr<UserStore> Open() { return nettest::OpenTestStore(dir.str(), url); }

    TempDir dir;
    std::string url;
};

// Twelve threads make 40 changes each, one player per thread. Every fifth change throws after
// adding its coin, so 8 of 40 must be undone and 32 remain, even when other players' changes are
// being committed at the same time.
TEST_P(ServerStoreTest, ConcurrentChangesShareCommitsAndARefusedOneUndoesOnlyItself) {
    constexpr int Players = 12, Changes = 40;
    {
        const auto store = Open();
        std::vector<std::thread> threads;
        for (int p = 0; p < Players; ++p) {
            // `p` is copied because the loop goes on changing it; `store` is taken by reference,
            // so the threads must be joined before this block ends.
            threads.emplace_back([&store, p] {
                for (int c = 0; c < Changes; ++c) {
                    try {
                        store->Modify("K815", "player_" + std::to_string(p), Progress{}, [c](StoredUser& user) {
                            user.progress.CoinAmount += 1;
                            if (c % 5 == 4) throw std::runtime_error("refused");
                        });
                    } catch (const std::runtime_error&) {
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
    }
    const auto reopened = Open();
    std::set<int32_t> indexes;
    for (int p = 0; p < Players; ++p) {
        const auto user = reopened->Find("K815", "player_" + std::to_string(p));
        ASSERT_TRUE(user.has_value());
        EXPECT_EQ(user->progress.CoinAmount, Changes - Changes / 5) << "player " << p;
        indexes.insert(user->server.UserIndex);
    }
    EXPECT_EQ(indexes.size(), static_cast<size_t>(Players)) << "two players share a user index";
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerStoreTest,
                         ::testing::Values(nettest::StoreKind::Sqlite, nettest::StoreKind::Postgres),
                         nettest::StoreKindName);

}  // namespace
