#pragma once
// A pick-up: it falls like a block; the plane collects it by touching it, and a plane with a
// magnet pulls it in. Collecting applies its effect through the run and adds its score bonus.
#include <array>
#include <cstdint>

#include "gameplay/Block.h"

struct StageSpec;
struct StageSpecItem;
namespace platform {
class GameObject;
}

class ItemBlock : public platform::Cloneable<ItemBlock, Block> {
public:
    enum ItemId { PowerUp = 1, SpeedUp = 2, MultiShot = 3, Shield = 4, Coin = 5, Fever = 6, DoublePowerUp = 7,
                  SuperCoin = 8 };
    static constexpr int kScoreTextId = 9;

    void Initialize(const BlockData& block, int32_t nLine);
    // Collects the item.
    void DestroyBlock();
    void OnContact(platform::GameObject& other);

    // The item id whose visual shows (what a player sees); 0 when none.
    int32_t ShownItem() const;

    const StageSpecItem* StageSpecItem_ = nullptr;
    const StageSpec* StageInfo = nullptr;
    bool isMagnetEffected = false;
    float magnetSpeed = 0;  // screen pixels per second

    void Bind();
    void RemapReferences(const platform::CloneMap&) override { Bind(); }

    // objEffectPowerUp ... objEffectSuperCoin, indexed by item id - 1.
    std::array<platform::GameObject*, 8> objEffects{};

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnTriggerEnter(platform::GameObject& other) override;

private:
    void ResumeFall();
};
