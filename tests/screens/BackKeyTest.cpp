// The back key on each screen, and the popups' return states: quit popup on the title, pause and
// resume in a run, home from the pause popup (which leaves nothing of the run behind), the quit
// popup over the continue offer, home from the result, back from the boosters, closing a notice.
#include "ScreenWorld.h"
#include "data/records/BoosterSpec.h"
#include "presentation/BGUIManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/ContinueUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

// Goes Title, Quit, Notice, Quit, Title, one back key press closing one popup at a time. Time
// scale and dimming go with the quit popup: 0 and dimmed while it is up, 1 and clear once the
// title is back.
TEST(BackKey, TitleQuitPopupStopsTimeAndClosesBack) {
    ScreenWorld world;
    ToTitle(world);
    world.BackKey();
    // A fatal check, because the presses that follow would act on another screen if the popup had
    // not opened.
    ASSERT_EQ(UIManager::eUIState_Quit, world.State());
    EXPECT_EQ(UIManager::eUIState_Title, UIManager::Instance()->BeforeState());
    EXPECT_TRUE(QuitUIManager::Instance()->IsShown());
    EXPECT_EQ(0.0f, platform::Time::timeScale());
    EXPECT_TRUE(PlayUIManager::Instance()->IsBlackShown());
    // Press returns false when the touch does not reach the button, so false is the wanted answer
    // here.
    EXPECT_FALSE(world.Press("TitleUIManager/Title/PlayButton")) << "the dimming layer keeps the title's buttons";

    // A notice raised over the quit popup returns to it, and the quit popup to the title.
    NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_NoAds, 1, ConstStringEnum::UI_Notice_Title);
    ASSERT_EQ(UIManager::eUIState_Notice, world.State());
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Quit, world.State());
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    // The state before is the quit popup and not the notice: closing the notice had already made
    // Quit the current state again.
    EXPECT_EQ(UIManager::eUIState_Quit, UIManager::Instance()->BeforeState());
    EXPECT_EQ(1.0f, platform::Time::timeScale());
    EXPECT_FALSE(QuitUIManager::Instance()->IsShown());
    EXPECT_FALSE(PlayUIManager::Instance()->IsBlackShown());
    // The back key over the quit popup means staying, so the application must not have begun to
    // quit.
    EXPECT_FALSE(platform::Application::isQuitting());
}

// Pauses twice. The first pause is undone with the back key and the run goes on; the second, taken
// during fever, ends through the home button, where the cleanup has the most to undo.
TEST(BackKey, PauseResumeAndHomeLeaveNothingOfTheRunBehind) {
    ScreenWorld world;
    ToTitle(world);
    PlayFromTitle(world);
    PlayUIManager* play = PlayUIManager::Instance();
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Pause, world.State());
    EXPECT_TRUE(play->IsPauseShown());
    EXPECT_EQ(0.0f, platform::Time::timeScale());
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Playing, world.State());
    EXPECT_EQ(UIManager::eUIState_Pause, UIManager::Instance()->BeforeState());
    EXPECT_FALSE(play->IsPauseShown());
    // Compared with the run's own time scale and not with 1, so the check holds at whatever speed
    // the run is going.
    EXPECT_EQ(world.gm().fTimeScale(), platform::Time::timeScale());

    // Home during fever: no fever left on, the title's music, the run's coins saved.
    while (!world.gm().bIsFever()) world.gm().FeverUp();
    // The loop above changed the game manager; a frame runs before the background is asked whether
    // it has followed.
    world.Advance();
    ASSERT_TRUE(BGUIManager::Instance()->IsFever());
    // Fever has its own music: the stage music, faded out, is not started again under it.
    world.Advance(120);
    // Fever must have lasted through the 120 frames, or the two music checks below would prove
    // nothing about it.
    ASSERT_TRUE(world.gm().bIsFever());
    EXPECT_TRUE(SoundManager::Instance()->bIsBGMPlaying(SoundManager::eBGM_Fever));
    EXPECT_FALSE(SoundManager::Instance()->bIsBGMPlaying(SoundManager::eBGM_Stage));
    world.BackKey();
    ASSERT_TRUE(world.Press("PlayUIManager/Play/Pause/Board/HomeButton"));
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_EQ(UIManager::eUIState_Pause, UIManager::Instance()->BeforeState());
    EXPECT_TRUE(TitleUIManager::Instance()->IsShown());
    EXPECT_FALSE(play->IsShown());
    EXPECT_FALSE(world.gm().bIsPlaying());
    EXPECT_FALSE(world.gm().bIsFever());
    EXPECT_FALSE(BGUIManager::Instance()->IsFever());
    // Neither effect flag may stay set, since the same PlayUIManager also serves the next run.
    EXPECT_FALSE(play->bIsStartEffect || play->bIsReviveEffect);
    EXPECT_FALSE(play->CurrentPlane()->bIsShot);
    // The active blocks must have gone back to the pool; any left over would still be there on the
    // title.
    EXPECT_EQ(0u, ObjectPoolManager::Instance()->ActivatedPlayBlocks().size());
    // The music is asked for after 30 frames, which leaves time for the change from one track to
    // the other.
    world.Advance(30);
    EXPECT_TRUE(SoundManager::Instance()->bIsBGMPlaying(SoundManager::eBGM_Title));
    EXPECT_FALSE(SoundManager::Instance()->bIsBGMPlaying(SoundManager::eBGM_Stage));
    // The balance in memory is compared with the stored record although nothing has quit yet, so
    // going home has to save by itself.
    EXPECT_EQ(world.Coins(), StoredRecord(world.DataDir())->CoinAmount);
    EXPECT_EQ(0, world.data().nAdvPlayCount) << "leaving a run is not a finished run";
}

