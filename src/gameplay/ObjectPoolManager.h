#pragma once
// The registry of the run's pools: numbered, bomb and item blocks, the four colours of
// destruction burst and the bullets, plus the small pools of skill beams and fast-block
// warnings. Everything a frame of play shows comes from here, so play makes no objects.
#include <cstdint>

#include "base/Singleton.h"
#include "gameplay/BlockEffects.h"
#include "gameplay/ObjectPool.h"

class PlayBlock;
class BombBlock;
class ItemBlock;
class Bullet;

class ObjectPoolManager : public Singleton<ObjectPoolManager> {
public:
    enum class EffectPoolType : int32_t { Invalid = 0, Green = 1, Yellow = 2, Orange = 3, Red = 4 };

    static constexpr int32_t playBlockPoolCount = 100;
    static constexpr int32_t bombBlockPoolCount = 10;
    static constexpr int32_t itemBlockPoolCount = 50;
    static constexpr int32_t effectPoolCount = 50;
    static constexpr int32_t bulletPoolCount = 100;
    static constexpr int32_t skillEffectPoolCount = 6;
    static constexpr int32_t warningPoolCount = 10;

    // Creates the pools (once; later calls do nothing) and starts their fill.
    void Initialize();
    bool Initialized() const { return initialized_; }
    // True once every pool has made its initial objects.
    bool Filled() const;

    PlayBlock* GetPlayBlockFromPool(platform::GameObject* parent);
    BombBlock* GetBombBlockFromPool(platform::GameObject* parent);
    ItemBlock* GetItemBlockFromPool(platform::GameObject* parent);
    Bullet* GetBulletFromPool(platform::GameObject* parent);
    void FreePlayBlockToPool(PlayBlock* block);
    void FreeBombBlockToPool(BombBlock* block);
    void FreeItemBlockToPool(ItemBlock* block);
    void FreeBulletToPool(Bullet* bullet);

    // Raises "Program cannot reach here!" for a type other than the four colours.
    BlockDestroyEffect* GetEffectFromPool(platform::GameObject* parent, EffectPoolType type);
    void FreeEffectToPool(BlockDestroyEffect* effect, EffectPoolType type);

    SkillEffect* GetSkillEffect(SkillEffect::Kind kind, platform::GameObject* parent);
    void FreeSkillEffect(SkillEffect* effect);
    WarnigEffect* GetWarningEffect(platform::GameObject* parent);
    void FreeWarningEffect(WarnigEffect* effect);

    // Restyles the free bullets with the look of bullet `id`, one per frame.
    void ChangeBullet(int32_t id);

    ObjectPool<PlayBlock>::Snapshot ActivatedPlayBlocks() { return poolPlayBlock.ActivatedSnapshot(); }
    ObjectPool<BombBlock>::Snapshot ActivatedBombBlocks() { return poolBombBlock.ActivatedSnapshot(); }
    ObjectPool<ItemBlock>::Snapshot ActivatedItemBlocks() { return poolItemBlock.ActivatedSnapshot(); }
    ObjectPool<Bullet>::Snapshot ActivatedBullets() { return poolBullet.ActivatedSnapshot(); }
    ObjectPool<BlockDestroyEffect>::Snapshot ActivatedGreenEffects() { return poolEffect_Green.ActivatedSnapshot(); }
    ObjectPool<BlockDestroyEffect>::Snapshot ActivatedYellowEffects() { return poolEffect_Yellow.ActivatedSnapshot(); }
    ObjectPool<BlockDestroyEffect>::Snapshot ActivatedOrangeEffects() { return poolEffect_Orange.ActivatedSnapshot(); }
    ObjectPool<BlockDestroyEffect>::Snapshot ActivatedRedEffects() { return poolEffect_Red.ActivatedSnapshot(); }

    // Returns every handed-out object of every pool, with no effect or score.
    void FreeEverything();

    ObjectPool<PlayBlock> poolPlayBlock;
    ObjectPool<BombBlock> poolBombBlock;
    ObjectPool<ItemBlock> poolItemBlock;
    ObjectPool<BlockDestroyEffect> poolEffect_Green;
    ObjectPool<BlockDestroyEffect> poolEffect_Yellow;
    ObjectPool<BlockDestroyEffect> poolEffect_Orange;
    ObjectPool<BlockDestroyEffect> poolEffect_Red;
    ObjectPool<Bullet> poolBullet;
    ObjectPool<SkillEffect> poolHorizontal;
    ObjectPool<SkillEffect> poolVertical;
    ObjectPool<SkillEffect> poolLightning;
    ObjectPool<WarnigEffect> poolWarning;

private:
    ObjectPool<BlockDestroyEffect>& EffectPool(EffectPoolType type);
    ObjectPool<SkillEffect>& SkillPool(SkillEffect::Kind kind);
    bool initialized_ = false;
};
