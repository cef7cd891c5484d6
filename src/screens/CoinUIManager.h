#pragma once
// The coin counter at the top of the menus. The shown amount runs toward the target in steps that
// shrink as it nears (1,000,000 down to 1), never overshooting. The counter is a button that
// opens the shop's coin page only between runs: never during a run or its pause, never over the
// continue offer (whose answer would be lost behind the shop), never through a popup.
#include <cstdint>
#include <functional>

#include "base/Singleton.h"

namespace platform {
class GameObject;
class Label;
}  // namespace platform

class CoinUIManager : public RegisteredInstance<CoinUIManager> {
public:
    CoinUIManager();
    ~CoinUIManager();

    // The counter's scene objects (root "Coin" with the label "Amount" and the button).
    void Bind(platform::GameObject* root);

    // Shows the counter at the live record's amount (both shown and target).
    void Initialize();
    void Hide();
    // The target amount; called after every coin change.
    void SetUserCoin(int64_t nCoin);
    // Opens the shop's coin page when CanOpenShop.
    void ClickCoinBtn();
    // No run is in progress (from the play button to the crash's last hand-over), the screen is
    // not the play screen, its pause or the continue offer, and no popup is open.
    static bool CanOpenShop();
    // One frame of the counter's run toward the target.
    void Update();

    // The step the shown amount moves by for a difference d (strict comparisons).
    static int64_t StepFor(int64_t difference);

    int64_t lastUpdatedCoinAmount = 0;  // the amount on show
    int64_t coinAmount = 0;             // the target
    bool initialized = false;
    bool isShown = false;

    // How the counter opens the shop; empty until the shop exists.
    std::function<void()> openShopCoinPage;

private:
    void ShowAmount();

    platform::GameObject* objCoinUI = nullptr;
    platform::Label* uiCoin = nullptr;
};
