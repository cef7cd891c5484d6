/*
 * Runs one numbered block from placement to its return to the pool. Initialize resets the reused
 * object, places it, starts its fall and rolls its life; Update then advances the fall and the
 * squash. Contacts lower the life and score the loss, and DestroyBlock bursts the block, sets off
 * a breaker's area destruction, scores what life is left and frees the object. The life ranges
 * computed at placement are kept, because later hits use them to choose the face.
 */
#include "gameplay/PlayBlock.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/RandomGenerator.h"
#include "data/records/StageSpec.h"
#include "data/records/StageSpecBlock.h"
#include "gameplay/BlockEffects.h"
#include "gameplay/BombBlock.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayField.h"
#include "gameplay/PlayScreen.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "presentation/SoundManager.h"
#include "registry/RunData.h"

namespace {
// Values of data.nId. Each one above plain selects an icon, a skill effect and an area
// destruction, so a new id needs a case in SkillIcon, MakeSkillEffect and DestroyBlock.
constexpr int kPlain = 1;
constexpr int kLineBreaker = 2;
constexpr int kColumnBreaker = 3;
constexpr int kScreenBreaker = 4;

std::string_view SkillIcon(int id) {
    switch (id) {
    case kLineBreaker: return "block_s_horizontal";
    case kColumnBreaker: return "block_s_vertical";
    case kScreenBreaker: return "block_s_all";
    default: return "";
    }
}

const std::string& FaceOf(const StageSpecBlock& spec, int level) {
    switch (level) {
    case 1: return spec.Sprite_Lv1;
    case 2: return spec.Sprite_Lv2;
    case 3: return spec.Sprite_Lv3;
    default: return spec.Sprite_Lv4;
    }
}
}  // namespace

// Rounds small values up, so a block with 0.4 life left shows 1 rather than 0. Larger values are
// shortened: 12500 is divided to 12.5 and gets a K, 250000 becomes 250K and 1500000 becomes 1.50M.
// The returned view points into the caller's buffer and lasts only until that is rewritten.
std::string_view PlayBlock::FormatLife(float life, std::span<char> out) {
    size_t n = 0;
    if (life < 10000.0f) {
        n = FormatInto(out, "{0:n0}", {static_cast<int64_t>(std::ceil(life))});
    } else if (life < 100000.0f) {
        n = FormatInto(out, "{0:F1}K", {life / 1000.0f});
    } else if (life < 1000000.0f) {
        n = FormatInto(out, "{0:F0}K", {life / 1000.0f});
    } else {
        n = FormatInto(out, "{0:F2}M", {life / 1000000.0f});
    }
    return std::string_view(out.data(), n);
}

// The ratio is applied once, not once per stage, and the result is truncated: a base of 5 with
// ratio 0.5 gives 7.5, stored as 7.
void PlayBlock::LifeRanges(int32_t stage, float lifeRatio, std::array<int32_t, 4>& minLife,
                           std::array<int32_t, 4>& maxLife) {
    for (size_t i = 0; i < 4; ++i) {
        minLife[i] = PlayConstants::InitialBlockLifeMin[i];
        maxLife[i] = PlayConstants::InitialBlockLifeMax[i];
        if (stage > 1) {
            minLife[i] = static_cast<int32_t>(static_cast<float>(minLife[i]) * (1.0f + lifeRatio));
            maxLife[i] = static_cast<int32_t>(static_cast<float>(maxLife[i]) * (1.0f + lifeRatio));
        }
    }
}

void PlayBlock::Awake() { Bind(); }

// Without a Body child the root stands in, so the squash scales the whole block. The skill and
// life parts may stay null, and their users check for that.
void PlayBlock::Bind() {
    platform::GameObject& root = gameObject();
    objBlock = root.FindChild("Body");
    if (!objBlock) objBlock = &root;
    uiBlockBase = objBlock->GetComponent<platform::Sprite>();
    if (!uiBlockBase) uiBlockBase = root.GetComponent<platform::Sprite>();
    objBlockSkill = root.FindChild("Body/Skill");
    uiBlockSkill = objBlockSkill ? objBlockSkill->GetComponent<platform::Sprite>() : nullptr;
    platform::GameObject* life = root.FindChild("Body/Life");
    uiLifeText = life ? life->GetComponent<platform::Label>() : nullptr;
}

