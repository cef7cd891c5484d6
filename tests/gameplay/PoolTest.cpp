// The pools: spread fill, hand-out order, double frees, clearing the field, bullet looks, and
// objects that come back early.
#include "gameplay/GameplayWorld.h"
#include "presentation/BGUIManager.h"

using namespace gameplay_test;

TEST(Pools, FillOneObjectPerFrameAndMakeMoreWhenEmpty) {
    GameplayWorld world;
    ObjectPool<PlayBlock>& pool = world.pools().poolPlayBlock;
    EXPECT_TRUE(pool.Filling());
    EXPECT_EQ(1u, pool.poolStack.size());  // the first clone at once
    world.Advance(10);
    EXPECT_EQ(11u, pool.poolStack.size());
    // Taking more than there are makes new ones, which the pool keeps, and the fill goes on longer.
    std::vector<PlayBlock*> taken;
    for (int i = 0; i < 15; ++i) taken.push_back(pool.Get());
    EXPECT_EQ(104, pool.maxAmount);
    for (PlayBlock* b : taken) b->gameObject().SetActive(true);
    for (PlayBlock* b : taken) pool.Free(b);
    // Each object made on the spot also makes the fill go one step longer: 104 + 4 in all.
    world.FillPools();
    EXPECT_EQ(108u, pool.poolStack.size());
    EXPECT_EQ("POOL_PlayBlock", pool.container->name());
}

TEST(Pools, LastFreedIsHandedOutFirstAndDoubleFreesCountOnce) {
    GameplayWorld world;
    world.FillPools();
    ObjectPool<Bullet>& pool = world.pools().poolBullet;
    const size_t free = pool.poolStack.size();
    Bullet* a = pool.Get();
    Bullet* b = pool.Get();
    a->gameObject().SetActive(true);
    b->gameObject().SetActive(true);
    pool.Free(a);
    pool.Free(b);
    pool.Free(b);
    EXPECT_EQ(free, pool.poolStack.size());
    EXPECT_EQ(b, pool.Get());
    EXPECT_EQ(a, pool.Get());
}

TEST(Pools, SnapshotsStayPutWhileTheirMembersAreFreed) {
    GameplayWorld world;
    world.FillPools();
    ObjectPool<Bullet>& pool = world.pools().poolBullet;
    for (int i = 0; i < 5; ++i) pool.Get()->gameObject().SetActive(true);
    auto snapshot = pool.ActivatedSnapshot();
    for (Bullet* b : snapshot) pool.Free(b);
    EXPECT_EQ(5u, snapshot.size());
    EXPECT_TRUE(pool.ActivatedList().empty());
}

TEST(Pools, ClearAllBlockReturnsEverythingWithoutScore) {
    GameplayWorld world;
    world.FillPools();
    world.StartRunAndFlyIn();
    GamePlayStaging::nMultiShotCount(world.gm()) = 2;
    world.Advance(150);  // blocks, items, bullets and bursts about
    ObjectPoolManager& pools = world.pools();
    const int64_t score = world.gm().nNowScore();
    // Make sure every kind is out at least once.
    world.gm().CreateStageBlock();
    pools.GetEffectFromPool(world.screen().PlayLayer(), ObjectPoolManager::EffectPoolType::Red)->Play();
    pools.GetSkillEffect(SkillEffect::Kind::Vertical, world.screen().PlayLayer())->Initialize(0);
    EXPECT_FALSE(pools.poolBullet.ActivatedList().empty());
    world.gm().ClearAllBlock();
    EXPECT_EQ(score, world.gm().nNowScore());
    EXPECT_TRUE(pools.poolPlayBlock.ActivatedList().empty());
    EXPECT_TRUE(pools.poolBombBlock.ActivatedList().empty());
    EXPECT_TRUE(pools.poolItemBlock.ActivatedList().empty());
    EXPECT_TRUE(pools.poolBullet.ActivatedList().empty());
    EXPECT_TRUE(pools.poolEffect_Red.ActivatedList().empty());
    EXPECT_TRUE(pools.poolVertical.ActivatedList().empty());
    EXPECT_EQ(static_cast<size_t>(pools.poolBullet.maxAmount), pools.poolBullet.poolStack.size());
    EXPECT_EQ(static_cast<size_t>(pools.poolPlayBlock.maxAmount), pools.poolPlayBlock.poolStack.size());
}

