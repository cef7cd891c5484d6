// Items and their effects, the score bonus, and fever from its start to its end.
#include "gameplay/GameplayWorld.h"

using namespace gameplay_test;

namespace {

WorldOptions ItemPattern(int itemId) {
    WorldOptions o;
    o.patterns["item"] = PatternText(1, 1, kAllMaps, {{{1, 3, itemId, 1}, {0, 1, 1, 1}}, {{0, 5, 6, 1}}});
    o.patterns["fever"] = PatternText(0, 1, {200}, {{{0, 1, 1, 1}, {0, 2, 1, 1}, {1, 4, 5, 1}}});
    return o;
}

struct LiveRun {
    explicit LiveRun(WorldOptions o) : world(std::move(o)) {
        world.FillPools();
        world.StartRunAndFlyIn();
        world.QuietField();
    }
    ItemBlock* PlaceItem() {
        world.gm().CreateStageBlock();
        return world.ActiveItems().empty() ? nullptr : world.ActiveItems().back();
    }
    GameplayWorld world;
};

}  // namespace

TEST(Items, EachItemAppliesItsEffectScoresItsBonusAndShowsItsText) {
    struct Case {
        int id;
        const char* what;
        std::function<void(GamePlayManager&)> before;
        std::function<void(GameplayWorld&)> check;
        ConstStringEnum text;  // the pick-up text shown, with this value
        float value;
        int32_t itemsCounted;
        int64_t bonus;  // of a score of 1000
    };
    using S = ConstStringEnum;
    const Case cases[] = {
        {1, "power", {}, [](GameplayWorld& w) { EXPECT_FLOAT_EQ(1.0f, w.gm().fPowerUp()); }, S::UI_ItemGet_PowerUp, 1.0f, 1, 10},
        {2, "speed", {}, [](GameplayWorld& w) { EXPECT_FLOAT_EQ(0.225f, w.gm().fBulletSpeed()); }, S::UI_ItemGet_SpeedUp, 1.0f, 1, 10},
        {2, "speed at its limit", [](GamePlayManager& g) { GamePlayStaging::fBulletSpeed(g) = 0.025f; },
         [](GameplayWorld& w) { EXPECT_FLOAT_EQ(0.025f, w.gm().fBulletSpeed()); }, S::UI_ItemGet_Score, 10.0f, 0, 10},
        {3, "multi-shot", {}, [](GameplayWorld& w) { EXPECT_EQ(1, w.gm().nMultiShotCount()); }, S::UI_ItemGet_MultiShot, 0, 1, 20},
        {3, "multi-shot at its limit", [](GamePlayManager& g) { GamePlayStaging::nMultiShotCount(g) = 2; },
         [](GameplayWorld& w) { EXPECT_EQ(2, w.gm().nMultiShotCount()); }, S::UI_ItemGet_Score, 20.0f, 0, 20},
        {4, "shield", {},
         [](GameplayWorld& w) {
             EXPECT_EQ(1, w.gm().nShieldCount());
             EXPECT_TRUE(w.plane().IsShieldShown());
         },
         S::UI_ItemGet_Shield, 0, 1, 20},
        {4, "shield at its limit", [](GamePlayManager& g) { GamePlayStaging::nShieldCount(g) = 1; },
         [](GameplayWorld& w) { EXPECT_EQ(1, w.gm().nShieldCount()); }, S::UI_ItemGet_Score, 20.0f, 0, 20},
        {5, "coin", {}, [](GameplayWorld& w) { EXPECT_EQ(10, w.gm().nCoinsGained()); }, S::UI_ItemGet_Coin, 10.0f, 0, 10},
        {6, "fever point", {}, [](GameplayWorld& w) { EXPECT_EQ(1, w.gm().nNowFever()); }, S::UI_ItemGet_Fever, 1.0f, 1, 10},
        {7, "double power", {}, [](GameplayWorld& w) { EXPECT_FLOAT_EQ(2.0f, w.gm().fPowerUp()); }, S::UI_ItemGet_PowerUp, 2.0f, 1, 20},
        {8, "super coin", {}, [](GameplayWorld& w) { EXPECT_EQ(40, w.gm().nCoinsGained()); }, S::UI_ItemGet_Coin, 40.0f, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LiveRun run(ItemPattern(c.id));
        GamePlayManager& gm = run.world.gm();
        GamePlayStaging::nNowScore(gm) = 1000;
        if (c.before) c.before(gm);
        ItemBlock* item = run.PlaceItem();
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.id, item->ShownItem());
        const int32_t items = gm.nGetItemCounter();
        item->OnContact(run.world.plane().gameObject());
        EXPECT_FALSE(item->IsLive());
        c.check(run.world);
        EXPECT_EQ(GameplayWorld::Text(c.text, c.value), run.world.ItemText());
        EXPECT_EQ(c.itemsCounted, gm.nGetItemCounter() - items);
        EXPECT_EQ(1000 + c.bonus, gm.nNowScore());
    }
}

