/*
 * Checks how boosters are bought, valued and rolled, using a small made-up price table. Each test
 * builds a fresh player in a temporary directory, sets the table and calls Initialize, which reads
 * the levels from the player's record. Upgrades take coins from that same record and are saved
 * with it. Tests that need a high level copy the record, edit it and put it back rather than
 * buying every step.
 */
#include "PlayerFixture.h"
#include "base/GameError.h"
#include "base/RandomGenerator.h"
#include "gameplay/BoosterManager.h"
#include "platform/KeyValueStore.h"

namespace {

// Rows are made for effect types 1 to 6, one each. Only the levels the tests reach get a value or
// a cost; the others keep the spec's defaults, so a test that uses another level must fill it in
// here first.
std::vector<BoosterSpec> Table() {
    std::vector<BoosterSpec> specs(6);
    for (int t = 0; t < 6; ++t) {
        BoosterSpec& s = specs[t];
        s.EffectType = static_cast<BoosterEffectType>(t + 1);
        s.EffectValue_Lv1 = 0.05f;
        s.EffectValue_Lv2 = 0.10f;
        s.EffectValue_Lv19 = 0.95f;
        s.EffectValue_Lv20 = 1.0f;
        s.CostValue_Lv1 = 100;
        s.CostValue_Lv2 = 200;
        s.CostValue_Lv3 = 300;
        s.CostValue_Lv20 = 2000;
    }
    return specs;
}

// Members are built in the order they are declared, and each uses the ones before it: the player
// needs the directory and server, and the boosters need the player and the random generator.
// Reordering the fields would hand over objects that are not yet constructed.
struct Boosted {
    explicit Boosted(uint64_t seed = 7) : player(dir.path(), server), random(seed), boosters(player.data, player.userData, random) {
        boosters.SetSpecTable(Table());
    }
    TempDir dir;
    OfflineServerSync server;
    PlayerData player;
    RandomGenerator random;
    BoosterManager boosters;
};

}  // namespace

TEST(BoosterDice, FiresOnlyWhenTheDrawIsBelowTheValue) {
    const std::tuple<float, float, bool> cases[] = {
        {0.0f, 0.0f, false},      // level 0 never fires, even on a draw of exactly 0
        {0.0f, 0.05f, true},
        {0.05f, 0.05f, false},
        {0.0499f, 0.05f, true},
        {0.99999994f, 1.0f, true},  // value 1 always fires
    };
    for (const auto& [draw, value, fires] : cases) EXPECT_EQ(BoosterManager::DiceFires(draw, value), fires) << draw;

    Boosted b;
    b.boosters.Initialize();
    for (int i = 0; i < 10000; ++i) ASSERT_FALSE(b.boosters.DiceBooster(BoosterEffectType::ExtraLifeChance));
    UserData record = b.player.userData.GetUserData();
    // The status map is keyed by effect type number, so key 3 sets the booster rolled below. Level
    // 20 has the value 1.0, which every draw is below.
    record.BoosterStatus[3] = 20;
    b.player.userData.UpdateUserDataFromLocal(record);
    b.boosters.Initialize();
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(b.boosters.DiceBooster(BoosterEffectType::ExtraContinueChance));
}

TEST(BoosterLevels, InitializeUpgradeAndTheTopLevel) {
    Boosted b;
    b.boosters.Initialize();
    for (int t = 1; t <= 6; ++t) {
        const auto type = static_cast<BoosterEffectType>(t);
        EXPECT_EQ(b.boosters.GetBoosterLevel(type), 0);
        EXPECT_EQ(b.boosters.GetBoosterValue(type), 0.0f);
        EXPECT_EQ(b.boosters.GetNextLevelCost(type), 100) << "a record without boosters starts at the level-1 cost";
    }
    EXPECT_FALSE(b.boosters.UpgradeBooster(BoosterEffectType::ItemScoreBonus)) << "no coins";
    EXPECT_EQ(b.boosters.GetBoosterLevel(BoosterEffectType::ItemScoreBonus), 0);
    EXPECT_EQ(b.player.data.ProgressStore().GetInt("BoosterUpgrade"), 0);

    // The first two levels cost 100 + 200 = 300, which leaves 50 of the 350 coins.
    b.player.data.AddCoin(350, false);
    ASSERT_TRUE(b.boosters.UpgradeBooster(BoosterEffectType::ItemScoreBonus));
    ASSERT_TRUE(b.boosters.UpgradeBooster(BoosterEffectType::ItemScoreBonus));
    EXPECT_EQ(b.boosters.GetBoosterLevel(BoosterEffectType::ItemScoreBonus), 2);
    EXPECT_FLOAT_EQ(b.boosters.GetBoosterValue(BoosterEffectType::ItemScoreBonus), 0.10f);
    EXPECT_EQ(b.boosters.GetNextLevelCost(BoosterEffectType::ItemScoreBonus), 300);
    // The booster's value is added to the base ratio: 0.5 + 0.10 = 0.6.
    EXPECT_FLOAT_EQ(b.boosters.ItemScoreRatio(0.5f), 0.6f);
    EXPECT_EQ(b.player.userData.GetUserData().CoinAmount, 50);
    EXPECT_EQ(b.player.data.GetBoosterLevel(1), 2);
    EXPECT_EQ(b.player.data.ProgressStore().GetInt("BoosterUpgrade"), 2);
    // Reading the record back from the store shows that the level was saved, not just changed in
    // memory.
    EXPECT_EQ(UserData::FromJson(b.player.data.ProgressStore().GetString("UserData"))->BoosterStatus.at(1), 2);

    UserData record = b.player.userData.GetUserData();
    // From level 19 the last step costs 2000, so 5000 coins become 3000. After that the next cost
    // is -1, meaning there is no further level.
    record.BoosterStatus[4] = 19;
    record.CoinAmount = 5000;
    b.player.userData.UpdateUserDataFromLocal(record);
    b.boosters.Initialize();
    ASSERT_TRUE(b.boosters.UpgradeBooster(BoosterEffectType::AdRewardCoinBonusRatio));
    EXPECT_EQ(b.boosters.GetNextLevelCost(BoosterEffectType::AdRewardCoinBonusRatio), -1);
    EXPECT_EQ(b.player.userData.GetUserData().CoinAmount, 3000);
    // Too few coins gives false, but going past the top level throws. The throw must come before
    // any coins are taken, which the final balance confirms.
    try {
        b.boosters.UpgradeBooster(BoosterEffectType::AdRewardCoinBonusRatio);
        FAIL() << "level 21 must not be bought";
    } catch (const GameError& e) {
        EXPECT_STREQ(e.what(), "Booster level cannot be over 20");
    }
    EXPECT_EQ(b.player.userData.GetUserData().CoinAmount, 3000);
}

TEST(BoosterLevels, TableFaultsAreDataErrors) {
    Boosted b;
    std::vector<BoosterSpec> twice = Table();
    // Row 1 now repeats the type of row 0. A duplicate is refused as soon as the table is set,
    // whereas a missing row is accepted until a level needs it.
    twice[1].EffectType = BoosterEffectType::ItemScoreBonus;
    EXPECT_THROW(b.boosters.SetSpecTable(twice), GameError);

    std::vector<BoosterSpec> five = Table();
    five.pop_back();  // no row for type 6
    b.boosters.SetSpecTable(five);
    b.boosters.Initialize();  // the player never bought it: fine
    UserData record = b.player.userData.GetUserData();
    record.BoosterStatus[6] = 2;
    // The replaced record is read at once, and its level has no row.
    EXPECT_THROW(b.player.userData.UpdateUserDataFromLocal(record), GameError);
}
