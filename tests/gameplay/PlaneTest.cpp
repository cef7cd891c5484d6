// The plane: steering from the touch, volleys, shields and invincibility, crashes and what a
// crash leads to (extra life, continue offers, the end of the run).
#include "gameplay/GameplayWorld.h"
#include "gameplay/ObjectShake.h"
#include "platform/Collider.h"

using namespace gameplay_test;

namespace {
WorldOptions Plain(int32_t planeId = 1001) {
    WorldOptions o;
    o.planeId = planeId;
    o.patterns["row"] = PatternText(1, 1, kAllMaps, {{{0, 3, 1, 1}, {0, 5, 6, 1}}});
    return o;
}

struct LiveRun {
    explicit LiveRun(WorldOptions o) : world(std::move(o)) {
        world.FillPools();
        world.StartRunAndFlyIn();
    }
    // A numbered block standing at the plane's height in its column.
    PlayBlock* BlockAtPlane(float dy = 0) {
        world.gm().CreateStageBlock();
        PlayBlock* block = world.ActiveBlocks().back();
        block->gameObject().SetLocalPosition(platform::Vec2{world.plane().X(), world.plane().Y() + dy});
        return block;
    }
    // Frames until the explosion has handed over to the crash handling.
    void Explode() { world.Advance(62); }
    GameplayWorld world;
};
}  // namespace

TEST(PlaneSteering, FollowsTheFingerScaledAndClampedAtTheEdges) {
    LiveRun run(Plain());
    PlayPlane& plane = run.world.plane();
    run.world.backend().HoldTouchViewport({0.5f, 0.3f});
    run.world.Advance();  // down: only remembers the point
    EXPECT_FLOAT_EQ(0.0f, plane.X());
    run.world.backend().HoldTouchViewport({0.6f, 0.3f});
    run.world.Advance();
    EXPECT_NEAR(0.1f * 1024.0f / 0.65f, plane.X(), 0.01f);
    EXPECT_FLOAT_EQ(-400.0f, plane.Y());
    run.world.backend().HoldTouchViewport({0.99f, 0.3f});
    run.world.Advance();
    EXPECT_FLOAT_EQ(512.0f - 80.0f, plane.X());  // half the 160-wide plane stays inside
    run.world.backend().ReleaseTouch();
    run.world.Advance();
    EXPECT_FALSE(run.world.screen().IsGuideShown());
}

TEST(PlaneSteering, NothingMovesDuringTheFlyIn) {
    GameplayWorld world(Plain());
    world.FillPools();
    world.StartRun();
    world.backend().HoldTouchViewport({0.5f, 0.3f});
    world.Advance(2);
    world.backend().HoldTouchViewport({0.8f, 0.3f});
    world.Advance(2);
    EXPECT_FLOAT_EQ(0.0f, world.plane().X());
}

TEST(PlaneFiring, VolleysGrowWithShootingLinesAndFollowTheInterval) {
    struct Case {
        int32_t lines;
        std::vector<float> xs;
    };
    const Case cases[] = {{0, {0}}, {1, {-32, 32}}, {2, {-64, 64, 0}}};
    for (const Case& c : cases) {
        LiveRun run(Plain());
        run.world.QuietField();
        GamePlayStaging::nMultiShotCount(run.world.gm()) = c.lines;
        run.world.plane().MakeBullet();
        const auto& bullets = run.world.pools().poolBullet.ActivatedList();
        ASSERT_EQ(c.xs.size(), bullets.size());
        for (size_t i = 0; i < bullets.size(); ++i) {
            EXPECT_FLOAT_EQ(c.xs[i], bullets[i]->gameObject().localPosition().x);
            EXPECT_FLOAT_EQ(-400.0f + 165.0f, bullets[i]->gameObject().localPosition().y);
        }
        EXPECT_TRUE(run.world.plane().objShotEffect[static_cast<size_t>(c.lines)]->activeSelf());
    }
    // 0.275 s between volleys: the first at once, the next 17 frames later.
    LiveRun run(Plain());
    run.world.QuietField();
    run.world.plane().StartFiring();
    const auto& bullets = run.world.pools().poolBullet.ActivatedList();
    EXPECT_EQ(1u, bullets.size());
    run.world.Advance(16);
    EXPECT_EQ(1u, bullets.size());
    run.world.Advance(1);
    EXPECT_EQ(2u, bullets.size());
    // A speed item takes effect from the next volley.
    GamePlayStaging::fBulletSpeed(run.world.gm()) = 0.1f;
    run.world.Advance(17);
    EXPECT_EQ(3u, bullets.size());
    run.world.Advance(6);
    // The newest bullet has only just left the muzzle.
    EXPECT_LT(bullets.back()->gameObject().localPosition().y, -200.0f);
}

