// Placing patterns: where each entry lands, what it is named and tagged with, which patterns are
// candidates, and when the next pattern and the next stage follow on game time.
#include <set>

#include "gameplay/GameplayWorld.h"
#include "gameplay/PlayField.h"

using namespace gameplay_test;

namespace {

// One pattern: a numbered block, an item and a bomb in line 0; a line breaker, a "no block" id
// and an unknown entry type in line 1.
WorldOptions OnePattern() {
    WorldOptions o;
    o.patterns["only"] = PatternText(1, 1, kAllMaps,
                                     {{{0, 1, 1, 1}, {1, 3, 5, 1}, {0, 5, 6, 1}},
                                      {{0, 2, 2, 2}, {0, 4, 7, 1}, {2, 3, 1, 1}}});
    return o;
}

}  // namespace

TEST(StageBuilding, PlacesEveryEntryAtItsSlotAndLineWithNameAndTag) {
    GameplayWorld world(OnePattern());
    world.FillPools();
    world.StartRunAndFlyIn();
    GamePlayManager& gm = world.gm();
    // Place once more outside a frame, so positions are exactly the start positions.
    gm.ClearAllBlock();
    const int32_t firstLine = gm.nTypeLine();
    gm.CreateStageBlock();
    EXPECT_EQ(firstLine + 2, gm.nTypeLine());

    const float H = world.H();
    ASSERT_EQ(2u, world.ActiveBlocks().size());
    ASSERT_EQ(1u, world.ActiveItems().size());
    ASSERT_EQ(1u, world.ActiveBombs().size());

    PlayBlock* plain = world.BlockNamed("PlayBlock_1_0_1");
    PlayBlock* breaker = world.BlockNamed("PlayBlock_1_1_2");
    ASSERT_NE(nullptr, plain);
    ASSERT_NE(nullptr, breaker);
    EXPECT_FLOAT_EQ(-412.0f, plain->X());
    EXPECT_FLOAT_EQ(200.0f + H / 2, plain->Y());
    EXPECT_FLOAT_EQ(-206.0f, breaker->X());
    EXPECT_FLOAT_EQ(400.0f + H / 2, breaker->Y());
    EXPECT_EQ(firstLine, plain->Checker.nLine);
    EXPECT_EQ(firstLine + 1, breaker->Checker.nLine);
    EXPECT_EQ(2, breaker->Checker.nSlot);
    EXPECT_EQ(2, breaker->Checker.nBlockType);
    EXPECT_EQ(0, breaker->Checker.nBlock);
    EXPECT_EQ(1, breaker->Checker.nStage);
    EXPECT_EQ("block_s_horizontal", breaker->uiBlockSkill->spriteName);
    EXPECT_TRUE(breaker->objBlockSkill->activeSelf());
    EXPECT_FALSE(plain->objBlockSkill->activeSelf());
    EXPECT_EQ("block_face_lv2", breaker->FaceSprite());

    ItemBlock* item = world.ActiveItems()[0];
    EXPECT_EQ("ItemBlock_1_0_3", item->gameObject().name());
    EXPECT_FLOAT_EQ(0.0f, item->X());
    EXPECT_EQ(1, item->Checker.nBlock);
    EXPECT_EQ(ItemBlock::Coin, item->ShownItem());

    BombBlock* bomb = world.ActiveBombs()[0];
    EXPECT_EQ("BombBlock_1_0_5", bomb->gameObject().name());
    EXPECT_FLOAT_EQ(412.0f, bomb->X());
    EXPECT_EQ(6, bomb->Checker.nBlockType);
}

TEST(StageBuilding, LivesComeFromTheLevelRangeAndFallToBelowTheBottom) {
    GameplayWorld world(OnePattern());
    world.FillPools();
    world.StartRunAndFlyIn();
    PlayBlock* plain = world.BlockNamed("PlayBlock_1_0_1");
    ASSERT_NE(nullptr, plain);
    EXPECT_GE(plain->fLife, 2.0f);
    EXPECT_LE(plain->fLife, 3.0f);
    // Stage 1 falls at 2 lines a second: from 200 + H/2 to -(H/2 + 100).
    const float seconds = (300.0f + world.H()) / 400.0f;
    world.Advance(static_cast<int>(seconds * 60.0f) - 3);
    EXPECT_TRUE(plain->IsLive());
    world.Advance(6);
    EXPECT_FALSE(plain->IsLive());
}

