/*
 * Runs three pooled visuals on game time and hands each one back to ObjectPoolManager from its own
 * Update. An owner takes an effect from a pool and starts it with Play or Initialize; from then on
 * Update moves it and decides when it ends. The end comes from the particles, from a progress
 * value reaching 1, or from a timer or the marked block going away. Child pointers are looked up
 * again after cloning, so a copy drives its own children.
 */
#include "gameplay/BlockEffects.h"

#include <algorithm>

#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayField.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Widgets.h"

// ---- BlockDestroyEffect ----

void BlockDestroyEffect::Awake() { Bind(); }

void BlockDestroyEffect::Bind() { burst_ = gameObject().GetComponentInChildren<platform::ParticleBurst>(true); }

void BlockDestroyEffect::Play() {
    playing_ = true;
    left_ = kDefaultSeconds;
    if (burst_) burst_->Play();
}

void BlockDestroyEffect::Update() {
    if (!playing_) return;
    // The burst returns to its pool once its particles are gone.
    if (burst_) {
        if (burst_->IsPlaying()) return;
    } else {
        // Without a particle widget a plain countdown from kDefaultSeconds ends the effect
        // instead.
        left_ -= platform::Time::deltaTime();
        if (left_ > 0) return;
    }
    // Cleared before the return to the pool, so a pooled burst counts as idle until the next Play.
    playing_ = false;
    ObjectPoolManager::Instance()->FreeEffectToPool(this, static_cast<ObjectPoolManager::EffectPoolType>(EffectType));
}

// ---- SkillEffect ----

void SkillEffect::AddBeam(platform::GameObject* object, float fromX, float fromY, float toX, float toY) {
    // A child that was not found takes no slot, so beams_ stays packed from 0 to beamCount_ - 1
    // and PlaceBeams needs no null check.
    if (!object || beamCount_ >= beams_.size()) return;
    beams_[beamCount_++] = Beam{object, fromX, fromY, toX, toY};
}

void SkillEffect::Setup(Kind effectKind) {
    kind = effectKind;
    platform::GameObject& root = gameObject();
    beamCount_ = 0;
    const auto horizontal = [this](platform::GameObject* holder, float reach) {
        if (!holder) return;
        // Each beam starts 200 units on the far side of the centre and crosses it: the left one
        // goes from x 200 to -reach.
        AddBeam(holder->FindChild("BeamLeft"), 200, 0, -reach, 0);
        AddBeam(holder->FindChild("BeamRight"), -200, 0, reach, 0);
    };
    const auto vertical = [this](platform::GameObject* holder) {
        if (!holder) return;
        AddBeam(holder->FindChild("BeamUp"), 0, -200, 0, 2300);
        AddBeam(holder->FindChild("BeamDown"), 0, 200, 0, -2300);
    };
    switch (kind) {
    case Kind::Horizontal: horizontal(&root, 1300); break;
    case Kind::Vertical: vertical(&root); break;
    case Kind::Lightning:
        // Lightning uses four holders with two beams each, which fills all 8 slots of beams_.
        vertical(&root);
        horizontal(&root, 2300);
        horizontal(root.FindChild("Diagonal1"), 2300);
        horizontal(root.FindChild("Diagonal2"), 2300);
        break;
    }
}

void SkillEffect::Initialize(float fMoveSpeed) {
    fMoveSpeed_ = fMoveSpeed;
    progress_ = 0;
    PlaceBeams();
}

void SkillEffect::PlaceBeams() {
    // Clamped because a long frame can push progress past 1, which would carry the beams beyond
    // their end points.
    const float t = std::min(progress_, 1.0f);
    for (size_t i = 0; i < beamCount_; ++i) {
        const Beam& b = beams_[i];
        b.object->SetLocalPosition(platform::Vec2{b.fromX + (b.toX - b.fromX) * t, b.fromY + (b.toY - b.fromY) * t});
    }
}

void SkillEffect::Update() {
    const float dt = platform::Time::deltaTime();
    const float fieldHeight = GamePlayManager::Instance()->FieldHeight();
    const auto pos = gameObject().localPosition();
    gameObject().SetLocalPosition(platform::Vec2{pos.x, pos.y - playfield::SceneToLayout(fMoveSpeed_, fieldHeight) * dt});
    progress_ += kProgressPerSecond * dt;
    PlaceBeams();
    if (progress_ >= 1.0f) ObjectPoolManager::Instance()->FreeSkillEffect(this);
}

// ---- WarnigEffect ----

void WarnigEffect::Initialize(PlayBlock* block) {
    block_ = block;
    blockSerial_ = block ? block->nPlaceSerial : 0;
    elapsed_ = 0;
    gameObject().SetLocalScale(playfield::Uniform(ScaleAt(0)));
}

// Two straight ramps. With the default values, t = 0.125 is half of MidTime and gives 0.8; t =
// 0.525 is half of the remaining 0.55 s and gives 1.1. A ramp of zero length jumps to its end
// size.
float WarnigEffect::ScaleAt(float t) const {
    if (t < MidTime) {
        const float p = MidTime > 0 ? std::min(t / MidTime, 1.0f) : 1.0f;
        return fStartSize + (fMidSize - fStartSize) * p;
    }
    const float rest = TotalTime - MidTime;
    const float p = rest > 0 ? std::min((t - MidTime) / rest, 1.0f) : 1.0f;
    return fMidSize + (fEndSize - fMidSize) * p;
}

void WarnigEffect::Update() {
    elapsed_ += platform::Time::deltaTime();
    // The serial catches a block that was freed and placed again: it is live, but it is no longer
    // the one this marker announced.
    const bool blockGone = !block_ || !block_->IsLive() || block_->nPlaceSerial != blockSerial_;
    if (blockGone || elapsed_ > TotalTime) {
        ObjectPoolManager::Instance()->FreeWarningEffect(this);
        return;
    }
    gameObject().SetLocalScale(playfield::Uniform(ScaleAt(elapsed_)));
}
