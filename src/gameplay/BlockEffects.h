#pragma once
// The visuals around numbered blocks: the destruction burst (one pool per colour), the beams of
// the three skill kinds, and the warning marker of a fast block. All are pooled and return
// themselves when done, so a frame of play never creates one.
#include <array>
#include <cstdint>

#include "platform/Component.h"

namespace platform {
class GameObject;
class ParticleBurst;
}  // namespace platform
class PlayBlock;

class BlockDestroyEffect : public platform::Cloneable<BlockDestroyEffect> {
public:
    // Colour 1 to 4 (the pool it returns to).
    int32_t EffectType = 0;
    // How long the burst shows when its particle widget gives no length of its own.
    static constexpr float kDefaultSeconds = 0.5f;

    void Play();
    bool IsPlaying() const { return playing_; }
    void Bind();
    void RemapReferences(const platform::CloneMap&) override { Bind(); }

protected:
    void Awake() override;
    void Update() override;

private:
    platform::ParticleBurst* burst_ = nullptr;
    float left_ = 0;
    bool playing_ = false;
};

// "HorizontalEffect", "VerticalEffect" and "LightningEffect": beams that sweep out from the
// destroyed block in 0.4 s while the whole effect drifts down with the blocks.
class SkillEffect : public platform::Cloneable<SkillEffect> {
public:
    enum class Kind { Horizontal, Vertical, Lightning };
    static constexpr float kProgressPerSecond = 2.5f;

    Kind kind = Kind::Horizontal;
    // Finds the beams of this kind among the children.
    void Setup(Kind effectKind);
    void Initialize(float fMoveSpeed);
    float Progress() const { return progress_; }
    void RemapReferences(const platform::CloneMap&) override { Setup(kind); }

protected:
    void Update() override;

private:
    struct Beam {
        platform::GameObject* object = nullptr;
        float fromX = 0, fromY = 0, toX = 0, toY = 0;
    };
    void AddBeam(platform::GameObject* object, float fromX, float fromY, float toX, float toY);
    void PlaceBeams();

    std::array<Beam, 8> beams_{};
    size_t beamCount_ = 0;
    float fMoveSpeed_ = 0;
    float progress_ = 0;
};

// The marker that announces a fast block: grows from its start size to its middle size, then
// settles to its end size, and leaves when done or when its block is gone.
class WarnigEffect : public platform::Cloneable<WarnigEffect> {
public:
    float fStartSize = 0.4f;
    float fMidSize = 1.2f;
    float fEndSize = 1.0f;
    float MidTime = 0.25f;   // seconds
    float TotalTime = 0.8f;  // seconds

    void Initialize(PlayBlock* block);
    // The marker's scale after `t` seconds.
    float ScaleAt(float t) const;

protected:
    void Update() override;

private:
    PlayBlock* block_ = nullptr;
    uint32_t blockSerial_ = 0;
    float elapsed_ = 0;
};
