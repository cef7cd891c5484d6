#pragma once
// One bullet of a volley: flies straight up and returns to its pool above the top edge or on
// touching a block. The block applies the damage.
#include <cstdint>

#include "platform/Component.h"

namespace platform {
class Sprite;
class GameObject;
}

class Bullet : public platform::Cloneable<Bullet> {
public:
    // Wears the look of bullet row `nId` and takes the standard speed.
    void Initialize(int32_t nId);
    void OnContact(platform::GameObject& other);
    void Bind();
    void RemapReferences(const platform::CloneMap&) override { Bind(); }

    platform::GameObject* objBullet = nullptr;
    platform::Sprite* uiBullet = nullptr;
    float fSpeed = 0;  // scene units (half screen heights) per second
    int32_t nBulletId = 0;

protected:
    void Awake() override;
    void Update() override;
    void OnTriggerEnter(platform::GameObject& other) override;
};
