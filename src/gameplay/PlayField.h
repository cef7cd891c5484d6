#pragma once
// Play-field geometry and the run's fixed tuning values. All positions are local positions in
// the play layer, in layout units: 1024 wide, height H from the screen's aspect ratio, origin at
// the centre, y up. Speeds of falling things are in lines (200 layout units) per second.
#include <array>
#include <cmath>
#include <cstdint>

#include "data/PatternReader.h"
#include "platform/Math.h"

struct PlayConstants {
    static constexpr float BlockHeight = 200.0f;             // layout units per line
    static constexpr float FieldWidth = 1024.0f;             // layout units
    static constexpr float DefaultPlaneVerticalPos = 400.0f; // the plane flies at y = -400
    static constexpr float FastBlockExtraStartY = 300.0f;    // fast blocks start this much higher
    static constexpr float FallBelowBottom = 100.0f;         // falls end this far below the bottom edge
    static constexpr float WarningMarkerY = -124.0f;         // where a fast block's warning shows

    static constexpr int ShootingLineMax = 3;
    static constexpr float ShootingSpeedMin = 0.025f;   // seconds between volleys, at best
    static constexpr int FeverGaugeMax = 5;
    static constexpr float FeverBlockSpeed = 12.5f;     // lines per second during fever
    static constexpr float FeverTimeMax = 5.0f;         // seconds of game time
    static constexpr float FeverEndMoveTime = 0.8f;     // seconds before the first pattern after fever
    static constexpr int ShieldMax = 1;
    static constexpr int ContinueCount = 2;             // ordinary continue offers per run
    static constexpr float BgmDelaySeconds = 3.0f;

    static constexpr float HitBox = 0.4f;               // hit circle diameter / plane width
    static constexpr float BlockHitOffsetY = 40.0f;     // a block this far below the plane does no harm
    static constexpr float BulletSpeed = 2.0f;          // scene units (half screen heights) per second
    static constexpr float BulletMuzzleY = 165.0f;      // bullets start this far above the plane
    static constexpr float BulletLeaveAbove = 40.0f;    // bullets return this far above the top edge
    static constexpr float InvincibleSecondsAfterRevive = 3.0f;     // real seconds
    static constexpr float InvincibleSecondsAfterShieldDown = 0.5f; // real seconds
    static constexpr float InvinciblePlaneAlpha = 0.05f;
    static constexpr float InvinciblePlaneAlphaSeconds = 0.1f;
    static constexpr float SteeringSpan = 0.65f;        // viewport fraction that moves the plane 1024 units

    static constexpr float MagnetInitialSpeedPerSeconds = 1000.0f;
    static constexpr float MagnetAccelerationPerSeconds = 2000.0f;
    static constexpr float BombBlockDestroyOffsetY = 180.0f;  // blast height above the plane
    static constexpr float BombExplodeY = -220.0f;
    static constexpr float WhiteFadePerSecond = 2.0f;

    static constexpr int FeverMapId = PatternReader::FeverMapId;
    static constexpr int FirstMapId = PatternReader::FirstMapId;
    static constexpr int MapCount = PatternReader::MapCount;  // maps 101 to 105

    // Base life ranges of numbered blocks by life level 1 to 4.
    static constexpr std::array<int, 4> InitialBlockLifeMin = {2, 4, 7, 10};
    static constexpr std::array<int, 4> InitialBlockLifeMax = {3, 6, 9, 12};
};

namespace playfield {

constexpr float FirstSlotX = -412.0f;
constexpr float SlotSpacing = 206.0f;

// x of a pattern slot 1 to 5.
constexpr float SlotX(int slot) { return FirstSlotX + SlotSpacing * static_cast<float>(slot - 1); }
// The slot whose x is nearest to `x` (not clamped to 1 to 5).
inline int SlotOf(float x) { return static_cast<int>(std::lround((x - FirstSlotX) / SlotSpacing)) + 1; }

// Where line L of a pattern (from 0) starts: above the top edge.
constexpr float LineStartY(int line, float fieldHeight, float extraY = 0.0f) {
    return static_cast<float>(line + 1) * PlayConstants::BlockHeight + fieldHeight / 2.0f + extraY;
}

// Where every fall ends: below the bottom edge.
constexpr float FallEndY(float fieldHeight) { return -(fieldHeight / 2.0f + PlayConstants::FallBelowBottom); }

// Seconds of game time to fall from `fromY` to the end at `linesPerSecond`.
constexpr float FallSeconds(float fromY, float fieldHeight, float linesPerSecond) {
    return (fromY - FallEndY(fieldHeight)) / (linesPerSecond * PlayConstants::BlockHeight);
}

// Scene units (the visible height is 2.0) to layout units.
constexpr platform::Vec2 Uniform(float scale) { return {scale, scale}; }

constexpr float SceneToLayout(float sceneUnits, float fieldHeight) { return sceneUnits * fieldHeight / 2.0f; }

}  // namespace playfield

// Collision layers: which objects meet is set once at start-up (RegisterPlayLayers).
namespace playlayer {
constexpr int Block = 1;   // numbered and bomb blocks
constexpr int Bullet = 2;
constexpr int Plane = 3;   // the plane's hit circle
constexpr int Magnet = 4;  // the plane's magnet circle: meets items only
constexpr int Item = 5;
constexpr int Blast = 6;   // bomb blast areas: meet the plane only
constexpr uint32_t Mask(int layer) { return 1u << layer; }
}  // namespace playlayer

// Names the layers for the scene documents and sets which of them meet.
void RegisterPlayLayers();