TEST(PlaneFiring, BulletsLeaveAboveTheTopEdge) {
    LiveRun run(Plain());
    run.world.QuietField();
    run.world.plane().MakeBullet();
    Bullet* bullet = run.world.pools().poolBullet.ActivatedList()[0];
    // From -235 to H/2 + 40 at H layout units a second.
    const float seconds = (run.world.H() / 2 + 40 + 235) / run.world.H();
    run.world.Advance(static_cast<int>(seconds * 60) - 1);
    EXPECT_TRUE(bullet->gameObject().activeSelf());
    run.world.Advance(2);
    EXPECT_FALSE(bullet->gameObject().activeSelf());
}

// Bullets flying into a block in the engine's own contacts take off its life and go back.
TEST(PlaneFiring, BulletsThatReachABlockDamageItThroughTheContacts) {
    LiveRun run(Plain());
    run.world.QuietField();
    run.world.gm().CreateStageBlock();
    PlayBlock* block = run.world.ActiveBlocks()[0];
    block->fLife = 100;
    block->gameObject().SetLocalPosition(platform::Vec2{0, 200});
    run.world.plane().StartFiring();
    run.world.Advance(60);
    EXPECT_LT(block->fLife, 100.0f);
    EXPECT_GT(run.world.gm().nNowScore(), 0);
    EXPECT_EQ(static_cast<int64_t>(100 - block->fLife), run.world.gm().nNowScore());
}

TEST(PlaneShield, ShieldTakesTheCrashAndLeavesHalfASecondUntouchable) {
    LiveRun run(Plain());
    GamePlayManager& gm = run.world.gm();
    run.world.QuietField();
    gm.ShieldUp(false);
    ASSERT_EQ(1, gm.nShieldCount());
    PlayBlock* block = run.BlockAtPlane();
    run.world.plane().CollisionCheck(block->gameObject());
    EXPECT_EQ(0, gm.nShieldCount());
    EXPECT_FALSE(run.world.plane().IsShieldShown());
    EXPECT_FALSE(run.world.plane().HitCircle->enabled());
    EXPECT_TRUE(gm.CameraShake()->bIsShake);
    EXPECT_FALSE(run.world.plane().IsExploding());
    run.world.Advance(29);
    EXPECT_FALSE(run.world.plane().HitCircle->enabled());
    run.world.Advance(2);
    EXPECT_TRUE(run.world.plane().HitCircle->enabled());
}

TEST(PlaneShield, ABlockAlreadyBelowTheNoseDoesNoHarm) {
    LiveRun run(Plain());
    run.world.QuietField();
    PlayBlock* block = run.BlockAtPlane(-40);
    run.world.plane().CollisionCheck(block->gameObject());
    EXPECT_FALSE(run.world.plane().IsExploding());
    block->gameObject().SetLocalPosition(platform::Vec2{0, run.world.plane().Y() - 39});
    run.world.plane().CollisionCheck(block->gameObject());
    EXPECT_TRUE(run.world.plane().IsExploding());
}

TEST(PlaneShield, RechargingPlaneGetsAShieldAfterItsCoolTime) {
    LiveRun run(Plain(1002));  // shield cool time 4 s
    run.world.QuietField();
    GamePlayManager& gm = run.world.gm();
    const int32_t items = gm.nGetItemCounter();
    run.world.Advance(4 * 60 - 2);
    EXPECT_EQ(0, gm.nShieldCount());
    run.world.Advance(3);
    EXPECT_EQ(1, gm.nShieldCount());
    EXPECT_EQ(items, gm.nGetItemCounter());  // not a collected item
}

// Without boosters: two continue offers, then the result; the counter is what decides.
TEST(PlaneCrash, ContinueOffersThenTheResult) {
    LiveRun run(Plain());
    GamePlayManager& gm = run.world.gm();
    PlayBlock* block = run.BlockAtPlane();
    run.world.plane().CollisionCheck(block->gameObject());
    EXPECT_TRUE(run.world.plane().IsExploding());
    EXPECT_FALSE(run.world.plane().bIsShot);
    run.Explode();
    EXPECT_FALSE(gm.bIsPlaying());
    EXPECT_EQ(1, run.world.ContinueOffers());
    EXPECT_EQ(1, gm.nContinueCounter());
    EXPECT_EQ(UIManager::eUIState_Continue, run.world.ScreenState());
    EXPECT_FALSE(run.world.screen().RunOnScreen());
    gm.GameOver();
    EXPECT_EQ(2, run.world.ContinueOffers());
    EXPECT_EQ(0, gm.nContinueCounter());
    gm.GameOver();
    EXPECT_EQ(2, run.world.ContinueOffers());
    EXPECT_EQ(1, run.world.ResultsOpened());
    EXPECT_EQ(UIManager::eUIState_Result, run.world.ScreenState());
    EXPECT_FALSE(gm.extraContinueUsed());
}

