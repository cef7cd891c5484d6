/*
 * Checks the player's record from its text form up to the manager that changes it. The first tests
 * pass records through ToJson and FromJson, then hand-built records go through RepairUserData, and
 * the high-score block is encoded to base64 and back. The last test drives one UserDataManager
 * over an OfflineServerSync. Its steps share that manager, so each expectation there rests on the
 * balance, counter and score left by the steps before it, and their order matters.
 */
#include "PlayerFixture.h"
#include "base/GameError.h"
#include "player/TimeManager.h"

TEST(UserDataJson, WritesEveryMemberInOrderWithoutWhiteSpace) {
    UserData record;
    record.UserIndex = 7;
    record.CsCode = "AB12";
    // Five billion does not fit in 32 bits, so a narrower coin field anywhere on the way to text
    // and back would fail here.
    record.CoinAmount = 5000000000LL;
    record.RewardAdsCount = 3;
    record.LastPacketTime = RecordTimestamp{1766476800, 500};
    record.TimeLimitedFreeSkin = 1005;
    record.TodayFreeSkin = 10003;
    record.SkinList = {1001, 10001, 1005};
    record.BoosterStatus = {{2, 3}, {6, 20}};
    record.OtherdataBase64 = "eyJIaWdoU2NvcmUiOjB9";
    // The whole text is compared, which pins the member order as well as the values. The two times
    // left unset are written as null, and booster types become quoted keys because JSON keys are
    // strings.
    EXPECT_EQ(record.ToJson(),
              R"({"UserIndex":7,"CsCode":"AB12","CoinAmount":5000000000,"NextRewardAdsTime":null,"RewardAdsCount":3,)"
              R"("LastPacketTime":{"Seconds":1766476800,"Nanos":500},"TodayFirstPacketTime":null,)"
              R"("TimeLimitedFreeSkin":1005,"TodayFreeSkin":10003,"SkinList":[1001,10001,1005],)"
              R"("BoosterStatus":{"2":3,"6":20},"OtherdataBase64":"eyJIaWdoU2NvcmUiOjB9"})");
    const auto back = UserData::FromJson(record.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
}

TEST(UserDataJson, ReadsAnyOrderDefaultsMissingMembersAndKeepsUnknownOnes) {
    const auto record = UserData::FromJson(
        R"({"SkinList":[10001],"Future":{"x":[1,2]},"CoinAmount":12,"NextRewardAdsTime":null,"CsCode":null,)"
        R"("TodayFirstPacketTime":{"Seconds":-5},"Later":"kept"})");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->CoinAmount, 12);
    EXPECT_EQ(record->UserIndex, 0);
    EXPECT_EQ(record->CsCode, "");
    EXPECT_FALSE(record->NextRewardAdsTime);  // null reads as absent: the free-coin ad is available
    ASSERT_TRUE(record->TodayFirstPacketTime);
    // Nanos is missing from the input and reads as 0, while a negative Seconds value is accepted.
    EXPECT_EQ(*record->TodayFirstPacketTime, (RecordTimestamp{-5, 0}));
    EXPECT_TRUE(record->BoosterStatus.empty());
    const std::string text = record->ToJson();
    // Unknown members come after the last known one, with their values intact. The closing brace
    // in the searched text proves that nothing follows them.
    EXPECT_NE(text.find(R"("OtherdataBase64":"","Future":{"x":[1,2]},"Later":"kept"})"), std::string::npos) << text;
}

