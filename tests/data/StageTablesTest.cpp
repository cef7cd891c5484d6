/*
 * Writes small CSV tables into a resources folder, builds the matching manager with Create and
 * checks its lookups. The table has to be written first, because Create is what reads it. The
 * managers treat an unknown key differently, and the tests pin this down: stages past the end use
 * the last row, items use the nearest lower id, blocks and maps give null or an empty string, and
 * booster prices raise a GameError. One test joins a stage table with patterns and checks that a
 * run over them can end.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TempResources.h"
#include "data/AchievementSpecManager.h"
#include "data/BoosterSpecManager.h"
#include "data/StageSpecBlockManager.h"
#include "data/StageSpecItemManager.h"
#include "data/StageSpecManager.h"
#include "data/StageSpecMapManager.h"
#include "data/RunSafety.h"
#include "base/GameError.h"

namespace {

using StageTables = TempResources;

TEST_F(StageTables, StageLookupsLowerNumbersBeyondTheTable) {
    std::string csv = "Stage,PatternLevelMin,PatternLevelMax,PatternCount,PatternInterval\n";
    for (int s = 1; s <= 50; ++s) {
        // From PatternLevelMin on, each column is one higher than the column before, so a getter
        // that reads its neighbour fails: row 37 is 37, 37, 38, 39, 40.
        csv += std::to_string(s) + "," + std::to_string(s) + "," + std::to_string(s + 1) + "," +
               std::to_string(s + 2) + "," + std::to_string(s + 3) + "\n";
    }
    Write("StageSpec_Data.csv", csv);
    const auto stages = StageSpecManager::Create();
    EXPECT_EQ(50, stages->maxStageIndex);
    struct Case {
        int asked, row;
    };
    for (const Case c : {Case{1, 1}, Case{37, 37}, Case{50, 50}, Case{73, 50}}) {
        ASSERT_NE(nullptr, stages->FindStageSpecById(c.asked));
        EXPECT_EQ(c.row, stages->FindStageSpecById(c.asked)->Stage);
        EXPECT_EQ(c.row, stages->FindPatternsMinLvById(c.asked));
        EXPECT_EQ(c.row + 1, stages->FindPatternsMaxLvById(c.asked));
        EXPECT_EQ(c.row + 2, stages->FindPatternsCounterById(c.asked));
        EXPECT_EQ(c.row + 3, stages->FindPatternsIntervalById(c.asked));
    }
    // Only numbers past the end are moved into the table. Stage 0 has no row, which the row lookup
    // reports as null while the lookup of a single value throws.
    EXPECT_EQ(nullptr, stages->FindStageSpecById(0));
    EXPECT_THROW(stages->FindPatternsCounterById(0), GameError);
}

TEST_F(StageTables, SummedLifeIncreaseGrowsPastTheLastStage) {
    Write("StageSpec_Data.csv", "Stage,BlockLifeIncreaseRatio\n1,0.1\n2,0.2\n3,0.3\n");
    const auto stages = StageSpecManager::Create();
    struct Case {
        int stage;
        float sum;
    };
    // Past the last row its ratio is added again for each further stage. The three rows sum to
    // 0.6, so stage 5 gives 0.6 + 2 x 0.3 = 1.2 and stage 13 gives 0.6 + 10 x 0.3 = 3.6.
    for (const Case c : {Case{0, 0.0f}, Case{1, 0.1f}, Case{2, 0.3f}, Case{3, 0.6f}, Case{5, 1.2f}, Case{13, 3.6f}}) {
        EXPECT_NEAR(c.sum, stages->FindBlockLifeIncereaseRatioByStageIndex(c.stage), 1e-5) << c.stage;
    }
}

TEST_F(StageTables, AnEmptyStageTableStopsLoading) {
    // A header alone counts as empty: without a row there is no last stage to fall back on.
    Write("StageSpec_Data.csv", "Stage,PatternCount\n");
    EXPECT_THROW(StageSpecManager::Create(), GameError);
}

// Tables the game would play forever with: it refuses them at start, naming the file and the row.
TEST_F(StageTables, TablesThatWouldMakeARunEndlessStopTheGame) {
    const std::string header = "Stage,PatternLevelMin,PatternLevelMax,PatternCount,DefaultBlockSpeed\n";
    const auto pattern = [](std::vector<int32_t> maps, int32_t level) {
        Patterns p;
        p.nLevel = level;
        p.TargetMapId = std::move(maps);
        return p;
    };
    const std::vector<Patterns> everyMap = {pattern({101, 102, 103, 104, 105}, 1), pattern({200}, 1)};
    struct Case {
        const char* what;
        std::string table;
        std::vector<Patterns> patterns;
        std::string expected;  // empty: accepted
    };
    const Case cases[] = {
        {"playable", header + "1,1,1,3,1\n2,1,1,3,1.5\n", everyMap, ""},
        {"block speed 0", header + "1,1,1,3,1\n2,1,1,3,0\n", everyMap, "StageSpec_Data.csv:3: stage 2: DefaultBlockSpeed"},
        {"block speed NaN", header + "1,1,1,3,nan\n", everyMap, "StageSpec_Data.csv:2: stage 1: DefaultBlockSpeed"},
        {"block speed 1e999", header + "1,1,1,3,1e999\n", everyMap, "StageSpec_Data.csv:2: stage 1: DefaultBlockSpeed"},
        {"negative block speed", header + "1,1,1,3,-2\n", everyMap, "StageSpec_Data.csv:2: stage 1: DefaultBlockSpeed"},
        {"no pattern for a map", header + "1,1,1,3,1\n", {pattern({101, 102, 103, 104}, 1), pattern({200}, 1)},
         "StageSpec_Data.csv:2: stage 1 draws patterns of levels 1 to 1, and no file in Patterns has one for map 105"},
        {"no pattern of the level", header + "1,1,1,3,1\n\n2,2,3,3,1\n", everyMap, "StageSpec_Data.csv:4: stage 2 draws"},
        {"no fever pattern", header + "1,1,1,3,1\n", {pattern({101, 102, 103, 104, 105}, 1)}, "no file has a fever pattern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the table of the case before, so the manager has to be created anew to see it.
        Write("StageSpec_Data.csv", c.table);
        const auto stages = StageSpecManager::Create();
        PatternReader patterns;
        patterns.SetPatterns(c.patterns);
        if (c.expected.empty()) {
            EXPECT_NO_THROW(CheckRunsCanEnd(*stages, patterns));
            continue;
        }
        try {
            CheckRunsCanEnd(*stages, patterns);
            ADD_FAILURE() << "accepted";
        } catch (const GameError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.expected)) << e.what();
        }
    }
}

TEST_F(StageTables, BlockLookupsTakeTheFirstRowOfAnId) {
    Write("StageSpec_Block.csv",
          "UniqueID,SkillType,Sprite_Lv2,HitSound,DestroySound\n"
          "1,None,face_a,hit_a,boom_a\n6,Bomb,face_b,hit_b,boom_b\n6,None,face_c,hit_c,boom_c\n");
    const auto blocks = StageSpecBlockManager::Create();
    // The two rows of id 6 differ in skill, sprite and sounds, so the values below show which of
    // them was taken.
    ASSERT_NE(nullptr, blocks->FindBlockSpecById(6));
    EXPECT_EQ("face_b", blocks->FindBlockSpecById(6)->Sprite_Lv2);
    EXPECT_EQ(SkillType::Bomb, blocks->FindBlockSpecById(6)->SkillType);
    EXPECT_EQ("hit_b", blocks->FindHitSoundByID(6));
    EXPECT_EQ("boom_a", blocks->FindDestroySoundByID(1));
    EXPECT_EQ(nullptr, blocks->FindBlockSpecById(9));
    EXPECT_EQ("", blocks->FindHitSoundByID(9));
}

TEST_F(StageTables, ItemLookupTakesTheGreatestIdNotAbove) {
    // Out of order on purpose, with id 4 twice.
    Write("StageSpec_Item.csv",
          "UniqueID,RewardValue,Sprite\n3,1,three\n8,25,eight\n4,2,four_a\n1,1,one\n4,9,four_b\n6,1,six\n");
    const auto items = StageSpecItemManager::Create();
    struct Case {
        int asked;
        const char* sprite;
    };
    // Sorted, the ids are 1, 3, 4, 4, 6, 8. Asked for 5, the lookup steps down to 4 and takes the
    // first of its two rows, four_a; 7 gives six and 2 gives one. Nothing lies below 1, so 0 gives
    // null.
    for (const Case c : {Case{9, "eight"}, Case{8, "eight"}, Case{7, "six"}, Case{4, "four_a"}, Case{5, "four_a"},
                         Case{2, "one"}, Case{1, "one"}}) {
        ASSERT_NE(nullptr, items->FindBlockSpecById(c.asked)) << c.asked;
        EXPECT_EQ(c.sprite, items->FindBlockSpecById(c.asked)->Sprite) << c.asked;
    }
    EXPECT_EQ(nullptr, items->FindBlockSpecById(0));
    EXPECT_FLOAT_EQ(2.0f, items->FindItemEffectById(4));
    // The effect needs an exact id, unlike the row lookup: 4 gives the 2 of four_a, while 5 gives
    // 0 although the row lookup finds four_a for it.
    EXPECT_FLOAT_EQ(0.0f, items->FindItemEffectById(5));
}

TEST_F(StageTables, MapLookups) {
    Write("StageSpec_Map.csv", "UniqueID,TextureName,SpriteBottom\n101,BG/bg_sea_01,bg_sea_02\n"
                               "103,BG/bg_desert_01,bg_desert_02\n");
    const auto maps = StageSpecMapManager::Create();
    EXPECT_EQ("BG/bg_desert_01", maps->GetTextureNameWithID(103));
    EXPECT_EQ("bg_sea_02", maps->GetSpriteBottomNameWithID(101));
    // 102 lies between the two rows and still finds nothing, since map ids must match exactly.
    EXPECT_EQ("", maps->GetTextureNameWithID(102));
}

TEST_F(StageTables, AchievementsByKindInTableOrder) {
    Write("AchievementSpec_Data.csv",
          "UniqueID,ConditionType,GoogleAchievementID,ConditionValue\n"
          "1,AdventureStage,b,30\n2,AdventurePlayCount,x,1\n3,AdventureStage,a,10\n4,AdventureStage,,50\n");
    const auto achievements = AchievementSpecManager::Create();
    const auto stage = achievements->FindSpecsByAchievementType(AchievementType::AdventureStage);
    ASSERT_EQ(3u, stage.size());
    // The values 30, 10, 50 are in no sorted order, so a sorted result would fail. The last row
    // has an empty GoogleAchievementID and is listed all the same.
    EXPECT_EQ(30, stage[0]->ConditionValue);
    EXPECT_EQ(10, stage[1]->ConditionValue);
    EXPECT_EQ(50, stage[2]->ConditionValue);
    EXPECT_TRUE(achievements->FindSpecsByAchievementType(AchievementType::FeverTimeCount).empty());
}

// The cells must follow the order of BoosterHeader: id, effect, 20 values, cost type, 20 prices.
// Level l holds l times the step, so steps of 0.02 and 150 give level 19 the value 0.38 and the
// price 2850.
std::string BoosterRow(int id, const char* effect, float valueStep, int costStep) {
    std::string row = std::to_string(id) + "," + effect;
    for (int l = 1; l <= 20; ++l) row += "," + std::to_string(valueStep * static_cast<float>(l));
    row += ",Coin";
    for (int l = 1; l <= 20; ++l) row += "," + std::to_string(costStep * l);
    return row + "\n";
}

std::string BoosterHeader() {
    std::string header = "UniqueID,EffectType";
    for (int l = 1; l <= 20; ++l) header += ",EffectValue_Lv" + std::to_string(l);
    header += ",CostType";
    for (int l = 1; l <= 20; ++l) header += ",CostValue_Lv" + std::to_string(l);
    return header + "\n";
}

TEST_F(StageTables, BoosterValuesAndPricesPerLevel) {
    Write("CustomizeSpec_Booster.csv", BoosterHeader() + BoosterRow(1, "ItemScoreBonus", 0.01f, 100) +
                                           BoosterRow(2, "ExtraLifeChance", 0.02f, 150));
    const auto boosters = BoosterSpecManager::Create();
    ASSERT_EQ(2u, boosters->GetAllSpecs().size());
    EXPECT_EQ(2, boosters->GetAllSpecs()[1]->UniqueID);
    ASSERT_NE(nullptr, boosters->GetSpecByType(BoosterEffectType::ExtraLifeChance));
    EXPECT_EQ(nullptr, boosters->GetSpecByType(BoosterEffectType::OfflineRewardMaxBonusRatio));
    const BoosterSpec& life = *boosters->GetSpecByType(BoosterEffectType::ExtraLifeChance);
    EXPECT_FLOAT_EQ(0.38f, life.EffectValue.at(19));
    EXPECT_EQ(3000, life.CostValue.at(20));

    const auto type = BoosterEffectType::ExtraLifeChance;
    struct Case {
        int level;
        float value;
        int nextCost;
    };
    // The value is that of the level held, the price that of the next one: level 1 has the value
    // 0.02 and the price 300, taken from the level 2 cell. Level 0 has no value yet, and at level
    // 20 nothing is left to buy, which -1 marks.
    for (const Case c : {Case{0, 0.0f, 150}, Case{1, 0.02f, 300}, Case{19, 0.38f, 3000}, Case{20, 0.4f, -1}}) {
        EXPECT_FLOAT_EQ(c.value, boosters->GetEffectValue(type, c.level)) << c.level;
        EXPECT_EQ(c.nextCost, boosters->GetNextLevelCost(type, c.level)) << c.level;
    }
    try {
        boosters->GetEffectValue(type, 21);
        FAIL() << "level 21 accepted";
    } catch (const GameError& e) {
        EXPECT_STREQ("Booster level cannot be over 20", e.what());
    }
    // The price of an effect without a row throws, although GetSpecByType answers the same effect
    // with null.
    EXPECT_THROW(boosters->GetNextLevelCost(BoosterEffectType::OfflineRewardMaxBonusRatio, 1), GameError);
}

TEST_F(StageTables, ABoosterEffectNamedTwiceStopsLoading) {
    Write("CustomizeSpec_Booster.csv", BoosterHeader() + BoosterRow(1, "ItemScoreBonus", 0.01f, 100) +
                                           BoosterRow(2, "ItemScoreBonus", 0.02f, 150));
    // The ids differ, but lookups go by effect, so a second row for ItemScoreBonus would be
    // ambiguous.
    EXPECT_THROW(BoosterSpecManager::Create(), GameError);
}

}  // namespace
