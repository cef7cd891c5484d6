#pragma once
// A player's stand-in for balancing runs: it looks at the screen (positions, life numbers, item
// visuals, the shown power and speed levels) and moves the one finger a player would. It keeps
// the plane under the weakest column it can reach, dodges what it cannot break in time, and
// takes items on the way.
#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

class PlayBlock;

class Autopilot : public platform::Component {
public:
    static constexpr int kColumns = 5;
    // The furthest a finger moves in one frame, in viewport widths.
    static constexpr float kMaxFingerStep = 0.03f;

    // Where the finger goes: held at a viewport point (0..1, y up), or lifted. The program routes
    // it into the backend's touch input, which takes effect from the next frame, as a finger's
    // movement does.
    using FingerSink = std::function<void(bool held, platform::Vec2 viewport)>;
    void SetFingerSink(FingerSink sink) { sink_ = std::move(sink); }

    // A life number as the label shows it ("1,234", "12.3K", "1.23M"); -1 when unreadable.
    static float ParseLifeText(std::string_view text);

    // The column (1 to 5) the bot chose last; 0 before the first choice.
    int32_t TargetColumn() const { return target_; }

protected:
    void LateUpdate() override;

private:
    struct Seen {
        const void* object = nullptr;
        float y = 0;
    };
    struct Column {
        float firstHitSeconds = 1e9f;  // when the nearest unbreakable or unbroken block reaches the plane
        float clearSeconds = 0;        // firing time needed for what must be broken here
        bool safe = true;
        float itemBonus = 0;
        float dangerSeconds = 1e9f;    // time until this column kills the plane when staying
    };

    float VelocityOf(const void* object, float y) const;
    void Release();
    void Press(float x, float y);
    void Hold(float x, float y);

    FingerSink sink_;
    std::vector<Seen> seen_;
    std::vector<Seen> seenNext_;
    std::vector<std::pair<float, PlayBlock*>> order_;  // this frame's blocks by height; kept to reuse its room
    std::array<Column, kColumns> columns_{};
    int32_t target_ = 0;
    bool fingerDown_ = false;
    float fingerX_ = 0.5f;
    float fingerY_ = 0.2f;
    float lastFallSpeed_ = 400.0f;  // layout units per second, a first guess before anything moved
};