// The object may come straight from an earlier life, so flags, fall and scale are reset before
// anything else uses them. Until the new life is rolled near the end, fLife is -1, which makes
// OnContact ignore bullets.
void PlayBlock::Initialize(const BlockData& entry, int32_t nLine, const StageSpec& stageSpec,
                           const StageSpecBlock& spec, float lifeRatio) {
    GamePlayManager* gm = GamePlayManager::Instance();
    const float fieldHeight = gm->FieldHeight();
    nPlaceSerial += 1;
    nAddPosY = 0;
    fLife = -1;
    data = entry;
    blockSpec = &spec;
    isSFXPlayed = false;
    destroying_ = false;
    squashing_ = false;
    fall_.Stop();
    if (objBlock) objBlock->SetLocalScale(playfield::Uniform(1.0f));

    fSpeed = gm->bIsFever() ? PlayConstants::FeverBlockSpeed : stageSpec.DefaultBlockSpeed;
    if (entry.fMovementSpeed > 0) {
        // Must be set before SetPosition below, which adds it to the starting height of the line.
        nAddPosY = static_cast<int32_t>(PlayConstants::FastBlockExtraStartY);
        if (WarnigEffect* warning = ObjectPoolManager::Instance()->GetWarningEffect(gm->PlayScreen()->PlayLayer())) {
            warning->gameObject().SetLocalPosition(platform::Vec2{playfield::SlotX(entry.nSlot), PlayConstants::WarningMarkerY});
            warning->Initialize(this);
        }
        SoundManager::Instance()->PlaySFX(SoundManager::eSFX_BlockWarning);
    }

    LifeRanges(gm->nGameStage(), lifeRatio, nMinLife, nMaxLife);

    if (objBlockSkill) objBlockSkill->SetActive(entry.nId != kPlain);
    if (uiBlockSkill && entry.nId != kPlain) uiBlockSkill->spriteName.assign(SkillIcon(entry.nId));

    SetPosition(playfield::SlotX(entry.nSlot),
                playfield::LineStartY(nLine, fieldHeight, static_cast<float>(nAddPosY)));
    StartFall(fieldHeight);

    // Clamping keeps the index into the four-entry ranges between 0 and 3, whatever level the
    // entry carries.
    const int32_t level = std::clamp(entry.nLifeLevel, 1, 4);
    fLife = static_cast<float>(
        rundata::Random().Range(nMinLife[static_cast<size_t>(level - 1)], nMaxLife[static_cast<size_t>(level - 1)] + 1));
    SetFace(level);

    if (uiLifeText) uiLifeText->colour = entry.nId == kPlain ? kLifeTextWhite : kLifeTextBlack;
    SetLifeText();

    SoundManager* sound = SoundManager::Instance();
    sfxHitClip = sound->GetSFXAudioClip(spec.HitSound);
    sfxDestroyClip = sound->GetSFXAudioClip(spec.DestroySound);
}

void PlayBlock::SetFace(int32_t level) {
    if (uiBlockBase && blockSpec) uiBlockBase->spriteName.assign(FaceOf(*blockSpec, level));
}

std::string_view PlayBlock::FaceSprite() const {
    return uiBlockBase ? std::string_view(uiBlockBase->spriteName) : std::string_view();
}

std::string_view PlayBlock::LifeText() const {
    return uiLifeText ? std::string_view(uiLifeText->text) : std::string_view();
}

void PlayBlock::SetLifeText() {
    const std::string_view text = FormatLife(fLife, lifeText_);
    if (uiLifeText) uiLifeText->text.assign(text);
}

// Clearing isSFXPlayed here limits the hit sound to one per frame, however many bullets land.
void PlayBlock::Update() {
    isSFXPlayed = false;
    const float dt = platform::Time::deltaTime();
    if (squashing_) {
        squashElapsed_ += dt;
        // With amount 0.9 over 0.05 seconds, the scale is 0.95 at 0.0125, 0.9 at 0.025 and 0.95
        // again at 0.0375. A zero duration skips both branches, so nothing is divided by zero.
        const float half = squashSeconds_ / 2.0f;
        float scale = 1.0f;
        if (squashElapsed_ < half) {
            scale = 1.0f + (squashAmount_ - 1.0f) * (squashElapsed_ / half);
        } else if (squashElapsed_ < squashSeconds_) {
            scale = squashAmount_ + (1.0f - squashAmount_) * ((squashElapsed_ - half) / half);
        } else {
            squashing_ = false;
        }
        if (objBlock) objBlock->SetLocalScale(playfield::Uniform(scale));
    }
    // A block that leaves this way gives no burst and no score. It comes last because freeing
    // deactivates the block.
    if (AdvanceFall(dt)) ObjectPoolManager::Instance()->FreePlayBlockToPool(this);
}

void PlayBlock::OnDisable() {
    fall_.Stop();
    squashing_ = false;
}

void PlayBlock::OnTriggerEnter(platform::GameObject& other) { OnContact(other); }

