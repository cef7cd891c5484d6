// Several contacts in one frame: what the first one does (a shield used up, a bullet sent back to its pool)
// holds for the rest of that frame.
#include "gameplay/GameplayWorld.h"
#include "platform/Collider.h"

using namespace gameplay_test;

namespace {
struct TwoBlocks {
    TwoBlocks() : world(Options()) {
        world.FillPools();
        world.StartRunAndFlyIn();
        world.QuietField();
        world.gm().CreateStageBlock();
        const auto blocks = world.ActiveBlocks();
        left = blocks.at(0);
        right = blocks.at(1);
        left->fLife = right->fLife = 10;
    }
    static WorldOptions Options() {
        WorldOptions o;
        o.patterns["pair"] = PatternText(1, 1, kAllMaps, {{{0, 2, 1, 1}, {0, 4, 1, 1}}});
        return o;
    }
    // The two blocks side by side around x = 0 at height y, their boxes overlapping by 20 units in the
    // middle: anything small at (0, y) touches both.
    void PlaceAround(float y) {
        left->gameObject().SetLocalPosition(platform::Vec2{-85, y});
        right->gameObject().SetLocalPosition(platform::Vec2{85, y});
    }
    bool BothTouch(platform::Vec2 point) const {
        const platform::Vec2 world0 = left->gameObject().parent()->TransformPoint(point);
        return left->GetComponent<platform::Collider>()->ContainsPoint(world0) &&
               right->GetComponent<platform::Collider>()->ContainsPoint(world0);
    }
    GameplayWorld world;
    PlayBlock* left = nullptr;
    PlayBlock* right = nullptr;
};
}  // namespace

TEST(ContactsInOneFrame, AShieldedPlaneTouchingTwoBlocksAtOnceLosesTheShieldAndLives) {
    TwoBlocks f;
    GamePlayManager& gm = f.world.gm();
    PlayPlane& plane = f.world.plane();
    gm.ShieldUp(false);
    ASSERT_EQ(1, gm.nShieldCount());
    ASSERT_FLOAT_EQ(0.0f, plane.X());
    f.PlaceAround(plane.Y());
    ASSERT_TRUE(f.BothTouch(platform::Vec2{0, plane.Y()}));
    f.world.Advance();
    EXPECT_EQ(0, gm.nShieldCount());
    EXPECT_FALSE(plane.IsExploding());
    EXPECT_FALSE(plane.HitCircle->enabled());
}

TEST(ContactsInOneFrame, OneBulletBetweenTwoBlocksDamagesOnlyOne) {
    TwoBlocks f;
    f.PlaceAround(200);
    platform::GameObject& bullet = f.world.Bullet();
    bullet.SetLocalPosition(platform::Vec2{0, 200});
    ASSERT_TRUE(f.BothTouch(platform::Vec2{0, 200}));
    const int64_t scoreBefore = f.world.gm().nNowScore();
    f.world.Advance();
    const float lost = (10 - f.left->fLife) + (10 - f.right->fLife);
    EXPECT_TRUE(f.left->fLife == 10 || f.right->fLife == 10) << "left " << f.left->fLife << ", right " << f.right->fLife;
    EXPECT_FLOAT_EQ(static_cast<float>(f.world.gm().nPlaneBulletPower()) + f.world.gm().fPowerUp(), lost);
    EXPECT_EQ(static_cast<int64_t>(lost), f.world.gm().nNowScore() - scoreBefore);
    EXPECT_FALSE(bullet.activeSelf());
}