// The magnet's pull and the plane's touch can both reach an item in one frame: it counts once.
TEST(Items, AnItemIsCollectedOnce) {
    LiveRun run(ItemPattern(7));
    ItemBlock* item = run.PlaceItem();
    item->DestroyBlock();
    item->OnContact(run.world.plane().gameObject());
    item->DestroyBlock();
    EXPECT_FLOAT_EQ(2.0f, run.world.gm().fPowerUp());
    EXPECT_EQ(1, run.world.gm().nGetItemCounter());
}

TEST(Items, ScoreBonusAddsTheBoosterAndHoldsLongRuns) {
    WorldOptions o = ItemPattern(1);
    o.boosterLevels[1] = 1;  // item score bonus +0.5 in the fixture table
    LiveRun run(o);
    GamePlayManager& gm = run.world.gm();
    GamePlayStaging::nNowScore(gm) = 1000;
    EXPECT_EQ(510, gm.ScoreUpByRatio(0.01f));
    EXPECT_EQ(0, gm.ScoreUpByRatio(0.0f));
    GamePlayStaging::nNowScore(gm) = 6'000'000'000;  // beyond 32 bits
    EXPECT_EQ(9'000'000'000, gm.ScoreUpByRatio(1.0f));
    EXPECT_EQ(15'000'000'000, gm.nNowScore());
    // Compounding bonuses of a run far beyond the table stop at the top instead of wrapping negative.
    GamePlayStaging::nNowScore(gm) = std::numeric_limits<int64_t>::max() / 2 + 1;
    gm.ScoreUpByRatio(1.0f);
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), gm.nNowScore());
    EXPECT_EQ(0, gm.ScoreUpByRatio(1.0f));
    gm.ScoreUp(100);
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), gm.nNowScore());
}

TEST(Items, MagnetPullsAnItemInAndCollectsIt) {
    WorldOptions o = ItemPattern(5);
    o.planeId = 1002;  // magnet 2 plane widths, recharging shield
    LiveRun run(o);
    ItemBlock* item = run.PlaceItem();
    ASSERT_NE(nullptr, item);
    item->OnContact(*run.world.plane().gameObject().FindChild("Magnet"));
    EXPECT_TRUE(item->isMagnetEffected);
    const float before = item->Y();
    run.world.Advance();
    EXPECT_LT(item->Y(), before);
    for (int i = 0; i < 300 && item->IsLive(); ++i) run.world.Advance();
    EXPECT_FALSE(item->IsLive());
    EXPECT_NE(std::string::npos, run.world.ItemText().find(" Coins")) << run.world.ItemText();
    EXPECT_EQ((5 + 1) * 2, run.world.gm().nCoinsGained());  // plane 1002 adds one coin per pick-up
}

TEST(Fever, GaugeFullStartsFeverClearsTheFieldAndEndsAfterFiveSeconds) {
    LiveRun run(ItemPattern(6));
    GamePlayManager& gm = run.world.gm();
    gm.CreateStageBlock();  // a plain block, the item and a bomb
    GamePlayStaging::nNowFever(gm) = 4;
    const int64_t before = gm.nNowScore();
    ItemBlock* item = run.world.ActiveItems()[0];
    item->OnContact(run.world.plane().gameObject());
    EXPECT_TRUE(gm.bIsFever());
    EXPECT_TRUE(gm.bIsSuperPower());
    EXPECT_EQ(1, gm.nFeverStarts());
    // The numbered block went without score; the bomb scored its destruction score (100), and then
    // the fever item its bonus of 0.01 of that.
    EXPECT_EQ(101, gm.nNowScore() - before);
    EXPECT_TRUE(gm.IsInvoking("FeverEnd"));
    EXPECT_TRUE(run.world.plane().objFeverShield->activeSelf());
    EXPECT_TRUE(run.world.screen().FeverShown());
    // The fever pattern rushes at 12.5 lines a second; its item keeps the stage's pace.
    ASSERT_EQ(2u, run.world.ActiveBlocks().size());
    EXPECT_FLOAT_EQ(12.5f, run.world.ActiveBlocks()[0]->fSpeed);
    EXPECT_FLOAT_EQ(2.0f, run.world.ActiveItems().back()->fSpeed);

    // Another fever point during the fever does not start it again.
    gm.FeverUp();
    EXPECT_EQ(1, gm.nFeverStarts());

    run.world.Advance(299);
    EXPECT_TRUE(gm.bIsFever());
    run.world.Advance(2);
    EXPECT_FALSE(gm.bIsFever());
    EXPECT_EQ(0, gm.nNowFever());
    EXPECT_FALSE(run.world.plane().objFeverShield->activeSelf());
    EXPECT_TRUE(gm.IsInvoking("CreateStageBlock"));
}

// An item worth two points fills a gauge standing at four: fever starts and the gauge stops at 5.
TEST(Fever, AGaugePassingFiveStartsFever) {
    WorldOptions o = ItemPattern(6);
    o.tables["StageSpec_Item.csv"] =
        "UniqueID,RewardType,RewardValue,CollectScoreRatio,Sprite,CollectSound\n"
        "1,ShootingPower,1,0.01,item_power,item_get\n"
        "6,Fever,2,0.01,item_fever,item_get\n";
    LiveRun run(o);
    GamePlayManager& gm = run.world.gm();
    GamePlayStaging::nNowFever(gm) = 4;
    gm.FeverUp();
    EXPECT_TRUE(gm.bIsFever());
    EXPECT_EQ(5, gm.nNowFever());
}