TEST(Pools, EffectTypesOutsideTheFourColoursAreAnError) {
    GameplayWorld world;
    EXPECT_THROW(world.pools().GetEffectFromPool(nullptr, ObjectPoolManager::EffectPoolType::Invalid), GameError);
}

// Bullets the pool has to make on the spot wear the selected look too.
TEST(Pools, EveryBulletWearsTheSelectedLookAndRestylesOverFrames) {
    SingletonState::appIsClosing() = false;
    WorldOptions o;
    GameplayWorld world(o);
    ObjectPool<Bullet>& pool = world.pools().poolBullet;
    EXPECT_EQ("bullet_10001", pool.poolStack.back()->uiBullet->spriteName);
    world.pools().ChangeBullet(10002);
    for (int i = 0; i < 5; ++i) EXPECT_EQ("bullet_10002", pool.Get()->uiBullet->spriteName) << i;
    world.FillPools();
    world.Advance(static_cast<int>(pool.poolStack.size()) + 2);
    for (Bullet* b : pool.poolStack) EXPECT_EQ("bullet_10002", b->uiBullet->spriteName);
}

// A bomb or item that goes back early and is placed again at once falls from its new start: the
// first placing's fall does not return it mid-fall.
TEST(Pools, AnObjectBackEarlyFallsAgainFromItsNewStart) {
    WorldOptions o;
    o.patterns["drop"] = PatternText(1, 1, kAllMaps, {{{1, 2, 1, 1}, {0, 4, 6, 1}}});
    GameplayWorld world(o);
    world.FillPools();
    world.StartRunAndFlyIn();
    world.QuietField();
    world.gm().CreateStageBlock();
    world.gm().CancelInvoke();  // no next pattern or stage
    ItemBlock* item = world.ActiveItems()[0];
    BombBlock* bomb = world.ActiveBombs()[0];
    const float seconds = (300.0f + world.H()) / 400.0f;
    world.Advance(static_cast<int>(seconds * 60 / 2));
    ASSERT_TRUE(item->IsLive());
    world.gm().ClearAllBlock();
    world.gm().CreateStageBlock();
    world.gm().CancelInvoke();
    ASSERT_EQ(1u, world.ActiveItems().size());
    ASSERT_EQ(item, world.ActiveItems()[0]);
    ASSERT_EQ(bomb, world.ActiveBombs()[0]);
    world.Advance(static_cast<int>(seconds * 60 * 0.75f));
    EXPECT_TRUE(item->IsLive());
    EXPECT_TRUE(bomb->IsLive());
    world.Advance(static_cast<int>(seconds * 60 * 0.25f) + 3);
    EXPECT_FALSE(item->IsLive());
    EXPECT_FALSE(bomb->IsLive());
}

// A retried run draws its patterns for map 101 and shows map 101 again.
TEST(Background, EveryRunStartsOnTheFirstMap) {
    GameplayWorld world;
    world.FillPools();
    world.StartRunAndFlyIn();
    BGUIManager::Instance()->SetGameBG(104);
    GamePlayStaging::nStageBG(world.gm()) = GamePlayStaging::nBeforeStageBG(world.gm()) = 104;
    world.gm().ClearAllBlock();
    world.gm().Home();
    world.StartRunAndFlyIn();
    EXPECT_EQ(101, world.gm().nStageBG());
    EXPECT_EQ(101, BGUIManager::Instance()->ShownMap());
    EXPECT_EQ("BG/bg_sea_01", BGUIManager::Instance()->stripA.picture);
}

TEST(Background, NewMapsEnterOnAlternateStripsAndWaitOutAFever) {
    GameplayWorld world;
    BGUIManager& bg = *BGUIManager::Instance();
    bg.Initialize();
    bg.SetGameBG(103);
    EXPECT_EQ(103, bg.nBGId);
    EXPECT_EQ("BG/bg_desert_01", bg.stripB.picture);
    EXPECT_TRUE(bg.stripB.bottomShown);
    EXPECT_EQ(1, bg.nNowBG);
    bg.Fever();
    bg.SetGameBG(105);
    EXPECT_EQ("BG/bg_fever_01", bg.stripA.picture);
    bg.FeverEnd();
    EXPECT_EQ("BG/bg_fire_01", bg.stripA.picture);
    EXPECT_EQ(105, bg.nBG2Id);
}
