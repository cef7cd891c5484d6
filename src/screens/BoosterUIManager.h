#pragma once
// The booster screen: one item per booster with its level, what the next level gives and its
// price in coins. An upgrade the player cannot afford says so (the no-coin notice).
#include <array>
#include <cstdint>

#include "base/Singleton.h"

struct BoosterSpec;
namespace platform {
class Button;
class Label;
class Sprite;
}  // namespace platform

// One booster's row on the screen.
class BoosterItem {
public:
    void Bind(platform::GameObject* row);
    void Initialize(const BoosterSpec& spec);
    void OnClicked_UpgradeButton();

    int32_t level = 0;
    int32_t costValue = 0;
    const BoosterSpec* spec = nullptr;
    bool isLocked = true;

    static constexpr const char* unlockButtonNormalSprite = "btn_a_green";
    static constexpr const char* unlockButtonPressedSprite = "btn_a_green_click";
    static constexpr const char* upgradeButtonNormalSprite = "btn_a_upgrade";
    static constexpr const char* upgradeButtonPressedSprite = "btn_a_upgrade_click";

private:
    platform::GameObject* row_ = nullptr;
    platform::GameObject* LockedSprite = nullptr;
    platform::GameObject* IconSprite = nullptr;
    platform::Label* BoosterLabel = nullptr;
    platform::Label* BoosterLevelLabel = nullptr;
    platform::GameObject* UpgradeButton = nullptr;
    platform::Label* ButtonLabel = nullptr;
    platform::Label* CostLabel = nullptr;
};

class BoosterUIManager : public Singleton<BoosterUIManager> {
public:
    static constexpr int kItems = 6;

    void Initialize();
    void Show();
    void Hide();
    void OnClicked_BackButton();

    bool IsShown() const;
    BoosterItem& Item(int index) { return Items[static_cast<size_t>(index)]; }
    platform::GameObject* Root() const { return BodyObject; }

    void Awake() override;

private:
    std::array<BoosterItem, kItems> Items;
    platform::GameObject* BodyObject = nullptr;
    platform::GameObject* objBlackUI = nullptr;
};
