// The opening's pace on the shipped data: a player who never steers is in danger from the first
// stage on, not after a minute of blocks that the plane's own fire clears out of its lane.
#include "ScreenWorld.h"

using namespace screens_test;

TEST(Pace, APlaneThatIsNeverMovedCrashesWithinTwentySeconds) {
    // Every seed draws other patterns of the first map; each of them has to put the plane in danger.
    for (const uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        Launch launch;
        launch.seed = seed;
        ScreenWorld world(launch);
        world.WaitForTitle();
        if (world.State() == UIManager::eUIState_Notice) world.BackKey();
        ASSERT_TRUE(world.Press("TitleUIManager/Title/PlayButton")) << seed;
        int frames = 0;
        const bool crashed = world.AdvanceUntil(
            [&frames] {
                ++frames;
                const PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
                return plane && plane->IsExploding();
            },
            60 * 20);
        EXPECT_TRUE(crashed) << "seed " << seed << ": the still plane was never hit in the first 20 s";
        if (crashed) {
            EXPECT_GT(frames, 60 * 3) << "seed " << seed << ": a crash before the fly-in ended";
        }
    }
}
