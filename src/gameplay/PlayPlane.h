#pragma once
// The player's plane: follows the finger sideways, fires volleys while the run is live, carries
// the hit circle (crashes) and the magnet circle (items), the shields and the fever gauge pieces.
// A crash plays the explosion, whose end hands over to the run's crash handling.
#include <array>
#include <cstdint>

#include "platform/Component.h"
#include "platform/Task.h"
#include "presentation/SoundManager.h"

struct CustomizeSpecPlane;
namespace platform {
class GameObject;
class Sprite;
class CircleCollider;
}  // namespace platform

// The explosion's timeline; its four moments in order, then the hand-over.
class PlaneExplosion : public platform::Component {
public:
    static constexpr float kWhite1Seconds = 0.15f;
    static constexpr float kWhite2Seconds = 0.3f;
    static constexpr float kWhite3Seconds = 0.45f;
    static constexpr float kEndSeconds = 1.0f;

    void Play();
    void StartEffect();
    void ShowWhitekBG();
    void ShowWhitekBG2();
    void ShowWhitekBG3();
    void EndEffect();

protected:
    void Update() override;

private:
    float elapsed_ = 0;
    int step_ = 0;
};

class PlayPlane : public platform::Component {
public:
    void Initialize(int32_t nID);
    void MakeBullet();
    void StartFiring();
    void StopFiring();
    // A trigger contact with the hit circle.
    void CollisionCheck(platform::GameObject& other);
    void DestroyPlane();
    void ShieldUp();
    void ShieldDown();
    void FeverOn();
    void FeverOff();
    void ReVive();
    // The 3 s of invincibility after a revive.
    void StartInvincible();

    float X() const;
    float Y() const;
    bool IsExploding() const;
    bool IsShieldShown() const;

    platform::Sprite* uiPlane = nullptr;
    platform::CircleCollider* HitCircle = nullptr;
    platform::CircleCollider* MagnetCollider = nullptr;
    platform::GameObject* objShield = nullptr;
    platform::GameObject* objFever = nullptr;
    platform::GameObject* objFeverShield = nullptr;
    platform::Sprite* ShieldGaugeSprite = nullptr;
    std::array<platform::GameObject*, 8> objFeverGauge{};
    std::array<platform::GameObject*, 3> objShotEffect{};
    platform::GameObject* objJet = nullptr;
    platform::GameObject* objPropeller = nullptr;
    platform::GameObject* objExplosion = nullptr;
    PlaneExplosion* explosion = nullptr;

    float fSpeed = 1;
    float fPlaneWidth = 0;
    int32_t nGroupType = 0;
    SoundManager::Clip SFXClip{};
    bool bIsShot = false;
    bool isInvincible = false;
    const CustomizeSpecPlane* planeSpec = nullptr;
    bool isShieldBonusPlane = false;
    float shieldGaugeTime = 0;
    float prevMousePosition[3] = {0, 0, 0};

    // Real seconds left of the shield-down window and of the revive invincibility.
    float shieldDownLeft = 0;
    float invincibleLeft = 0;

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(platform::GameObject& other) override;

private:
    platform::Task FiringTask();
    void UpdateInvincibility(float realDt);
    void Steer();
    // The steering keys, the gamepad's stick, or the pointer when the plane follows it.
    void SteerByKeysOrPointer();
    static constexpr float kKeySteerFieldsPerSecond = 1.1f;  // field widths a second at full deflection

    platform::TaskHandle firing_;
    float blinkElapsed_ = 0;
};