// During fever the plane destroys what it touches; both contact handlers run, and each block
// scores once (a numbered block its remaining life, a bomb its destruction score).
TEST(Fever, PlaneContactInFeverScoresEachBlockOnce) {
    LiveRun run(ItemPattern(1));
    GamePlayManager& gm = run.world.gm();
    gm.CreateStageBlock();
    PlayBlock* block = run.world.ActiveBlocks()[0];
    BombBlock* bomb = run.world.ActiveBombs()[0];
    block->fLife = 5;
    GamePlayStaging::bIsFever(gm) = GamePlayStaging::bIsSuperPower(gm) = true;
    const int64_t before = gm.nNowScore();
    platform::GameObject& plane = run.world.plane().gameObject();
    run.world.plane().CollisionCheck(block->gameObject());
    block->OnContact(plane);
    EXPECT_EQ(5, gm.nNowScore() - before);
    bomb->OnContact(plane);
    run.world.plane().CollisionCheck(bomb->gameObject());
    EXPECT_EQ(105, gm.nNowScore() - before);
    EXPECT_FALSE(block->IsLive());
    EXPECT_FALSE(bomb->IsLive());
    EXPECT_TRUE(run.world.plane().gameObject().activeSelf());
}

// Leaving a run during fever leaves no fever behind: the next run places regular patterns and
// its stages advance.
TEST(Fever, HomeDuringFeverStartsTheNextRunOutOfFever) {
    LiveRun run(ItemPattern(1));
    GamePlayManager& gm = run.world.gm();
    GamePlayStaging::nNowFever(gm) = 4;
    gm.FeverUp();
    ASSERT_TRUE(gm.bIsFever());
    gm.ClearAllBlock();
    gm.Home();
    EXPECT_FALSE(gm.bIsFever());
    EXPECT_FALSE(gm.IsInvoking());
    EXPECT_FALSE(run.world.Shown("FeverEffect"));
    run.world.StartRunAndFlyIn();
    EXPECT_FALSE(gm.bIsFever());
    ASSERT_FALSE(run.world.ActiveItems().empty());
    EXPECT_EQ(1, run.world.ActiveItems()[0]->ShownItem());  // the regular pattern's power item
    run.world.Advance(240);
    EXPECT_EQ(2, gm.nGameStage());
}

// A crash during fever ends it at once: the fever music fades out, the stage music comes back,
// and a revived plane wears no fever shield.
TEST(Fever, CrashDuringFeverCleansUpMusicAndShield) {
    LiveRun run(ItemPattern(1));
    GamePlayManager& gm = run.world.gm();
    GamePlayStaging::nNowFever(gm) = 4;
    gm.FeverUp();
    run.world.Advance(40);  // the fever music is in
    SoundManager* sound = SoundManager::Instance();
    gm.GameOver();
    EXPECT_FALSE(gm.bIsFever());
    EXPECT_FALSE(gm.IsInvoking("FeverEnd"));
    EXPECT_TRUE(sound->BGM[SoundManager::eBGM_Fever].IsFading());
    EXPECT_FALSE(run.world.plane().objFeverShield->activeSelf());
    run.world.Advance(15);  // the gauge runs down in 0.2 s
    EXPECT_FLOAT_EQ(0.0f, run.world.FeverGaugeFill());
}

TEST(Fever, NoStageTrackIsRequestedDuringFever) {
    LiveRun run(ItemPattern(1));
    GamePlayManager& gm = run.world.gm();
    GamePlayStaging::nNowFever(gm) = 4;
    gm.FeverUp();
    const int32_t counter = gm.nStageBGMCounter();
    run.world.Advance(120);
    gm.PlayBGM();
    EXPECT_EQ(counter, gm.nStageBGMCounter());
}

// Fever patterns count against the stage's patterns: when they used up the stage, the first
// pattern after the fever leads to the next stage.
TEST(Fever, FeverPatternsCountAgainstTheStage) {
    LiveRun run(ItemPattern(1));
    GamePlayManager& gm = run.world.gm();
    ASSERT_EQ(1, gm.nStagePatternCounter());  // stage 1 has two; the fly-in placed the first
    GamePlayStaging::nNowFever(gm) = 4;
    gm.FeverUp();
    EXPECT_LE(gm.nStagePatternCounter(), 0);
    run.world.Advance(301);  // the fever ends
    ASSERT_FALSE(gm.bIsFever());
    EXPECT_FALSE(gm.IsInvoking("CreateStage"));
    run.world.Advance(50);  // 0.8 s later the next pattern comes
    EXPECT_TRUE(gm.IsInvoking("CreateStage"));
    EXPECT_EQ(1, gm.nGameStage());
}
