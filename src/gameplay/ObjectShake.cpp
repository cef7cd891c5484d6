/*
 * Jolts its object's position, its orthographic size or both by alternating between two states
 * each frame while the swing fades. Both effects share one clock and duration, so starting one
 * restarts the timing of the other.
 */
#include "gameplay/ObjectShake.h"

#include "gameplay/GamePlayManager.h"
#include "platform/GameObject.h"
#include "platform/Time.h"

void ObjectShake::OnEnable() {
    // Only the first enable records the rest position; a later one could catch the object
    // displaced in mid-shake.
    if (restKnown_) return;
    const auto pos = gameObject().localPosition();
    restX_ = pos.x;
    restY_ = pos.y;
    restKnown_ = true;
}

void ObjectShake::Shake(float amount, float duration) {
    startX_ = restX_;
    startY_ = restY_;
    endX_ = 0;
    endY_ = amount;
    fAmont = amount;
    fDuration = duration;
    fTime = 0;
    bIsChecker = true;
    bIsShake = true;
    GamePlayManager::Instance()->Vibrate();
}

void ObjectShake::ZoomEffect(float amount, float duration) {
    zoomAmount_ = amount;
    fDuration = duration;
    fTime = 0;
    bIsZoom = true;
}

void ObjectShake::Update() {
    if (!bIsShake && !bIsZoom) return;
    const bool flip = bIsChecker;
    if (fTime <= fDuration) {
        // The swing is widest at t = 0 and reaches rest at t = 1. With rest at 0 and amount 10, y
        // is 5 or -5 halfway.
        const float t = fDuration > 0 ? fTime / fDuration : 1.0f;
        if (bIsShake) {
            const float px = endX_ + (startX_ - endX_) * t;
            const float py = endY_ + (startY_ - endY_) * t;
            gameObject().SetLocalPosition(platform::Vec2{flip ? -px : px, flip ? -py : py});
        }
        if (bIsZoom) orthographicSize_ = flip ? zoomAmount_ + (1.0f - zoomAmount_) * t : 1.0f;
        bIsChecker = !bIsChecker;
        fTime += platform::Time::unscaledDeltaTime();
        return;
    }
    if (bIsShake) gameObject().SetLocalPosition(platform::Vec2{restX_, restY_});
    orthographicSize_ = 1.0f;
    bIsShake = bIsZoom = false;
}
