#pragma once
// The coin counter at the top of the menus. The shown amount runs toward the target in steps that
// shrink as it nears (1,000,000 down to 1), never overshooting. The counter is a button that
// opens the shop's coin page outside a run (and never while the continue offer is open, whose
// answer would otherwise be lost behind the shop).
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
    // Opens the shop's coin page when no run is in progress and no continue offer is open.
    void ClickCoinBtn();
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
    std::function<bool()> isPlaying;

private:
    void ShowAmount();

    platform::GameObject* objCoinUI = nullptr;
    platform::Label* uiCoin = nullptr;
};
