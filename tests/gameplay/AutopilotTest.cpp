// The autopilot and whole runs: it plays through the touch input, a run ends in one result line,
// and the same seed gives the same runs.
#include "gameplay/Autopilot.h"
#include "gameplay/GameplayWorld.h"
#include "gameplay/RunResult.h"

using namespace gameplay_test;

namespace {
// Plays `runs` whole runs on the play screen with the autopilot steering (at most `maxFrames`
// frames) and returns their lines. Each run ends at its first crash: a continue offer is declined
// at once, and the result's retry starts the next run.
std::vector<std::string> BotSession(uint64_t seed, int runs, int maxFrames) {
    WorldOptions o;
    o.seed = seed;
    GameplayWorld world(o);
    Autopilot& bot = world.screen().gameObject().AddComponent<Autopilot>();
    bot.SetFingerSink([&world](bool held, platform::Vec2 viewport) {
        if (held) world.backend().HoldTouchViewport(viewport);
        else world.backend().ReleaseTouch();
    });
    world.FillPools();
    std::vector<std::string> lines;
    RunResult run;
    const auto start = [&] {
        run = RunResult{};
        run.run = static_cast<int32_t>(lines.size()) + 1;
        run.seed = seed;
    };
    start();
    world.StartRun();
    for (int i = 0; i < maxFrames && static_cast<int>(lines.size()) < runs; ++i) {
        world.Advance();
        run.frames += 1;
        if (world.ScreenState() == UIManager::eUIState_Continue) ContinueUIManager::Instance()->ClickNoThanks();
        if (world.ScreenState() != UIManager::eUIState_Result) continue;
        run.TakeCounters(world.gm());
        lines.push_back(run.ToJsonLine());
        if (static_cast<int>(lines.size()) == runs) break;
        start();
        ResultUIManager::Instance()->ClickRetryBtn();
    }
    return lines;
}
}  // namespace

TEST(Autopilot, ReadsLifeLabelsAsShown) {
    EXPECT_FLOAT_EQ(1234.0f, Autopilot::ParseLifeText("1,234"));
    EXPECT_FLOAT_EQ(12300.0f, Autopilot::ParseLifeText("12.3K"));
    EXPECT_FLOAT_EQ(1230000.0f, Autopilot::ParseLifeText("1.23M"));
    EXPECT_FLOAT_EQ(-1.0f, Autopilot::ParseLifeText(""));
}

TEST(Autopilot, PlaysWholeRunsAndReportsEachInOneLine) {
    const std::vector<std::string> lines = BotSession(3, 2, 60 * 60 * 20);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[0].find("{\"run\":1,\"seed\":3,\"stage\":"));
    EXPECT_EQ(0u, lines[1].find("{\"run\":2,\"seed\":3,\"stage\":"));
    for (const std::string& line : lines) std::cout << line << "\n";
}

TEST(Autopilot, SameSeedSameRuns) {
    const std::vector<std::string> first = BotSession(11, 2, 60 * 60 * 20);
    const std::vector<std::string> second = BotSession(11, 2, 60 * 60 * 20);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(first, second);
    const std::vector<std::string> other = BotSession(12, 2, 60 * 60 * 20);
    EXPECT_NE(first, other);
}
