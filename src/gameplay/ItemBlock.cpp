/*
 * Runs a pick-up from spawn to collection. Initialize sets up an item for a block entry, and
 * Update then moves it each frame, either by the plain fall or, once a magnet has touched it, by a
 * pull towards the plane. Touching the plane and reaching it by the pull both end in DestroyBlock,
 * which applies the effect through the run, adds the score bonus, shows the text and gives the
 * item back to the pool. An item whose fall ends goes back to the pool with no effect.
 */
#include "gameplay/ItemBlock.h"

#include <cmath>

#include "data/records/StageSpec.h"
#include "data/records/StageSpecItem.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayField.h"
#include "gameplay/PlayPlane.h"
#include "gameplay/PlayScreen.h"
#include "platform/GameObject.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "registry/RunData.h"

namespace {
// Child names of the eight visuals, by item id.
constexpr std::array<std::string_view, 8> kVisualNames = {
    "EffectPowerUp", "EffectSpeedUp", "EffectMultishot", "EffectShield",
    "EffectCoin",    "EffectFever",   "EffectDoublePowerUp", "EffectSuperCoin"};
}  // namespace

void ItemBlock::Awake() { Bind(); }

// Looks the visuals up by child name, so each copy points at its own children after cloning. A
// slot may be null, which the other methods check for.
void ItemBlock::Bind() {
    for (size_t i = 0; i < kVisualNames.size(); ++i) objEffects[i] = gameObject().FindChild(kVisualNames[i]);
}

// Needs a current stage, because its speed is read at once. An entry without an item record is
// accepted: it gets no visual and an empty sound clip.
void ItemBlock::Initialize(const BlockData& block, int32_t nLine) {
    GamePlayManager* gm = GamePlayManager::Instance();
    const float fieldHeight = gm->FieldHeight();
    fall_.Stop();
    data = block;
    StageSpecItem_ = rundata::Item(block.nId);
    StageInfo = gm->CurrentStageSpec();
    // Items keep the stage's pace during fever.
    fSpeed = StageInfo->DefaultBlockSpeed;
    isMagnetEffected = false;
    magnetSpeed = 0;
    // Ids start at 1 and slots at 0, so Coin (5) turns on slot 4 alone, and 0 hides all eight.
    const int32_t shown = StageSpecItem_ ? StageSpecItem_->UniqueID : 0;
    for (size_t i = 0; i < objEffects.size(); ++i)
        if (objEffects[i]) objEffects[i]->SetActive(static_cast<int32_t>(i) + 1 == shown);
    SetPosition(playfield::SlotX(block.nSlot), playfield::LineStartY(nLine, fieldHeight));
    StartFall(fieldHeight);
    sfxDestroyClip = StageSpecItem_ ? SoundManager::Instance()->GetSFXAudioClip(StageSpecItem_->CollectSound)
                                    : SoundManager::Clip{};
}

int32_t ItemBlock::ShownItem() const {
    for (size_t i = 0; i < objEffects.size(); ++i)
        if (objEffects[i] && objEffects[i]->activeSelf()) return static_cast<int32_t>(i) + 1;
    return 0;
}

void ItemBlock::OnDisable() {
    fall_.Stop();
    isMagnetEffected = false;
}

void ItemBlock::OnTriggerEnter(platform::GameObject& other) { OnContact(other); }

// Names are matched by substring. A second magnet contact is ignored, so it can't reset the speed
// already built up.
void ItemBlock::OnContact(platform::GameObject& other) {
    if (!IsLive()) return;
    const std::string_view name = other.name();
    if (name.find("PlayPlane") != std::string_view::npos) {
        DestroyBlock();
    } else if (name.find("Magnet") != std::string_view::npos && !isMagnetEffected) {
        fall_.Stop();
        magnetSpeed = PlayConstants::MagnetInitialSpeedPerSeconds;
        isMagnetEffected = true;
    }
}

void ItemBlock::ResumeFall() {
    isMagnetEffected = false;
    StartFall(GamePlayManager::Instance()->FieldHeight());
}

void ItemBlock::Update() {
    const float dt = platform::Time::deltaTime();
    if (!isMagnetEffected) {
        if (AdvanceFall(dt)) ObjectPoolManager::Instance()->FreeItemBlockToPool(this);
        return;
    }
    GamePlayManager* gm = GamePlayManager::Instance();
    PlayPlane* plane = gm->PlayScreen() ? gm->PlayScreen()->CurrentPlane() : nullptr;
    // Without a running game or a plane there is no target, so the item goes back to falling.
    if (!gm->bIsPlaying() || !plane) {
        ResumeFall();
        return;
    }
    // The pull works in screen pixels, as a finger sees the screen.
    const float pixelsPerUnit = static_cast<float>(platform::Screen::width()) / PlayConstants::FieldWidth;
    const float dx = (plane->X() - X()) * pixelsPerUnit;
    const float dy = (plane->Y() - Y()) * pixelsPerUnit;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Avoids dividing by zero below.
    if (d == 0) return;
    const float stepX = dx / d * magnetSpeed * dt;
    const float stepY = dy / d * magnetSpeed * dt;
    // Collects when this frame's step would overshoot the plane: at speed 600 and 0.02 s the step
    // is 12, so a distance of 10 collects.
    if (d < std::sqrt(stepX * stepX + stepY * stepY)) {
        DestroyBlock();
        return;
    }
    SetPosition(X() + stepX, Y() + stepY);
    magnetSpeed += PlayConstants::MagnetAccelerationPerSeconds * dt;
}

void ItemBlock::DestroyBlock() {
    if (!IsLive()) return;
    GamePlayManager* gm = GamePlayManager::Instance();
    isMagnetEffected = false;
    fall_.Stop();
    const StageSpecItem* item = StageSpecItem_;
    const int32_t id = item ? item->UniqueID : 0;
    SoundManager* sound = SoundManager::Instance();
    // Coin skips this sound, but SuperCoin plays it.
    if (id != Coin) sound->PlaySFXOneShot(SoundManager::eSFX_ItemGet, sfxDestroyClip);

    const float reward = item ? item->RewardValue : 0.0f;
    const float ratio = item ? item->CollectScoreRatio : 0.0f;
    int32_t textId = id;
    // The text drops the fraction (1.9 shows as 1), while PowerUP gets the full reward.
    float textValue = static_cast<float>(static_cast<int32_t>(reward));
    bool atLimit = false;
    switch (id) {
    case PowerUp:
    case DoublePowerUp: gm->PowerUP(reward); break;
    case SpeedUp:
        atLimit = gm->SpeedUP(reward);
        textValue = 1;
        break;
    case MultiShot: atLimit = gm->MultiShot(); break;
    case Shield: atLimit = gm->ShieldUp(false); break;
    case Coin:
    case SuperCoin: textValue = static_cast<float>(gm->CoinUP(static_cast<int32_t>(reward))); break;
    case Fever: gm->FeverUp(); break;
    default: break;
    }
    // Id 0 earns no bonus. For an effect already at its limit, the text shows the bonus instead: a
    // full shield with a bonus of 250 shows text 9 with 250.
    if (id >= PowerUp && id <= SuperCoin) {
        const int64_t bonus = gm->ScoreUpByRatio(ratio);
        if (atLimit) {
            textId = kScoreTextId;
            textValue = static_cast<float>(bonus);
        }
    }
    if (gm->PlayScreen()) gm->PlayScreen()->ShowItemText(textId, textValue);
    ObjectPoolManager::Instance()->FreeItemBlockToPool(this);
}
