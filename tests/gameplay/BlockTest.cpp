// Numbered blocks: damage and score, the life label, life ranges, skills and bursts.
#include "gameplay/GameplayWorld.h"

using namespace gameplay_test;

TEST(BlockLife, LabelFormats) {
    struct Case {
        float life;
        const char* text;
    };
    const Case cases[] = {
        {2.0f, "2"},        {1.5f, "2"},        {1234.0f, "1,234"},   {9999.5f, "10,000"},
        {10000.0f, "10.0K"}, {99949.0f, "99.9K"}, {123456.0f, "123K"}, {1234567.0f, "1.23M"},
    };
    char buffer[24];
    for (const Case& c : cases) EXPECT_EQ(c.text, PlayBlock::FormatLife(c.life, buffer)) << c.life;
}

TEST(BlockLife, RangesGrowWithTheStageRatioFromStageTwo) {
    struct Case {
        int32_t stage;
        float ratio;
        std::array<int32_t, 4> min, max;
    };
    const Case cases[] = {
        {1, 0.5f, {2, 4, 7, 10}, {3, 6, 9, 12}},
        {2, 0.5f, {3, 6, 10, 15}, {4, 9, 13, 18}},
        {5, 1.25f, {4, 9, 15, 22}, {6, 13, 20, 27}},
    };
    for (const Case& c : cases) {
        std::array<int32_t, 4> min{}, max{};
        PlayBlock::LifeRanges(c.stage, c.ratio, min, max);
        EXPECT_EQ(c.min, min) << "stage " << c.stage;
        EXPECT_EQ(c.max, max) << "stage " << c.stage;
    }
}

namespace {
WorldOptions SkillField() {
    // Line 0: line breaker (slot 1), column breaker (slot 3), screen breaker (slot 5), plain (slot 2).
    // Line 1: plain blocks in slots 1, 3 and 4. Line 2: a bomb in slot 3 and an item in slot 2.
    WorldOptions o;
    o.patterns["skills"] = PatternText(1, 1, kAllMaps,
                                       {{{0, 1, 2, 1}, {0, 2, 1, 1}, {0, 3, 3, 1}, {0, 5, 4, 1}},
                                        {{0, 1, 1, 1}, {0, 3, 1, 1}, {0, 4, 1, 1}},
                                        {{0, 3, 6, 1}, {1, 2, 5, 1}}});
    return o;
}

struct Field {
    explicit Field(WorldOptions o) : world(std::move(o)) {
        world.FillPools();
        world.StartRunAndFlyIn();
        world.QuietField();
        world.gm().CreateStageBlock();
        base = world.gm().nTypeLine() - 3;
        // Known lives: 10 on every numbered block.
        for (PlayBlock* b : world.ActiveBlocks()) b->fLife = 10;
    }
    PlayBlock* At(int line, int slot) {
        for (PlayBlock* b : world.ActiveBlocks())
            if (b->Checker.nLine == base + line && b->Checker.nSlot == slot) return b;
        return nullptr;
    }
    size_t Bursts() {
        return world.pools().poolEffect_Green.ActivatedList().size() +
               world.pools().poolEffect_Yellow.ActivatedList().size() +
               world.pools().poolEffect_Orange.ActivatedList().size() +
               world.pools().poolEffect_Red.ActivatedList().size();
    }
    GameplayWorld world;
    int32_t base = 0;
};
}  // namespace

TEST(BlockHits, DamageScoresWhatItRemovesAndNeverMoreThanTheLife) {
    struct Case {
        float life, damage;
        int64_t score;
        bool destroyed;
        const char* label;
    };
    const Case cases[] = {
        {3, 1, 1, false, "2"},
        {3, 3, 3, true, ""},
        {3, 5, 3, true, ""},      // capped at the remaining life
        {3, 1.5f, 2, false, "2"}, // 3 - (int)1.5
        {1.5f, 1.5f, 1, true, ""},
    };
    Field f(SkillField());
    for (const Case& c : cases) {
        f.world.gm().ClearAllBlock();
        f.world.gm().CreateStageBlock();
        PlayBlock* block = nullptr;
        for (PlayBlock* b : f.world.ActiveBlocks())
            if (b->Checker.nSlot == 4) block = b;
        ASSERT_NE(nullptr, block);
        block->fLife = c.life;
        GamePlayStaging::fPowerUp(f.world.gm()) = c.damage - static_cast<float>(f.world.gm().nPlaneBulletPower());
        const int64_t before = f.world.gm().nNowScore();
        block->OnContact(f.world.Bullet());
        EXPECT_EQ(c.score, f.world.gm().nNowScore() - before) << c.life << " hit for " << c.damage;
        EXPECT_EQ(!c.destroyed, block->IsLive());
        if (!c.destroyed) {
            EXPECT_EQ(c.label, block->LifeText());
        }
    }
}

