/*
 * Moves a bullet straight up each frame and gives it back to its pool when it passes the top edge
 * or touches a block. The pool's owner calls Initialize for each shot to set look and speed;
 * damage is not dealt here.
 */
#include "gameplay/Bullet.h"

#include "data/records/CustomizeSpecBullet.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayField.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "registry/RunData.h"

void Bullet::Awake() { Bind(); }

void Bullet::Bind() {
    objBullet = &gameObject();
    platform::GameObject* look = gameObject().FindChild("Look");
    // The picture is on a "Look" child if there is one, otherwise on the bullet itself.
    uiBullet = look ? look->GetComponent<platform::Sprite>() : gameObject().GetComponent<platform::Sprite>();
}

void Bullet::Initialize(int32_t nId) {
    nBulletId = nId;
    // An unknown id leaves the former picture in place; the speed is set either way.
    if (const CustomizeSpecBullet* spec = rundata::Bullet(nId); spec && uiBullet) uiBullet->spriteName.assign(spec->Sprite);
    fSpeed = PlayConstants::BulletSpeed;
}

void Bullet::Update() {
    const float fieldHeight = GamePlayManager::Instance()->FieldHeight();
    const auto pos = gameObject().localPosition();
    const float y = pos.y + playfield::SceneToLayout(fSpeed, fieldHeight) * platform::Time::deltaTime();
    gameObject().SetLocalPosition(platform::Vec2{pos.x, y});
    // Height 0 is the middle of the field, so half the height is the top edge.
    if (y >= fieldHeight / 2.0f + PlayConstants::BulletLeaveAbove) ObjectPoolManager::Instance()->FreeBulletToPool(this);
}

void Bullet::OnTriggerEnter(platform::GameObject& other) { OnContact(other); }

void Bullet::OnContact(platform::GameObject& other) {
    const std::string_view name = other.name();
    // Matches the names GamePlayManager gives to placed blocks; items have another prefix, so
    // bullets pass through them.
    if (name.find("PlayBlock") != std::string_view::npos || name.find("BombBlock") != std::string_view::npos)
        ObjectPoolManager::Instance()->FreeBulletToPool(this);
}
