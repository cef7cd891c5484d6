/*
 * Checks the running coin display and the two-button dialog. The counter moves the shown amount
 * towards the target a step per update, and the step depends on how far is left, so it lands
 * exactly on the target. The dialog runs one chosen action and closes.
 */
#include "PlayerFixture.h"
#include "screens/CoinUIManager.h"
#include "screens/DialogUIManager.h"

TEST(CoinCounter, StepsShrinkAsTheShownAmountNearsTheTarget) {
    // Comparisons are strict: a difference of exactly 1,000 moves by 100.
    const std::pair<int64_t, int64_t> steps[] = {{1, 1},       {5, 1},         {6, 5},          {10, 5},
                                                 {11, 10},     {100, 10},      {101, 100},      {1000, 100},
                                                 {1001, 1000}, {10001, 10000}, {100001, 100000}, {1000001, 1000000},
                                                 {-1001, 1000}};
    // The step is a size without a sign, so -1001 gives 1000 just as 1001 does. It is never larger
    // than the distance left, which prevents overshooting.
    for (const auto& [difference, step] : steps) EXPECT_EQ(CoinUIManager::StepFor(difference), step) << difference;

    CoinUIManager counter;
    counter.Initialize();
    counter.SetUserCoin(1234);
    int frames = 0;
    int64_t previous = counter.lastUpdatedCoinAmount;
    // A gap of 1234 closes by 1000, then 100 twice, 10 three times and 1 four times. The frame
    // limit ends the loop if the amount ever stops moving.
    while (counter.lastUpdatedCoinAmount != counter.coinAmount && frames < 1000) {
        counter.Update();
        ASSERT_LE(counter.lastUpdatedCoinAmount, 1234) << "never overshoots";
        ASSERT_GT(counter.lastUpdatedCoinAmount, previous);
        previous = counter.lastUpdatedCoinAmount;
        ++frames;
    }
    EXPECT_EQ(counter.lastUpdatedCoinAmount, 1234);
    counter.SetUserCoin(1000);  // spending runs down the same way
    for (int i = 0; i < 1000 && counter.lastUpdatedCoinAmount != 1000; ++i) counter.Update();
    EXPECT_EQ(counter.lastUpdatedCoinAmount, 1000);
}

TEST(Dialog, RunsTheChosenActionOnceAndHides) {
    DialogUIManager dialog;
    int ok = 0, cancel = 0;
    // Initialize also shows the dialog; no separate call is needed.
    dialog.Initialize(ConstStringEnum::UI_Notice_Connect_Warning, [&] { ++ok; }, [&] { ++cancel; });
    EXPECT_TRUE(dialog.IsShown());
    dialog.OnClicked_CancelButton();
    dialog.OnClicked_OKButton();  // a second click after closing does nothing
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(cancel, 1);
}
