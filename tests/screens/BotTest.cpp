// The bot through the screens: whole runs from the title, the revive ad on a run's first crash,
// a booster bought when the coins allow it, and the quit through the quit popup with a save.
#include "ScreenWorld.h"
#include "screens/BotSession.h"
#include "screens/DialogUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

TEST(BotSession, PlaysRunsBuysABoosterAndQuitsThroughThePopup) {
    ScreenWorld world;
    world.WaitForTitle();
    world.data().AddCoin(150, false);  // enough for the cheapest first level after the first run
    std::vector<std::string> lines;
    bool done = false;
    BotSession::Start(2, 3, [&lines](const std::string& line) { lines.push_back(line); }, [&done] { done = true; });
    // A run can last very long once the bot is good at a stage; past ten minutes the test puts a
    // block against the plane so the session ends in a bounded time.
    int64_t runFrames = 0;
    for (int i = 0; i < 60 * 60 * 90 && !platform::Application::isQuitting(); ++i) {
        world.Advance();
        if (platform::Application::isQuitting()) break;
        runFrames = world.State() == UIManager::eUIState_Playing ? runFrames + 1 : 0;
        PlayPlane* plane = PlayUIManager::Instance()->CurrentPlane();
        if (runFrames > 60 * 60 * 10 && !plane->isInvincible && !plane->IsExploding() && world.gm().nShieldCount() == 0) {
            for (PlayBlock* block : ObjectPoolManager::Instance()->ActivatedPlayBlocks()) {
                block->gameObject().SetLocalPosition(platform::Vec2{plane->X(), plane->Y()});
                plane->CollisionCheck(block->gameObject());
                break;
            }
        }
    }
    ASSERT_TRUE(platform::Application::isQuitting()) << "runs played " << BotSession::Existing()->RunsPlayed() << " state " << UIManager::StateName(world.State()) << " stage " << world.gm().nGameStage() << " playing " << world.gm().bIsPlaying() << " flying " << PlayUIManager::Instance()->IsPlaneFlying() << " planeActive " << PlayUIManager::Instance()->CurrentPlane()->gameObject().activeInHierarchy() << " score " << world.gm().nNowScore();
    EXPECT_TRUE(done);
    ASSERT_EQ(2u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(0u, lines[i].find("{\"run\":" + std::to_string(i + 1) + ",\"seed\":3,\"stage\":")) << lines[i];
    EXPECT_GE(BotSession::Existing()->BoostersBought(), 1);
    EXPECT_TRUE(world.Logged("[QuitUIManager] ClickQuit"));
    EXPECT_EQ(2, StoredNumber(world.DataDir() / "progress.db", "AdvPlayCount").value_or(-1));
    EXPECT_GE(StoredNumber(world.DataDir() / "progress.db", "BoosterUpgrade").value_or(0), 1);
    const std::vector<std::string> events = world.AnalyticsEvents();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "Play_Continue_Revive"));
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
    for (const std::string& line : lines) std::cout << line << "\n";
}

// The bot's watch: what stands in its way is taken away by the screen's own way out, and what cannot
// be taken away ends the session with an error instead of a hang.
TEST(BotSession, TakesTheWayOutOfWhatStandsStillAndGivesUpWithAnError) {
    struct Case {
        const char* name;
        std::function<void()> block;  // done on the title before the bot starts
        bool finishes;
        const char* logged;
    };
    const Case cases[] = {
        // A dialog the bot has no answer for: closed by its cancel button.
        {"dialog over the title",
         [] { DialogUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Offline, {}, {}); }, true,
         "bot WaitTitle, screen Dialog, in front dialog"},
        // The quit popup, which the bot opens only to quit: closed by its close button.
        {"quit popup over the title", [] { QuitUIManager::Instance()->Initialize(); }, true,
         "bot WaitTitle, screen Quit, in front quit popup"},
        // The play button never takes a touch: nothing helps, the session ends with the reason.
        {"play button dead",
         [] {
             platform::GameObject* play = TitleUIManager::Instance()->Root()->FindChild("PlayButton");
             play->GetComponent<platform::Button>()->interactable = false;
         },
         false, "bot WaitTitle, screen Title, in front none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenWorld world;
        world.WaitForTitle();
        c.block();
        std::vector<std::string> lines;
        BotSession::Start(1, 3, [&lines](const std::string& line) { lines.push_back(line); });
        const int64_t bound = (BotSession::kMaxAttempts + 1) * (BotSession::kScreenLimitFrames + 1) + 60 * 60 * 30;
        for (int64_t i = 0; i < bound && !platform::Application::isQuitting(); ++i) world.Advance();
        ASSERT_TRUE(platform::Application::isQuitting()) << world.DumpLog();
        EXPECT_TRUE(world.Logged(std::string("nothing moved for ") + std::to_string(BotSession::kScreenLimitFrames) +
                                 " frames: " + c.logged))
            << world.DumpLog();
        if (c.finishes) {
            EXPECT_EQ(0, platform::Application::exitCode());
            EXPECT_EQ(1u, lines.size());
            EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
        } else {
            EXPECT_EQ(1, platform::Application::exitCode());
            EXPECT_TRUE(lines.empty());
            ASSERT_EQ(1u, world.Errors().size());
            EXPECT_NE(std::string::npos, world.Errors()[0].find("[BotSession] stuck after 5 ways out")) << world.Errors()[0];
        }
    }
}