TEST(PlaneCrash, BoosterContinueComesAfterTheOrdinaryOnesOnce) {
    WorldOptions o = Plain();
    o.boosterLevels[3] = 1;  // extra continue, chance 1 in the fixture table
    LiveRun run(o);
    GamePlayManager& gm = run.world.gm();
    gm.GameOver();
    gm.GameOver();
    platform::GameObject* offerBooster = ContinueUIManager::Instance()->Root()->FindChild("Popup/BoosterArea");
    EXPECT_FALSE(offerBooster->activeSelf());
    gm.GameOver();
    EXPECT_EQ(3, run.world.ContinueOffers());
    EXPECT_TRUE(offerBooster->activeSelf()) << "the offer names the booster";
    gm.GameOver();
    EXPECT_EQ(1, run.world.ResultsOpened());
}

// With the extra-life booster a crash revives at once, once per run; the plane flies back, is
// invincible for 3 s, and the stage goes on.
TEST(PlaneCrash, ExtraLifeRevivesOnceThenTheInvincibilityRunsOut) {
    WorldOptions o = Plain();
    o.boosterLevels[2] = 1;  // extra life, chance 1 in the fixture table
    LiveRun run(o);
    GamePlayManager& gm = run.world.gm();
    const int32_t stage = gm.nGameStage();
    PlayBlock* block = run.BlockAtPlane();
    run.world.plane().CollisionCheck(block->gameObject());
    run.Explode();
    const int64_t score = gm.nNowScore();
    EXPECT_TRUE(gm.extraLifeUsed());
    EXPECT_TRUE(gm.bIsPlaying());
    EXPECT_TRUE(gm.bIsReviving());
    EXPECT_TRUE(run.world.Shown("BoosterArea")) << "the booster's notice";
    EXPECT_EQ(0, run.world.ContinueOffers());
    EXPECT_EQ(2, gm.nContinueCounter());
    EXPECT_TRUE(run.world.ActiveBlocks().empty());
    EXPECT_EQ(UIManager::eUIState_Playing, run.world.ScreenState());
    EXPECT_EQ(UIManager::eUIState_Continue, UIManager::Instance()->BeforeState());

    run.world.Advance(121);  // the 2 s fly-back
    EXPECT_FALSE(gm.bIsReviving());
    EXPECT_TRUE(run.world.plane().isInvincible);
    EXPECT_TRUE(run.world.plane().bIsShot);
    EXPECT_EQ(stage, gm.nGameStage());
    EXPECT_EQ(score, gm.nNowScore());
    PlayBlock* second = run.BlockAtPlane();
    run.world.plane().CollisionCheck(second->gameObject());
    EXPECT_FALSE(run.world.plane().IsExploding());
    run.world.Advance(181);
    EXPECT_FALSE(run.world.plane().isInvincible);
    run.world.plane().CollisionCheck(second->gameObject());
    EXPECT_TRUE(run.world.plane().IsExploding());
    run.Explode();
    // The second crash finds the booster spent: a continue offer.
    EXPECT_EQ(1, run.world.ContinueOffers());
}

// A chance booster at level 0 never fires, whatever the draw.
TEST(PlaneCrash, BoostersAtLevelZeroNeverFire) {
    EXPECT_FALSE(BoosterManager::DiceFires(0.0f, 0.0f));
    EXPECT_TRUE(BoosterManager::DiceFires(0.9999f, 1.0f));
}

TEST(PlaneCrash, BombBlastCrashesThePlaneWhateverItsHeight) {
    LiveRun run(Plain());
    run.world.QuietField();
    run.world.gm().CreateStageBlock();
    BombBlock* bomb = run.world.ActiveBombs()[0];
    platform::GameObject* blast = bomb->gameObject().FindChild("BombMain/BombEffect");
    ASSERT_NE(nullptr, blast);
    run.world.plane().CollisionCheck(*blast);
    EXPECT_TRUE(run.world.plane().IsExploding());
}

TEST(PlaneCrash, WhiteFlashFadesAfterTheCrash) {
    LiveRun run(Plain());
    GamePlayManager& gm = run.world.gm();
    gm.GameOver();
    EXPECT_TRUE(gm.bIsWhiteFade());
    run.world.Advance(29);
    EXPECT_TRUE(gm.bIsWhiteFade());
    run.world.Advance(2);
    EXPECT_FALSE(gm.bIsWhiteFade());
}

// Through the engine's own contacts: a block within the magnet's reach but outside the hit circle
// does nothing (the magnet meets items only); one that reaches the hit circle crashes the plane.
TEST(PlaneCrash, OnlyTheHitCircleMeetsBlocks) {
    LiveRun run(Plain(1002));  // magnet radius 2 plane widths
    run.world.QuietField();
    run.world.Advance();
    PlayBlock* block = run.BlockAtPlane(150);
    run.world.gm().CancelInvoke();
    run.world.Advance(2);
    EXPECT_FALSE(run.world.plane().IsExploding());
    block->gameObject().SetLocalPosition(platform::Vec2{run.world.plane().X(), run.world.plane().Y() + 100});
    run.world.Advance(2);
    EXPECT_TRUE(run.world.plane().IsExploding());
}