// The other object is recognised by a part of its name, so renaming bullets or the plane breaks
// contacts. The plane matters only during fever, and its hit passes bIsSkill as false, so a rammed
// breaker still sets off its area destruction.
void PlayBlock::OnContact(platform::GameObject& other) {
    GamePlayManager* gm = GamePlayManager::Instance();
    const std::string_view name = other.name();
    if (name.find("Bullet") != std::string_view::npos) {
        if (data.nId == BombBlock::BlockId) return;
        // Later bullets of a volley that reach a block already destroyed change nothing.
        if (!IsLive() || fLife <= 0) return;
        const float damage = static_cast<float>(gm->nPlaneBulletPower()) + gm->fPowerUp();
        const float old = fLife;
        fLife -= damage;
        // Scores the drop in whole life, so fractions are neither lost nor counted twice. Life 10
        // with damage 4.5 goes to 5.5, 1 and -3.5 and scores 5, 4 and 1, which adds up to the
        // original 10.
        const int64_t scored = fLife <= 0 ? static_cast<int64_t>(old)
                                          : static_cast<int64_t>(old) - static_cast<int64_t>(fLife);
        gm->ScoreUp(scored);
        CheckBlockLife();
        if (fLife <= 0) DestroyBlock(false, false);
    } else if (name.find("PlayPlane") != std::string_view::npos) {
        // The remaining life scores inside DestroyBlock, once.
        if (gm->bIsFever()) DestroyBlock(false, false);
    }
}

void PlayBlock::CheckBlockLife() {
    if (!isSFXPlayed) {
        SoundManager::Instance()->PlaySFXOneShot(SoundManager::eSFX_BlockHit, sfxHitClip);
        isSFXPlayed = true;
    }
    ShowEffect(0.9f, 0.05f);
    for (int32_t k = 1; k <= 4; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        // The lower bound is exclusive and the upper inclusive: for a range of 10 to 20, life 20
        // matches and life 10 does not. The lowest matching level wins, and if none matches the
        // block keeps its present face.
        if (static_cast<float>(nMinLife[i]) < fLife && fLife <= static_cast<float>(nMaxLife[i])) {
            SetFace(k);
            break;
        }
    }
    SetLifeText();
}

void PlayBlock::ShowEffect(float fAmount, float fDuration) {
    // A hit during a running squash starts again from full size.
    if (objBlock) objBlock->SetLocalScale(playfield::Uniform(1.0f));
    squashAmount_ = fAmount;
    squashSeconds_ = fDuration;
    squashElapsed_ = 0;
    squashing_ = true;
}

// Stops the fall and squash even for a plain block, which then returns without an effect.
void PlayBlock::MakeSkillEffect() {
    fall_.Stop();
    squashing_ = false;
    if (objBlock) objBlock->SetLocalScale(playfield::Uniform(1.0f));
    SkillEffect::Kind kind;
    switch (data.nId) {
    case kScreenBreaker: kind = SkillEffect::Kind::Lightning; break;
    case kColumnBreaker: kind = SkillEffect::Kind::Vertical; break;
    case kLineBreaker: kind = SkillEffect::Kind::Horizontal; break;
    default: return;
    }
    GamePlayManager* gm = GamePlayManager::Instance();
    if (SkillEffect* effect = ObjectPoolManager::Instance()->GetSkillEffect(kind, gm->PlayScreen()->PlayLayer())) {
        effect->gameObject().SetLocalScale(playfield::Uniform(1.0f));
        effect->gameObject().SetLocalPosition(platform::Vec2{X(), Y() - 100.0f});
        effect->Initialize(data.fMovementSpeed);
    }
}

// The guard turns away a block that is no longer live, and also the call that comes back to this
// block from its own area destruction. With bIsSkill true the breaker step is skipped, so such a
// block does not set off a further area.
void PlayBlock::DestroyBlock(bool bIsSkill, bool isFeverEnd) {
    if (!IsLive() || destroying_) return;
    GamePlayManager* gm = GamePlayManager::Instance();
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    gm->Vibrate();
    SoundManager::Instance()->PlaySFXOneShot(SoundManager::eSFX_BlockDestroy, sfxDestroyClip);

    // The level doubles as the burst colour, from 1 for green to 4 for red. Clamping keeps out 0,
    // the Invalid type, for which the pool lookup throws.
    const auto colour = static_cast<ObjectPoolManager::EffectPoolType>(std::clamp(data.nLifeLevel, 1, 4));
    if (BlockDestroyEffect* burst = pools->GetEffectFromPool(gm->PlayScreen()->PlayLayer(), colour)) {
        burst->gameObject().SetLocalPosition(platform::Vec2{X(), Y()});
        burst->Play();
    }

    if (!bIsSkill) {
        MakeSkillEffect();
        // The block stays out of its own area destruction: it scores and bursts once, here.
        destroying_ = true;
        switch (data.nId) {
        case kScreenBreaker: gm->DestroyAllBlock(isFeverEnd); break;
        case kColumnBreaker: gm->DestroyBlocksInSlot(Checker.nSlot); break;
        case kLineBreaker: gm->DestroyBlocksInLine(Checker.nLine); break;
        default: break;
        }
        destroying_ = false;
    }
    // After a fatal bullet fLife is zero or below, so nothing is scored twice. A block destroyed
    // with 6.5 left adds 6.
    if (fLife > 0 && !isFeverEnd) gm->ScoreUp(static_cast<int64_t>(fLife));
    // Must stay last: from here the pool may hand the object out again as a different block.
    pools->FreePlayBlockToPool(this);
}