TEST(StageBuilding, FastBlockStartsHigherWithAWarning) {
    WorldOptions o;
    o.patterns["fast"] = PatternText(1, 1, kAllMaps, {{{0, 3, 1, 1, 1.5f}}});
    GameplayWorld world(o);
    world.FillPools();
    world.StartRunAndFlyIn();
    world.gm().ClearAllBlock();
    world.gm().CreateStageBlock();
    ASSERT_EQ(1u, world.ActiveBlocks().size());
    EXPECT_FLOAT_EQ(500.0f + world.H() / 2, world.ActiveBlocks()[0]->Y());
    ASSERT_EQ(1u, world.pools().poolWarning.ActivatedList().size());
    const platform::Vec2 marker = world.pools().poolWarning.ActivatedList()[0]->gameObject().localPosition();
    EXPECT_FLOAT_EQ(0.0f, marker.x);
    EXPECT_FLOAT_EQ(-124.0f, marker.y);
}

// Every candidate can be drawn, the last one included, and nothing outside the map and level
// range ever is.
TEST(StageBuilding, DrawsUniformlyOverAllCandidatesOfTheMapAndLevel) {
    WorldOptions o;
    o.patterns["a"] = PatternText(1, 1, kAllMaps, {{{0, 1, 1, 1}}});
    o.patterns["b"] = PatternText(1, 1, kAllMaps, {{{0, 2, 1, 1}}});
    o.patterns["c"] = PatternText(1, 1, kAllMaps, {{{0, 3, 1, 1}}});
    o.patterns["d_level2"] = PatternText(2, 1, kAllMaps, {{{0, 4, 1, 1}}});
    o.patterns["e_other_map"] = PatternText(1, 1, {102, 103}, {{{0, 5, 1, 1}}});
    GameplayWorld world(o);
    world.FillPools();
    world.StartRunAndFlyIn();
    GamePlayManager& gm = world.gm();
    ASSERT_EQ(101, gm.nStageBG());
    std::map<int, int> bySlot;
    for (int i = 0; i < 90; ++i) {
        gm.ClearAllBlock();
        gm.CreateStageBlock();
        ASSERT_EQ(1u, world.ActiveBlocks().size());
        bySlot[world.ActiveBlocks()[0]->Checker.nSlot] += 1;
        EXPECT_EQ(3u, gm.PatternsList().size());
    }
    EXPECT_EQ(3u, bySlot.size());
    for (int slot = 1; slot <= 3; ++slot) EXPECT_GT(bySlot[slot], 15) << "slot " << slot;
}

// The next pattern follows after (interval + lines) / speed seconds of game time, so at a time
// scale of 1.5 it comes after two thirds of that in frames.
TEST(StageBuilding, NextPatternFollowsOnGameTimeAtThePatternsTimeScale) {
    WorldOptions o;
    o.patterns["quick"] = PatternText(1, 1.5f, kAllMaps, {{{0, 3, 1, 1}}});
    GameplayWorld world(o);
    world.FillPools();
    world.StartRunAndFlyIn();
    GamePlayManager& gm = world.gm();
    EXPECT_FLOAT_EQ(1.5f, gm.fTimeScale());
    EXPECT_FLOAT_EQ(1.5f, platform::Time::timeScale());
    const int32_t lines = gm.nTypeLine();
    // Stage 1: interval 1 line, 1 line of pattern, 2 lines a second: 1.0 game second = 40 frames.
    int frames = 0;
    while (gm.nTypeLine() == lines && frames < 200) {
        world.Advance();
        ++frames;
    }
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 41);
    EXPECT_EQ(1, gm.nStagePatternCounter() == 0 ? 1 : 0);  // stage 1 has two patterns: this was the last
}

