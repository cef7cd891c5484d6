/*
 * Creates twelve object pools under this component's own object and routes each request to the
 * right one. Getters take an object from its pool, then re-parent and rescale it through one
 * shared helper. Bursts, skill effects and warnings come back active, while blocks and bullets
 * come back inactive for the caller to switch on. That matters on return, because a pool accepts
 * only an object that is active in the hierarchy. Initialize must run before any getter, since the
 * pools have no source object to copy until then.
 */
#include "gameplay/ObjectPoolManager.h"

#include "gameplay/BombBlock.h"
#include "gameplay/Bullet.h"
#include "gameplay/ItemBlock.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayField.h"
#include "player/DataManager.h"

namespace {
// Prepares a pooled object for its new use. With a null parent the object stays under its pool's
// container. The scale is written on each call, so one left over from the previous use cannot
// carry over.
template <typename T>
void MoveUnder(T* object, platform::GameObject* parent, float scale) {
    platform::GameObject& go = object->gameObject();
    if (parent) go.SetParent(parent);
    go.SetLocalScale(playfield::Uniform(scale));
}

// These adapters fit the pool's InitClone shape, a plain function pointer with one integer, so
// they can capture nothing. What varies between pools must travel in that integer.
void InitBullet(Bullet& bullet, int32_t id) { bullet.Initialize(id); }
void InitBurst(BlockDestroyEffect& effect, int32_t type) { effect.EffectType = type; }
void InitSkill(SkillEffect& effect, int32_t kind) { effect.Setup(static_cast<SkillEffect::Kind>(kind)); }
void InitBomb(BombBlock& bomb, int32_t) { bomb.BindParts(); }

// Walks a copy because Free erases from the live list, which would invalidate the iterators of a
// loop over it.
template <typename T>
void FreeAll(ObjectPool<T>& pool) {
    auto snapshot = pool.ActivatedSnapshot();
    for (T* object : snapshot) pool.Free(object);
}
}  // namespace

// Each pool runs its own fill task on this component, so up to twelve objects are made per frame
// and the pools of 100 need about 100 frames. The numbers 1 to 4 given to the bursts match
// EffectPoolType. DataManager must exist by now, because the selected bullet id is read here once;
// later changes go through ChangeBullet.
void ObjectPoolManager::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    platform::GameObject* root = &gameObject();
    poolPlayBlock.Initialize("PlayBlock", playBlockPoolCount, root, *this);
    poolBombBlock.Initialize("BombBlock", bombBlockPoolCount, root, *this, &InitBomb);
    poolItemBlock.Initialize("ItemBlock", itemBlockPoolCount, root, *this);
    poolEffect_Green.Initialize("BlockDestroyGreen", effectPoolCount, root, *this, &InitBurst, 1);
    poolEffect_Yellow.Initialize("BlockDestroyYellow", effectPoolCount, root, *this, &InitBurst, 2);
    poolEffect_Orange.Initialize("BlockDestroyOrange", effectPoolCount, root, *this, &InitBurst, 3);
    poolEffect_Red.Initialize("BlockDestroyRed", effectPoolCount, root, *this, &InitBurst, 4);
    // Every bullet the pool makes, now or later, wears the selected look.
    poolBullet.Initialize("Bullet", bulletPoolCount, root, *this, &InitBullet, DataManager::Instance()->nSelectBulletId);
    poolHorizontal.Initialize("HorizontalEffect", skillEffectPoolCount, root, *this, &InitSkill,
                              static_cast<int32_t>(SkillEffect::Kind::Horizontal));
    poolVertical.Initialize("VerticalEffect", skillEffectPoolCount, root, *this, &InitSkill,
                            static_cast<int32_t>(SkillEffect::Kind::Vertical));
    poolLightning.Initialize("LightningEffect", skillEffectPoolCount, root, *this, &InitSkill,
                             static_cast<int32_t>(SkillEffect::Kind::Lightning));
    poolWarning.Initialize("WarnigEffect", warningPoolCount, root, *this);
}

// The initialized_ test is needed because a pool that has not started also reports that it is not
// filling. A getter that finds its pool empty during the fill raises maxAmount, which lengthens
// that fill by one object.
bool ObjectPoolManager::Filled() const {
    return initialized_ && !poolPlayBlock.Filling() && !poolBombBlock.Filling() && !poolItemBlock.Filling() &&
           !poolEffect_Green.Filling() && !poolEffect_Yellow.Filling() && !poolEffect_Orange.Filling() &&
           !poolEffect_Red.Filling() && !poolBullet.Filling() && !poolHorizontal.Filling() &&
           !poolVertical.Filling() && !poolLightning.Filling() && !poolWarning.Filling();
}

