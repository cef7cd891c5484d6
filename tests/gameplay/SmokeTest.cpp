/*
 * Flies into a run on filled pools and checks that stage 1 has blocks.
 */
#include "gameplay/GameplayWorld.h"

using gameplay_test::GameplayWorld;

TEST(RunSmoke, BootsFillsAndFlies) {
    GameplayWorld world;
    world.FillPools();
    world.StartRunAndFlyIn();
    EXPECT_EQ(1, world.gm().nGameStage());
    EXPECT_FALSE(world.ActiveBlocks().empty());
}