TEST(BlockHits, BulletsReachingADeadBlockChangeNothing) {
    Field f(SkillField());
    PlayBlock* block = f.At(1, 4);
    ASSERT_NE(nullptr, block);
    block->fLife = 1;
    platform::GameObject& a = f.world.Bullet();
    platform::GameObject& b = f.world.Bullet();
    platform::GameObject& c = f.world.Bullet();
    const int64_t before = f.world.gm().nNowScore();
    block->OnContact(a);
    block->OnContact(b);
    block->OnContact(c);
    EXPECT_EQ(1, f.world.gm().nNowScore() - before);
    EXPECT_FALSE(block->IsLive());
    EXPECT_EQ(1u, f.Bursts());
}

TEST(BlockHits, FaceFollowsTheLifeAndTwoHitsInAFramePlayOneSound) {
    Field f(SkillField());
    PlayBlock* block = f.At(1, 4);
    block->fLife = 12;  // level 4 range 10..12
    block->OnContact(f.world.Bullet());
    EXPECT_EQ("block_face_lv4", block->FaceSprite());
    EXPECT_TRUE(block->isSFXPlayed);
    block->fLife = 5.5f;  // into level 2 (4 < life <= 6) after a hit of 1
    block->OnContact(f.world.Bullet());
    EXPECT_EQ("block_face_lv2", block->FaceSprite());
    f.world.Advance();
    EXPECT_FALSE(block->isSFXPlayed);
}

// Each skill's reach when the plane's fire destroys it: the line, the column, or everything
// (bombs included, items never); the breaker itself scores and bursts once.
TEST(BlockSkills, EachSkillReachesItsLineColumnOrTheWholeField) {
    struct Case {
        int line, slot;
        std::vector<std::pair<int, int>> survivors;  // (line, slot) of numbered blocks left
        bool bombLeft;
    };
    const Case cases[] = {
        {0, 1, {{1, 1}, {1, 3}, {1, 4}}, true},                  // line breaker: line 0
        {0, 3, {{0, 1}, {0, 2}, {0, 5}, {1, 1}, {1, 4}}, false}, // column breaker: slot 3, the bomb too
        {0, 5, {}, false},                                       // screen breaker
    };
    for (const Case& c : cases) {
        Field f(SkillField());
        PlayBlock* breaker = f.At(c.line, c.slot);
        ASSERT_NE(nullptr, breaker);
        breaker->fLife = 1;
        const size_t blocksBefore = f.world.ActiveBlocks().size();
        const int64_t before = f.world.gm().nNowScore();
        breaker->OnContact(f.world.Bullet());
        for (const auto& [line, slot] : c.survivors) EXPECT_NE(nullptr, f.At(line, slot)) << line << "," << slot;
        EXPECT_EQ(c.survivors.size(), f.world.ActiveBlocks().size()) << "breaker at slot " << c.slot;
        const size_t destroyed = blocksBefore - c.survivors.size();
        // The breaker scores its last point of life; every other block its remaining 10.
        const int64_t bombScore = c.bombLeft ? 0 : 100;
        EXPECT_EQ(1 + 10 * static_cast<int64_t>(destroyed - 1) + bombScore, f.world.gm().nNowScore() - before);
        EXPECT_EQ(destroyed, f.Bursts());
        EXPECT_EQ(c.bombLeft ? 1u : 0u, f.world.ActiveBombs().size());
        EXPECT_EQ(1u, f.world.ActiveItems().size());
    }
}

// A breaker destroyed with life left (a bomb blast, the plane in fever) scores that life once
// and bursts once: it takes no part in its own area destruction.
TEST(BlockSkills, BreakerWithLifeLeftScoresItOnce) {
    Field f(SkillField());
    PlayBlock* breaker = f.At(0, 1);
    const int64_t before = f.world.gm().nNowScore();
    breaker->DestroyBlock(false, false);
    // Itself 10, plus the three others of line 0.
    EXPECT_EQ(40, f.world.gm().nNowScore() - before);
    EXPECT_EQ(4u, f.Bursts());
    ASSERT_EQ(1u, f.world.pools().poolHorizontal.ActivatedList().size());
}

TEST(BlockSkills, SkillEffectSweepsAndReturnsToItsPool) {
    Field f(SkillField());
    f.At(0, 5)->fLife = 1;
    f.At(0, 5)->OnContact(f.world.Bullet());
    ASSERT_EQ(1u, f.world.pools().poolLightning.ActivatedList().size());
    f.world.Advance(23);  // 0.4 s at 2.5 progress a second
    EXPECT_EQ(1u, f.world.pools().poolLightning.ActivatedList().size());
    f.world.Advance(3);
    EXPECT_EQ(0u, f.world.pools().poolLightning.ActivatedList().size());
}

TEST(BlockSkills, BurstsGoBackToTheirColourPoolWhenTheirParticlesStop) {
    Field f(SkillField());
    f.At(1, 4)->fLife = 1;
    f.At(1, 4)->OnContact(f.world.Bullet());
    ASSERT_EQ(1u, f.world.pools().poolEffect_Green.ActivatedList().size());
    f.world.Advance(60);
    EXPECT_EQ(0u, f.world.pools().poolEffect_Green.ActivatedList().size());
}