PlayBlock* ObjectPoolManager::GetPlayBlockFromPool(platform::GameObject* parent) {
    PlayBlock* block = poolPlayBlock.Get();
    MoveUnder(block, parent, 1.0f);
    return block;
}
BombBlock* ObjectPoolManager::GetBombBlockFromPool(platform::GameObject* parent) {
    BombBlock* block = poolBombBlock.Get();
    MoveUnder(block, parent, 1.0f);
    return block;
}
ItemBlock* ObjectPoolManager::GetItemBlockFromPool(platform::GameObject* parent) {
    ItemBlock* block = poolItemBlock.Get();
    MoveUnder(block, parent, 1.0f);
    return block;
}
Bullet* ObjectPoolManager::GetBulletFromPool(platform::GameObject* parent) {
    Bullet* bullet = poolBullet.Get();
    MoveUnder(bullet, parent, 1.0f);
    return bullet;
}
// The pool ignores a null or already inactive object, so freeing the same block twice in a row
// puts it on the free stack only once.
void ObjectPoolManager::FreePlayBlockToPool(PlayBlock* block) { poolPlayBlock.Free(block); }
void ObjectPoolManager::FreeBombBlockToPool(BombBlock* block) { poolBombBlock.Free(block); }
void ObjectPoolManager::FreeItemBlockToPool(ItemBlock* block) { poolItemBlock.Free(block); }
void ObjectPoolManager::FreeBulletToPool(Bullet* bullet) { poolBullet.Free(bullet); }

ObjectPool<BlockDestroyEffect>& ObjectPoolManager::EffectPool(EffectPoolType type) {
    switch (type) {
    case EffectPoolType::Green: return poolEffect_Green;
    case EffectPoolType::Yellow: return poolEffect_Yellow;
    case EffectPoolType::Orange: return poolEffect_Orange;
    case EffectPoolType::Red: return poolEffect_Red;
    default: throw GameError("Program cannot reach here!");
    }
}

// Bursts are shown at a tenth of the template's scale. The object is already active when the
// caller gets it and sets its position.
BlockDestroyEffect* ObjectPoolManager::GetEffectFromPool(platform::GameObject* parent, EffectPoolType type) {
    BlockDestroyEffect* effect = EffectPool(type).Get();
    MoveUnder(effect, parent, 0.1f);
    effect->gameObject().SetActive(true);
    return effect;
}

// The type must be the one the burst was taken with; otherwise it joins another colour's free
// stack and stays listed as handed out in its own.
void ObjectPoolManager::FreeEffectToPool(BlockDestroyEffect* effect, EffectPoolType type) { EffectPool(type).Free(effect); }

ObjectPool<SkillEffect>& ObjectPoolManager::SkillPool(SkillEffect::Kind kind) {
    switch (kind) {
    case SkillEffect::Kind::Horizontal: return poolHorizontal;
    case SkillEffect::Kind::Vertical: return poolVertical;
    default: return poolLightning;
    }
}

SkillEffect* ObjectPoolManager::GetSkillEffect(SkillEffect::Kind kind, platform::GameObject* parent) {
    SkillEffect* effect = SkillPool(kind).Get();
    MoveUnder(effect, parent, 1.0f);
    effect->gameObject().SetActive(true);
    return effect;
}

// The pool is chosen from the effect itself, so unlike the other free methods this one needs a
// non-null pointer, with kind unchanged since it was taken.
void ObjectPoolManager::FreeSkillEffect(SkillEffect* effect) { SkillPool(effect->kind).Free(effect); }

WarnigEffect* ObjectPoolManager::GetWarningEffect(platform::GameObject* parent) {
    WarnigEffect* effect = poolWarning.Get();
    MoveUnder(effect, parent, 1.0f);
    effect->gameObject().SetActive(true);
    return effect;
}

void ObjectPoolManager::FreeWarningEffect(WarnigEffect* effect) { poolWarning.Free(effect); }

// The pool also stores the id for bullets it makes later. Restyled bullets are held back until the
// task ends, so a getter may have to make new ones meanwhile.
void ObjectPoolManager::ChangeBullet(int32_t id) { poolBullet.ChangeLook(*this, id); }

void ObjectPoolManager::FreeEverything() {
    FreeAll(poolPlayBlock);
    FreeAll(poolBombBlock);
    FreeAll(poolItemBlock);
    FreeAll(poolBullet);
    FreeAll(poolEffect_Green);
    FreeAll(poolEffect_Yellow);
    FreeAll(poolEffect_Orange);
    FreeAll(poolEffect_Red);
    FreeAll(poolHorizontal);
    FreeAll(poolVertical);
    FreeAll(poolLightning);
    FreeAll(poolWarning);
}
