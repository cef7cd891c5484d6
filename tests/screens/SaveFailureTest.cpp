// Saving that keeps failing, seen by the player: one notice over the screen, one line on standard
// error, the game playing on; the progress reaches the disk on its own once space is back.
#include "ScreenWorld.h"
#include "common/FaultyDisk.h"
#include "screens/NoticeUIManager.h"

using namespace screens_test;

TEST(SaveFailure, AFullDiskIsShownOnceAndTheProgressIsSavedWhenSpaceIsBack) {
    FaultyDisk disk;  // outlives the game, whose stores it carries
    ScreenWorld world;
    world.WaitForTitle();
    ASSERT_EQ(UIManager::eUIState_Title, world.State()) << "offline with the shipped address: no notice";
    world.data().SaveLocalData();
    const std::optional<UserData> before = StoredRecord(world.DataDir());
    ASSERT_TRUE(before);

    disk.full = true;
    testing::internal::CaptureStderr();
    world.data().AddCoin(25, true);
    world.Advance(2);
    NoticeUIManager* notice = NoticeUIManager::Instance();
    ASSERT_TRUE(notice->IsShown());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Fail_Save, notice->Message());
    ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    // Retries on later frames and another save fail too, and say nothing more.
    world.data().AddCoin(5, true);
    world.Advance(120);
    EXPECT_FALSE(notice->IsShown());
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_EQ(StoredRecord(world.DataDir())->CoinAmount, before->CoinAmount);
    EXPECT_TRUE(world.data().HasUnsavedProgress());

    disk.full = false;
    world.Advance(60);  // no save point needed: the frames' retry takes it
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(world.data().HasUnsavedProgress());
    EXPECT_EQ(StoredRecord(world.DataDir())->CoinAmount, before->CoinAmount + 30);
    size_t lines = 0;
    for (size_t at = stderrText.find("cannot save the progress"); at != std::string::npos;
         at = stderrText.find("cannot save the progress", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << stderrText;
    EXPECT_NE(stderrText.find("saved again"), std::string::npos) << stderrText;
    EXPECT_FALSE(platform::Application::isQuitting()) << "a failing disk does not end the game";
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}

// A failure during a run does not stop the run with a popup: the notice waits for the result.
TEST(SaveFailure, TheNoticeWaitsForTheEndOfARun) {
    FaultyDisk disk;
    ScreenWorld world;
    world.WaitForTitle();
    ASSERT_EQ(UIManager::eUIState_Title, world.State()) << "offline with the shipped address: no notice";
    PlayFromTitle(world);
    disk.full = true;
    testing::internal::CaptureStderr();
    world.data().AddCoin(1, false);  // a pick-up
    world.Advance(60);
    NoticeUIManager* notice = NoticeUIManager::Instance();
    EXPECT_EQ(UIManager::eUIState_Playing, world.State());
    EXPECT_FALSE(notice->IsShown());
    CrashPlane(world);
    ASSERT_TRUE(world.AdvanceUntil([&] { return notice->IsShown(); }, 60 * 12));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ConstStringEnum::UI_Notice_Fail_Save, notice->Message());
    EXPECT_EQ(UIManager::eUIState_Result, UIManager::Instance()->BeforeState());
    disk.full = false;
}