TEST(StageBuilding, LastPatternOfAStageLeadsToTheNextStageAfterItsInterval) {
    WorldOptions o;
    o.patterns["one"] = PatternText(1, 1, kAllMaps, {{{0, 3, 1, 1}}});
    GameplayWorld world(o);
    world.FillPools();
    world.StartRunAndFlyIn();
    GamePlayManager& gm = world.gm();
    // Pattern 1 at t=0, pattern 2 at t=1.0 s; then CreateBG at 2.0 s and CreateStage at 3.0 s.
    world.Advance(60);
    EXPECT_EQ(1, gm.nGameStage());
    EXPECT_TRUE(gm.IsInvoking("CreateStage"));
    world.Advance(125);
    EXPECT_EQ(2, gm.nGameStage());
    EXPECT_EQ(0, gm.nStagePatternCounter());  // stage 2 places one pattern, already placed
    EXPECT_EQ(GameplayWorld::Text(ConstStringEnum::UI_StageFormat, 2), world.StageText());
}

// Stages beyond the table use its last row, while the life ratio keeps growing.
TEST(StageBuilding, StagesBeyondTheTableUseTheLastRow) {
    GameplayWorld world;
    world.FillPools();
    world.StartRunAndFlyIn();
    GamePlayStaging::nGameStage(world.gm()) = 9;
    EXPECT_EQ(3, world.gm().CurrentStageSpec()->Stage);
}

// The stage event goes out for the starts of stages 2 to 101, counting the stage just cleared.
TEST(StageBuilding, StageStartsFromTheSecondSendTheStageClearEvent) {
    WorldOptions o;
    o.patterns["one"] = PatternText(1, 1, kAllMaps, {{{0, 3, 1, 1}}});
    GameplayWorld world(o);
    std::vector<std::string> events;
    world.gm().SetEventSink([&events](std::string_view name) { events.emplace_back(name); });
    world.FillPools();
    world.StartRunAndFlyIn();
    world.QuietField();
    world.gm().CreateStage();
    GamePlayStaging::nGameStage(world.gm()) = 100;
    world.gm().CreateStage();
    world.gm().CreateStage();
    EXPECT_EQ((std::vector<std::string>{"StageClear_Adventure_001", "StageClear_Adventure_100"}), events);
}

// A pattern file that states no time scale would stop the game clock; it plays at normal speed.
TEST(StageBuilding, PatternWithoutATimeScalePlaysAtNormalSpeed) {
    WorldOptions o;
    o.patterns["no_scale"] = "Level = 1\nTargetMapId = { 101, 102, 103, 104, 105, }\nLine = {\n"
                             "Block = { Type = 0, Slot = 3, Id = 1, LifeLevel = 1, MovementSpeed = 0, },\n}\n";
    GameplayWorld world(o);
    world.FillPools();
    world.StartRunAndFlyIn();
    EXPECT_FLOAT_EQ(1.0f, platform::Time::timeScale());
    const float y = world.ActiveBlocks()[0]->Y();
    world.Advance();
    EXPECT_LT(world.ActiveBlocks()[0]->Y(), y);
}

// No candidate for the map and level range is a data error: it is reported and the run goes on.
TEST(StageBuilding, NoCandidateIsReportedAndTheRunGoesOn) {
    WorldOptions o;
    o.patterns["level5"] = PatternText(5, 1, kAllMaps, {{{0, 3, 1, 1}}});
    GameplayWorld world(o);
    std::vector<std::string> errors;
    DebugTool::SetCapture([&errors](LogSeverity severity, std::string_view text) {
        if (severity == LogSeverity::Error) errors.emplace_back(text);
    });
    world.FillPools();
    world.StartRunAndFlyIn();
    DebugTool::SetCapture({});
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("no pattern for map 101"));
    EXPECT_TRUE(world.gm().IsInvoking("CreateStageBlock"));
    EXPECT_TRUE(world.ActiveBlocks().empty());
}
