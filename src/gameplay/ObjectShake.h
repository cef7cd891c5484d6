#pragma once
// The camera's jolt for crashes and bomb blasts. It runs on real time, so it plays out even
// while the game is paused.
#include "platform/Component.h"

class ObjectShake : public platform::Component {
public:
    void Shake(float fAmont, float fDuration);
    void ZoomEffect(float fAmont, float fDuration);

    // The camera's orthographic half-height in scene units (1 at rest).
    float OrthographicSize() const { return orthographicSize_; }
    bool bIsShake = false;
    bool bIsZoom = false;
    float fDuration = 0;
    float fAmont = 0;
    float fTime = 0;
    bool bIsChecker = false;

protected:
    void OnEnable() override;
    void Update() override;

private:
    bool restKnown_ = false;
    float restX_ = 0, restY_ = 0;
    float startX_ = 0, startY_ = 0, endX_ = 0, endY_ = 0;
    float zoomAmount_ = 1;
    float orthographicSize_ = 1;
};
