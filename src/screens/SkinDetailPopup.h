#pragma once
// What the plane and bullet detail popups share: the item's picture and price, the coin button or the
// ad button (a free skin of the day and the limited gift are one watched ad), obtaining the item, the
// buy effect, and closing back to the customization screen (or to the title for the gift).
//
// Buying does nothing while the buy effect runs or once the item is owned, so a second press can never
// charge twice for one item. Items sold for real money are owned from the start and show no price.
#include <cstdint>
#include <string>

#include "data/Enums.h"
#include "screens/UIManager.h"

namespace platform {
class GameObject;
class Label;
class ParticleBurst;
class Sprite;
}  // namespace platform

class SkinDetailPopup {
public:
    enum class Kind { Plane, Bullet };
    // Plane ads watched on one day (for ad-cost planes) before the daily limit stops them.
    static constexpr int32_t kCustomizeAdViewCountPerDay = 10;

    explicit SkinDetailPopup(Kind kind) : kind_(kind) {}

    // The popup's document root (with its panel).
    void Bind(platform::GameObject* root);
    // Opens (or refreshes) the popup for the item; `fromLimitGift`: the title's gift, one ad obtains it.
    void Initialize(int32_t id, bool fromLimitGift);
    // The coin or ad button.
    void BuyPlane();
    // Back button, back key, and the end of the buy effect.
    void ClickBackBtn();
    // Hides the popup without opening anything (another screen takes the front).
    void Hide();
    // Once a frame: the popup closes itself when the buy effect has run.
    void Update();

    bool IsOpen() const { return open_; }
    platform::GameObject* Root() const { return root_; }
    UIManager::eUIState State() const;
    // The item is owned (default, bought, cash or VIP).
    bool Owned() const;

    int32_t nID = 0;
    bool isGift = false;  // opened for the title's limited gift
    bool bIsBuy = false;  // the buy effect is running

private:
    struct Row {
        bool found = false;
        CostType costType = CostType::Coin;
        int32_t costValue = 0;
        std::string sprite;
        int32_t group = 0;
        int32_t power = 0;
        float shootingSpeed = 0;
        float movementSpeed = 0;
        float shieldCoolTime = 0;
        int32_t coinBonus = 0;
    };
    Row Lookup(int32_t id) const;
    bool FreeOffer() const;
    void ShowPrice();
    void Obtain();
    void WatchForPoint();

    Kind kind_;
    Row row_;
    bool open_ = false;
    platform::GameObject* root_ = nullptr;
    platform::GameObject* black_ = nullptr;
    platform::GameObject* coinButton_ = nullptr;
    platform::GameObject* adButton_ = nullptr;
    platform::GameObject* locked_ = nullptr;
    platform::GameObject* effectObject_ = nullptr;
    platform::ParticleBurst* effect_ = nullptr;
    platform::Sprite* picture_ = nullptr;
};
