/*
 * Drives a block's fall through its game object's local position: StartFall sets up the motion,
 * then AdvanceFall steps it.
 */
#include "gameplay/Block.h"

#include "gameplay/PlayField.h"
#include "platform/GameObject.h"

float Block::X() const { return gameObject().localPosition().x; }
float Block::Y() const { return gameObject().localPosition().y; }
bool Block::IsLive() const { return gameObject().activeInHierarchy(); }

void Block::SetPosition(float x, float y) { gameObject().SetLocalPosition(platform::Vec2{x, y}); }

void Block::StartFall(float fieldHeight) {
    // Both speeds are read only here, so set them before the fall starts.
    const float from = Y();
    fall_.Start(from, playfield::FallEndY(fieldHeight),
                playfield::FallSeconds(from, fieldHeight, fSpeed + data.fMovementSpeed));
}

bool Block::AdvanceFall(float dt) {
    if (!fall_.running) return false;
    // Advance updates y in place; x stays as it was.
    float y = Y();
    const bool arrived = fall_.Advance(dt, y);
    SetPosition(X(), y);
    return arrived;
}
