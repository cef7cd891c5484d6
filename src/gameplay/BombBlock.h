#pragma once
// The bomb block: it cannot be shot down and swallows bullets; low on the screen its parts blow
// up, each destroying the block under its blast point, and their blast areas crash a plane that
// flies into them.
#include <array>
#include <cstdint>

#include "gameplay/Block.h"
#include "gameplay/PlayField.h"

struct StageSpec;
struct StageSpecBlock;
class BombBlock;
namespace platform {
class GameObject;
class Sprite;
class Collider;
}  // namespace platform

// One bomb part. The centre part has no blast area and hides the bomb's picture when it blows.
class Bomb : public platform::Cloneable<Bomb> {
public:
    void Initialize(BombBlock* parent, float startY, float distance, SoundManager::Clip clip);
    void Step(float dt);

    BombBlock* ParentBlock = nullptr;
    platform::GameObject* EffectObject = nullptr;  // the blast visual
    platform::Collider* Collider = nullptr;        // the blast area; null on the centre part
    platform::Sprite* WarningSprite = nullptr;
    Block* overlappedBlock = nullptr;
    bool isBomb = false;
    float fStartY = 0;
    float fBombY = PlayConstants_BombExplodeY;
    float fDistance = 0;
    SoundManager::Clip clip{};
    float warningPeriod = 0.5f;
    float elpasedTime = 0;
    bool isCenterBomb = false;
    float blastSecondsLeft = 0;  // how long the blast visual still shows

    // The blink period for a fall progress g (0 at the start, 1 at the blast height).
    static float BlinkPeriod(float g, float current);

    static constexpr float PlayConstants_BombExplodeY = PlayConstants::BombExplodeY;
    static constexpr float BlastVisualSeconds = 0.5f;

    void Bind();
    void RemapReferences(const platform::CloneMap&) override { Bind(); }

protected:
    void Awake() override;

private:
    void Explode();
};

class BombBlock : public platform::Cloneable<BombBlock, Block> {
public:
    // The block id of a bomb in the block table and the patterns.
    static constexpr int BlockId = 6;

    void Initialize(const BlockData& block, int32_t nLine);
    // Destroys the bomb block without a blast; scores its destruction score.
    void DestroyBlock();
    void DisableBlock();

    void OnContact(platform::GameObject& other);
    // Finds the picture and the bomb parts (children named "Bomb..."), giving parts their component.
    void BindParts();
    void RemapReferences(const platform::CloneMap&) override { BindParts(); }

    const StageSpecBlock* StageSpecBlock_ = nullptr;
    const StageSpec* StageInfo = nullptr;
    platform::GameObject* objBase = nullptr;
    std::array<Bomb*, 8> Bombs{};
    size_t BombCount = 0;
    float fStartY = 0;
    float fEndY = 0;
    float fDistance = 0;
    bool isSFXPlayed = false;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnTriggerEnter(platform::GameObject& other) override;
};
