#pragma once
// The numbered block: falls carrying a life number; bullets take the plane's damage off it and
// score what they remove; at zero it bursts. Line, column and screen breakers take their line,
// column or the whole field with them when the plane's fire destroys them.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "gameplay/Block.h"
#include "platform/Math.h"

struct StageSpec;
struct StageSpecBlock;
class WarnigEffect;
namespace platform {
class Sprite;
class Label;
class GameObject;
}  // namespace platform

class PlayBlock : public platform::Cloneable<PlayBlock, Block> {
public:
    // Life text colours: white on plain blocks, black on the others.
    static constexpr platform::Color kLifeTextWhite{1, 1, 1, 1};
    static constexpr platform::Color kLifeTextBlack{0, 0, 0, 1};

    void Initialize(const BlockData& entry, int32_t nLine, const StageSpec& stageSpec, const StageSpecBlock& spec,
                    float lifeRatio);
    // `bIsSkill`: destroyed by area destruction or fever rather than by its own life running out;
    // `isFeverEnd`: the remaining life does not score.
    void DestroyBlock(bool bIsSkill, bool isFeverEnd);

    // The label's text for a life value, written into `out` (no allocation).
    static std::string_view FormatLife(float life, std::span<char> out);
    // The life ranges of the four levels at a stage: the base ranges, scaled from stage 2 on.
    static void LifeRanges(int32_t stage, float lifeRatio, std::array<int32_t, 4>& minLife,
                           std::array<int32_t, 4>& maxLife);

    float fLife = -1;
    std::array<int32_t, 4> nMinLife{};
    std::array<int32_t, 4> nMaxLife{};
    int32_t nAddPosY = 0;
    const StageSpecBlock* blockSpec = nullptr;
    bool isSFXPlayed = false;

    platform::GameObject* objBlock = nullptr;
    platform::Sprite* uiBlockBase = nullptr;
    platform::GameObject* objBlockSkill = nullptr;
    platform::Sprite* uiBlockSkill = nullptr;
    platform::Label* uiLifeText = nullptr;

    // The face sprite name shown now (what a player sees).
    std::string_view FaceSprite() const;
    std::string_view LifeText() const;

    // Contact handling (public so that tests and the plane can drive it directly).
    void OnContact(platform::GameObject& other);
    // Finds the block's parts among its children (also after it is copied).
    void Bind();
    void RemapReferences(const platform::CloneMap&) override { Bind(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnTriggerEnter(platform::GameObject& other) override;

private:
    void CheckBlockLife();
    void SetLifeText();
    void ShowEffect(float fAmount, float fDuration);
    void MakeSkillEffect();
    void SetFace(int32_t level);

    // The squash after a hit: down to `squashAmount` in half the time, then back to 1.
    float squashAmount_ = 1;
    float squashSeconds_ = 0;
    float squashElapsed_ = 0;
    bool squashing_ = false;
    // Set while the block's own area destruction runs, so it is not destroyed a second time.
    bool destroying_ = false;
    char lifeText_[24] = {};
};