TEST(UserDataJson, RefusesTextOfAnotherShape) {
    // Numeric limits are missed by exactly one: 2147483648 is one above the largest int32_t, and
    // 1000000000 nanoseconds is already a full second. The last row only lacks its closing brace.
    const char* bad[] = {
        "",
        "not json",
        "[1,2]",
        R"({"CoinAmount":"12"})",
        R"({"CoinAmount":1.5})",
        R"({"UserIndex":2147483648})",
        R"({"SkinList":{"a":1}})",
        R"({"SkinList":[1001,"x"]})",
        R"({"BoosterStatus":{"two":3}})",
        R"({"BoosterStatus":{"2":"3"}})",
        R"({"LastPacketTime":12})",
        R"({"LastPacketTime":{"Seconds":1,"Nanos":1000000000}})",
        R"({"CoinAmount":12)",
    };
    for (const char* text : bad) {
        // Declared inside the loop, so a message left by one row cannot satisfy the check for the
        // next.
        std::string error;
        EXPECT_FALSE(UserData::FromJson(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(UserDataRepair, MakesEveryLiveRecordSafe) {
    struct Case {
        const char* name;
        std::vector<int32_t> skins;
        std::map<int32_t, int32_t> boosters;
        std::vector<int32_t> wantSkins;
        std::map<int32_t, int32_t> wantBoosters;
    };
    const Case cases[] = {
        {"empty record owns the defaults", {}, {}, {1001, 10001}, {}},
        {"duplicates dropped, order kept", {1005, 1001, 1005, 10001, 1001}, {}, {1005, 1001, 10001}, {}},
        {"missing bullet default added", {1001, 1003}, {}, {1001, 1003, 10001}, {}},
        {"booster types outside 1-6 dropped", {1001, 10001}, {{0, 3}, {1, 2}, {7, 5}, {-1, 1}}, {1001, 10001}, {{1, 2}}},
        {"levels above 20 lowered, at or below 0 dropped", {1001, 10001}, {{2, 21}, {3, 0}, {4, -4}, {5, 20}},
         {1001, 10001}, {{2, 20}, {5, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserData record;
        record.SkinList = c.skins;
        record.BoosterStatus = c.boosters;
        // The repair edits the record in place and returns what it changed. In the last case level
        // 21 becomes 20, levels 0 and -4 lose their entries, and level 20 stays.
        const RecordRepairs repairs = RepairUserData(record);
        EXPECT_EQ(record.SkinList, c.wantSkins);
        EXPECT_EQ(record.BoosterStatus, c.wantBoosters);
        UserData again = record;
        EXPECT_TRUE(RepairUserData(again).empty()) << "a repaired record needs nothing more";
        // The report must be empty exactly when the input already equalled the wanted result.
        EXPECT_EQ(repairs.empty(), c.skins == c.wantSkins && c.boosters == c.wantBoosters);
    }
}

TEST(OtherUserDataBlock, EncodesAsBase64JsonAndDecodesBadTextToDefault) {
    OtherUserData block;
    block.HighScore = 123456789012LL;
    const std::string encoded = block.GetEncodedOtherUserData();
    EXPECT_EQ(DecodeBase64(encoded), std::optional<std::string>(R"({"HighScore":123456789012})"));
    EXPECT_EQ(OtherUserData(encoded).HighScore, 123456789012LL);
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(EncodeBase64("f"), "Zg==");
    EXPECT_EQ(EncodeBase64("fo"), "Zm8=");
    EXPECT_EQ(EncodeBase64("foo"), "Zm9v");
    // "Zg=" is not a multiple of four long, "Z===" carries too few bits for one byte, and
    // "Zg==Zg==" has padding in the middle. The last two decode properly but hold JSON of the
    // wrong shape.
    const std::vector<std::string> bad = {"", "Zg=", "Z===", "Zg==Zg==", "!!!!", EncodeBase64("[1]"),
                                          EncodeBase64(R"({"HighScore":"x"})")};
    for (const std::string& text : bad) {
        EXPECT_EQ(OtherUserData(text).HighScore, 0) << text;
    }
}

TEST(UserDataManagerRules, CoinsAdsAndBoostersFollowTheirLimits) {
    OfflineServerSync server;
    UserDataManager manager(server, {});
    EXPECT_TRUE(manager.AddCoin(100));
    EXPECT_TRUE(manager.UseCoin(100));  // the whole balance
    EXPECT_EQ(manager.GetUserData().CoinAmount, 0);
    EXPECT_FALSE(manager.UseCoin(1));
    // A negative amount throws, whereas an amount the balance cannot cover returns false. FAIL is
    // reached only if the call did not throw.
    try {
        manager.AddCoin(-1);
        FAIL();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "음수의 코인을 추가할 수는 없다!");
    }
    try {
        manager.UseCoin(-1);
        FAIL();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "음수의 코인을 사용할 수는 없다!");
    }
    try {
        manager.UseAdsShowCounter(-1);
        FAIL();
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "음수의 리워드 광고 시청 횟수를 사용할 수는 없다!");
    }
    EXPECT_EQ(manager.GetUserData().CoinAmount, 0);
    EXPECT_TRUE(manager.IncreaseAdsShowCounter());
    // One increment leaves the counter at 1, so asking for 2 is refused. The next line succeeds
    // only because that refusal took nothing away.
    EXPECT_FALSE(manager.UseAdsShowCounter(2));
    EXPECT_TRUE(manager.UseAdsShowCounter(1));

    // Booster 3 starts without an entry, and 25 upgrades stop at level 20.
    for (int i = 0; i < 25; ++i) manager.UpgradeBoosterLevel(3);
    EXPECT_EQ(manager.GetUserData().BoosterStatus.at(3), 20);

    // A lower score keeps the best but still rewrites the block into its one written form.
    UserData copy = manager.GetUserData();
    // The extra spaces make this base64 differ from the compact form, so the final comparison can
    // tell a rewritten block from an untouched one.
    copy.OtherdataBase64 = EncodeBase64(R"({ "HighScore" : 500 })");
    manager.UpdateUserDataFromLocal(copy);
    EXPECT_EQ(manager.GetOtherUserData().HighScore, 500);
    manager.UpdateHighScore(10);
    EXPECT_EQ(manager.GetOtherUserData().HighScore, 500);
    EXPECT_EQ(manager.GetUserData().OtherdataBase64, EncodeBase64(R"({"HighScore":500})"));

    TimeManager::Reset();
    manager.UpdateNextRewardAdsTime();
    const CalendarTime next = manager.GetUserData().NextRewardAdsTime->ToTime();
    // The clock moves on between the two calls, so the gap is compared with two hours to within
    // five seconds.
    EXPECT_NEAR(std::chrono::duration<double>(next - TimeManager::Now()).count(), 7200.0, 5.0);
}
