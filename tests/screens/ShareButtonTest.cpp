// The result's share button: the picture lands in the pictures folder and a notice says where; a folder
// that cannot be written gives the failure notice, and the game goes on from the result either way.
#include <algorithm>
#include <fstream>

#include "ScreenWorld.h"
#include "platform/Clipboard.h"
#include "screens/ContinueUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenUtil.h"

using namespace screens_test;
namespace fs = std::filesystem;

namespace {
// Gets to the result by playing: start a run, crash, then decline the offer to continue. As with
// other helpers that use ASSERT, the caller has to check for a fatal failure.
void ToResult(ScreenWorld& world) {
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();  // the offline notice
    PlayFromTitle(world);
    CrashPlane(world);
    // The refusing button appears some time after the offer opens, so it is waited for, up to 240
    // frames, before it is pressed.
    ASSERT_TRUE(world.AdvanceUntil([] { return ContinueUIManager::Instance()->IsNoThanksShown(); }, 60 * 4));
    ASSERT_TRUE(world.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
}

std::string NoticeMessage() {
    const platform::Label* label = screens::LabelAt(NoticeUIManager::Instance()->Root(), "Popup/Message");
    // A missing label gives an empty text, so the searches in the tests fail as expectations
    // instead of reading through a null pointer.
    return label ? label->text : std::string();
}
}  // namespace

TEST(ShareButton, SavesThePictureAndSaysWhere) {
    ScreenWorld world;
    ToResult(world);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(world.Press("ResultUIManager/Result/ShareButton"));
    ASSERT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Share_Saved, NoticeUIManager::Instance()->Message());
    const fs::path folder = world.DataDir() / "Pictures" / "Sky Volley";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    // Must be an ASSERT, since files[0] is read next. It also shows that one press writes one
    // picture and leaves no other file beside it.
    ASSERT_EQ(1u, files.size());
    EXPECT_NE(std::string::npos, NoticeMessage().find(files[0].string())) << NoticeMessage();
    // Sharing also puts a text on the clipboard, and the run's score must appear in it.
    EXPECT_NE(std::string::npos, platform::GetClipboard().Text().find(std::to_string(world.gm().nNowScore())));
    const std::vector<std::string> events = world.AnalyticsEvents();
    EXPECT_EQ(1, std::count(events.begin(), events.end(), "Select_Share"));

    ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    EXPECT_EQ(UIManager::eUIState_Result, world.State());
    EXPECT_TRUE(world.Errors().empty()) << world.DumpLog();
}

TEST(ShareButton, AnUnwritableFolderGivesTheNoticeAndTheGameGoesOn) {
    ScreenWorld world;
    // Where the pictures folder should be, a file: nothing can be made under it, for root too.
    std::ofstream(world.DataDir() / "Pictures") << "not a folder";
    ToResult(world);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(world.Press("ResultUIManager/Result/ShareButton"));
    ASSERT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Share_Failed, NoticeUIManager::Instance()->Message());
    // The failure notice names the folder that was tried, even though it could not be created.
    EXPECT_NE(std::string::npos, NoticeMessage().find((world.DataDir() / "Pictures" / "Sky Volley").string()));
    EXPECT_TRUE(world.Errors().empty()) << "a failed share is no error that ends the game:\n" << world.DumpLog();
    ASSERT_TRUE(world.Press("NoticeUIManager/Notice/Popup/OKButton"));
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
    EXPECT_FALSE(platform::Application::isQuitting());
    // Retry must lead to a new run within 300 frames, which shows that the failed share left
    // nothing blocking the result screen.
    ASSERT_TRUE(world.Press("ResultUIManager/Result/RetryButton"));
    EXPECT_TRUE(world.AdvanceUntil([] { return UIManager::Instance()->NowState() == UIManager::eUIState_Playing; }, 60 * 5));
}