// Takes a run from the crash to the offer, over to the quit popup and back, then declines and goes
// home. The offer has to survive the detour with its countdown and dimming unchanged.
TEST(BackKey, ContinueOfferOpensTheQuitPopupAndComesBackAsItWas) {
    ScreenWorld world;
    ToTitle(world);
    int shopOpened = 0;
    // Replaces the shop's opening with a counter, so the test can tell whether the shop was asked
    // for without leaving the screen it is on.
    CoinUIManager::Instance()->openShopCoinPage = [&shopOpened] { ++shopOpened; };
    PlayFromTitle(world);
    CrashPlane(world);
    ASSERT_EQ(UIManager::eUIState_Continue, world.State());
    // The coin counter would open the shop over the offer, whose answer would be lost.
    ASSERT_TRUE(world.Press("UIManager/Coin"));
    // The press above reached the button and still opened nothing: the state decides here, not the
    // button.
    EXPECT_EQ(0, shopOpened);
    EXPECT_EQ(UIManager::eUIState_Continue, world.State());

    ContinueUIManager* offer = ContinueUIManager::Instance();
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Quit, world.State());
    EXPECT_TRUE(offer->IsShown()) << "the back key does not decline";
    // Kept for two comparisons: equal after 120 frames under the popup, and smaller once the offer
    // is in front again.
    const float left = offer->fContinueTime;
    world.Advance(120);
    EXPECT_FLOAT_EQ(left, offer->fContinueTime) << "the countdown stands still under the popup";
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Continue, world.State());
    EXPECT_TRUE(PlayUIManager::Instance()->IsBlackShown()) << "the offer keeps its dimming";
    // The quit popup and the offer use the same dimming layer, so closing the popup must neither
    // hide it nor leave it at another strength.
    EXPECT_FLOAT_EQ(0.75f, PlayUIManager::Instance()->BlackAlpha());
    world.Advance(10);
    // Ten frames are enough to show that the countdown runs again after the popup.
    EXPECT_LT(offer->fContinueTime, left);

    // Declined: the result, whose back key goes home.
    ASSERT_TRUE(world.AdvanceUntil([&] { return offer->IsNoThanksShown(); }, 300));
    ASSERT_TRUE(world.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_EQ(UIManager::eUIState_Result, UIManager::Instance()->BeforeState());
    EXPECT_FALSE(ResultUIManager::Instance()->IsShown());
    EXPECT_FALSE(PlayUIManager::Instance()->IsBlackShown());
    // The same button that did nothing over the offer now works, which takes the count from 0 to
    // 1.
    ASSERT_TRUE(world.Press("UIManager/Coin"));
    EXPECT_EQ(1, shopOpened) << "on the title the coin counter opens the shop";
    const std::vector<std::string> events = world.AnalyticsEvents();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "Select_Title"));
}

// Presses the same upgrade button twice, first without coins and then with enough, and follows the
// second press into the label, both stored values and the analytics event.
TEST(Booster, TooFewCoinsSaysSoAndAnUpgradeCostsItsPrice) {
    ScreenWorld world;
    ToTitle(world);
    ASSERT_EQ(0, world.Coins());
    ASSERT_TRUE(world.Press("TitleUIManager/Title/BoosterButton"));
    ASSERT_EQ(UIManager::eUIState_Booster, world.State());
    // A reference, so the level and lock read further down are the values after the purchase.
    // Item(0) belongs to the object named Item1.
    BoosterItem& item = BoosterUIManager::Instance()->Item(0);
    ASSERT_NE(nullptr, item.spec);
    EXPECT_TRUE(item.isLocked);
    const int32_t cost = item.costValue;
    // With a cost of 0 the empty purse would be enough and the refusal below would not be tested.
    ASSERT_GT(cost, 0);
    const char* upgrade = "BoosterUIManager/Booster/Items/Item1/UpgradeButton";
    ASSERT_TRUE(world.Press(upgrade));
    ASSERT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Fail_NoCoin, NoticeUIManager::Instance()->Message());
    EXPECT_EQ(0, item.level);
    world.BackKey();
    ASSERT_EQ(UIManager::eUIState_Booster, world.State());

    // Five more than the price: the 5 left at the end show that exactly the cost was taken and the
    // purse was not simply emptied.
    world.data().AddCoin(cost + 5, false);
    ASSERT_TRUE(world.Press(upgrade));
    EXPECT_EQ(UIManager::eUIState_Booster, world.State());
    EXPECT_EQ(1, item.level);
    EXPECT_FALSE(item.isLocked);
    EXPECT_EQ(5, world.Coins());
    EXPECT_EQ("LV 1", BoosterUIManager::Instance()->Root()->FindChild("Items/Item1/Level")->GetComponent<platform::Label>()->text);
    // value_or(-1) turns a value that was never stored into a failed comparison.
    EXPECT_EQ(1, StoredNumber(world.DataDir() / "progress.db", "BoosterUpgrade").value_or(-1));
    // The record keeps the level under the booster's effect type, while the event below is named
    // after its UniqueID.
    EXPECT_EQ(1, StoredRecord(world.DataDir())->BoosterStatus.at(static_cast<int32_t>(item.spec->EffectType)));
    const std::vector<std::string> events = world.AnalyticsEvents();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), Format("Level_Booster_{0}_001", item.spec->UniqueID)));

    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_EQ(UIManager::eUIState_Booster, UIManager::Instance()->BeforeState());
    EXPECT_FALSE(BoosterUIManager::Instance()->IsShown());
    // The message after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}
