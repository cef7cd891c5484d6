/*
 * Runs the player's plane frame by frame: it steers, fires, counts down its shield and
 * invincibility timers, and turns trigger contacts into crashes. Initialize resets the parts that
 * Awake found and must succeed before the plane is used. A harmful contact goes through
 * CollisionCheck to either the run manager's ShieldDown or DestroyPlane, which starts the
 * explosion timeline. The end of that timeline switches the plane off and calls GameOver. ReVive
 * switches it on again, and StartInvincible makes it touchable. The hit circle's enabled state is
 * shared by all these steps, so each one that turns it off relies on a later one to turn it back
 * on.
 */
#include "gameplay/PlayPlane.h"

#include <algorithm>
#include <cmath>

#include "data/records/CustomizeSpecPlane.h"
#include "gameplay/BombBlock.h"
#include "gameplay/Bullet.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/ObjectShake.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayField.h"
#include "gameplay/PlayScreen.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "player/PlayerPreferences.h"
#include "registry/RunData.h"

namespace {
constexpr float kCrashShakeAmount = 50.0f;
constexpr float kCrashShakeSeconds = 0.5f;
// Degrees added on each call of Update, not per second, so the gauge's turning rate follows the
// frame rate.
constexpr float kGaugeSpinDegrees = -10.0f;

// Bullet offsets of a volley by the number of extra shooting lines.
constexpr std::array<std::array<float, 3>, 3> kVolleyX = {{{0, 0, 0}, {-32, 32, 0}, {-64, 64, 0}}};
// Bullets used from each row of kVolleyX; the trailing zeros in the shorter rows are padding. With
// 1 extra line the row is {-32, 32, 0} and the size 2, so only the pair at -32 and 32 is fired.
constexpr std::array<int, 3> kVolleySize = {1, 2, 3};
}  // namespace

// ---- PlaneExplosion ----

void PlaneExplosion::Play() {
    // The timeline restarts from zero, so the same component serves every crash. Switching the
    // object on is also what makes IsExploding true.
    elapsed_ = 0;
    step_ = 0;
    gameObject().SetActive(true);
}

// The tests are separate ifs, not an else chain, so one long frame catches up in order. If the
// first frame lasts 0.5 s, the start and all three flashes run in it, and only the end at 1.0 s is
// left for later.
void PlaneExplosion::Update() {
    elapsed_ += platform::Time::deltaTime();
    if (step_ == 0) { StartEffect(); step_ = 1; }
    if (step_ == 1 && elapsed_ >= kWhite1Seconds) { ShowWhitekBG(); step_ = 2; }
    if (step_ == 2 && elapsed_ >= kWhite2Seconds) { ShowWhitekBG2(); step_ = 3; }
    if (step_ == 3 && elapsed_ >= kWhite3Seconds) { ShowWhitekBG3(); step_ = 4; }
    // The step moves to 5 before EndEffect runs. EndEffect calls out to GameOver, and a Play made
    // from there would have its reset overwritten if the step were set afterwards.
    if (step_ == 4 && elapsed_ >= kEndSeconds) { step_ = 5; EndEffect(); }
}

static PlayPlane* OwningPlane(platform::GameObject& explosionObject) {
    return explosionObject.GetComponentInParent<PlayPlane>();
}

// Hides only the body sprite, through its alpha. The plane's object has to stay active because the
// explosion is looked up as its descendant and runs under it. EndEffect restores the alpha for the
// next life.
void PlaneExplosion::StartEffect() {
    if (PlayPlane* plane = OwningPlane(gameObject()); plane && plane->uiPlane) plane->uiPlane->alpha = 0.0f;
}
namespace {
void Flash(float alpha) {
    if (IPlayScreen* screen = GamePlayManager::Instance()->PlayScreen()) screen->SetWhiteOverlay(true, alpha);
}
}  // namespace

void PlaneExplosion::ShowWhitekBG() { Flash(0.5f); }
void PlaneExplosion::ShowWhitekBG2() { Flash(0.75f); }
void PlaneExplosion::ShowWhitekBG3() { Flash(1.0f); }

// Everything about the plane is settled before GameOver is called: the alpha is back at 1,
// IsExploding is false and the plane is inactive. GameOver comes last so that whatever it starts
// finds that state. The white overlay is not cleared here.
void PlaneExplosion::EndEffect() {
    PlayPlane* plane = OwningPlane(gameObject());
    if (plane && plane->uiPlane) plane->uiPlane->alpha = 1.0f;
    gameObject().SetActive(false);
    if (plane) plane->gameObject().SetActive(false);
    GamePlayManager::Instance()->GameOver();
}

// ---- PlayPlane ----

void PlayPlane::Awake() {
    platform::GameObject& root = gameObject();
    platform::GameObject* body = root.FindChild("Plane");
    uiPlane = body ? body->GetComponent<platform::Sprite>() : nullptr;
    HitCircle = root.GetComponent<platform::CircleCollider>();
    platform::GameObject* magnet = root.FindChild("Magnet");
    MagnetCollider = magnet ? magnet->GetComponent<platform::CircleCollider>() : nullptr;
    objShield = root.FindChild("Shield");
    objFever = root.FindChild("FeverHolder");
    objFeverShield = root.FindChild("FeverShield");
    platform::GameObject* gauge = root.FindChild("ShieldGauge");
    ShieldGaugeSprite = gauge ? gauge->GetComponent<platform::Sprite>() : nullptr;
    static constexpr std::array<std::string_view, 8> kGauge = {"Gauge0", "Gauge1", "Gauge2", "Gauge3",
                                                               "Gauge4", "Gauge5", "Gauge6", "Gauge7"};
    // The gauge pieces are children of the fever holder, not of the root, so they turn with it in
    // Update.
    for (size_t i = 0; i < kGauge.size(); ++i) objFeverGauge[i] = objFever ? objFever->FindChild(kGauge[i]) : nullptr;
    static constexpr std::array<std::string_view, 3> kShot = {"ShotEffect1", "ShotEffect2", "ShotEffect3"};
    for (size_t i = 0; i < kShot.size(); ++i) objShotEffect[i] = root.FindChild(kShot[i]);
    objJet = root.FindChild("Jet");
    objPropeller = root.FindChild("Propeller");
    objExplosion = root.FindChild("Explosion");
    if (objExplosion) {
        explosion = objExplosion->GetComponent<PlaneExplosion>();
        if (!explosion) explosion = &objExplosion->AddComponent<PlaneExplosion>();
    }
}

float PlayPlane::X() const { return gameObject().localPosition().x; }
float PlayPlane::Y() const { return gameObject().localPosition().y; }
// True from Play until EndEffect or Initialize switches the explosion object off. Update and
// UpdateInvincibility rely on it to leave a crashing plane alone.
bool PlayPlane::IsExploding() const { return objExplosion && objExplosion->activeSelf(); }
bool PlayPlane::IsShieldShown() const { return objShield && objShield->activeSelf(); }

// Can be called again for each run, so it puts back whatever a previous run may have changed:
// timers, colliders, effects, firing and the drag position. An id without a row throws before any
// of the parts are touched.
void PlayPlane::Initialize(int32_t nID) {
    isInvincible = false;
    invincibleLeft = 0;
    shieldDownLeft = 0;
    planeSpec = rundata::Plane(nID);
    if (!planeSpec) throw GameError(Format("[PlayPlane] no plane row for id {0}", nID));
    if (uiPlane) {
        uiPlane->spriteName.assign(planeSpec->Sprite);
        uiPlane->alpha = 1.0f;
    }
    const float width = uiPlane ? uiPlane->size.x : 160.0f;
    // Holds half the sprite's width, in spite of the name. With the fallback width of 160 it is
    // 80, which keeps the plane's centre within -432 to 432, and the hit circle's radius is 160 *
    // 0.4 * 0.5 = 32.
    fPlaneWidth = width / 2.0f;
    if (HitCircle) {
        HitCircle->radius = width * PlayConstants::HitBox * 0.5f;
        HitCircle->SetEnabled(true);
    }
    if (MagnetCollider) {
        // MagnetRange is a multiple of the half width. Zero or less turns the magnet off, and
        // UpdateInvincibility repeats that test before it turns the circle on again.
        MagnetCollider->radius = fPlaneWidth * planeSpec->MagnetRange;
        MagnetCollider->SetEnabled(planeSpec->MagnetRange > 0);
    }
    fSpeed = planeSpec->MovementSpeed;
    if (objShield) objShield->SetActive(false);
    if (objFever) objFever->SetActive(true);
    if (objFeverShield) objFeverShield->SetActive(false);
    for (platform::GameObject* piece : objFeverGauge)
        if (piece) piece->SetActive(false);
    nGroupType = planeSpec->GroupID;
    if (objPropeller) objPropeller->SetActive(nGroupType == 1);
    if (objJet) objJet->SetActive(nGroupType != 1);
    if (objExplosion) objExplosion->SetActive(false);
    for (platform::GameObject* effect : objShotEffect)
        if (effect) effect->SetActive(false);
    SFXClip = SoundManager::Instance()->GetSFXAudioClip(planeSpec->ShootSound);
    StopFiring();
    // Also guards the division by ShieldCoolTime in Update, which is reached only when this is
    // true.
    isShieldBonusPlane = planeSpec->ShieldCoolTime > 0;
    shieldGaugeTime = 0;
    if (ShieldGaugeSprite) ShieldGaugeSprite->fillAmount = 0.0f;
    prevMousePosition[0] = prevMousePosition[1] = prevMousePosition[2] = 0;
}

// Fires one volley from the plane's present position. The number of extra lines picks both the
// muzzle effect and the row of offsets. The sound and the effects come before the range check, so
// a count outside 0 to 2 still sounds but shows no effect and fires nothing.
void PlayPlane::MakeBullet() {
    GamePlayManager* gm = GamePlayManager::Instance();
    SoundManager::Instance()->PlaySFXOneShot(SoundManager::eSFX_BulletShot, SFXClip);
    const int32_t lines = gm->nMultiShotCount();
    for (size_t i = 0; i < objShotEffect.size(); ++i)
        if (objShotEffect[i]) objShotEffect[i]->SetActive(static_cast<int32_t>(i) == lines);
    if (lines < 0 || lines > 2) return;
    const float x = X();
    // With the plane at y = -400 the bullets start at -235. The sum is in the plane's local space,
    // so the layer the bullets go to must share that space.
    const float y = Y() + PlayConstants::BulletMuzzleY;
    platform::GameObject* layer = gm->PlayScreen() ? gm->PlayScreen()->PlayLayer() : gameObject().parent();
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    const size_t row = static_cast<size_t>(lines);
    for (int i = 0; i < kVolleySize[row]; ++i) {
        Bullet* bullet = pools->GetBulletFromPool(layer);
        bullet->gameObject().SetActive(true);
        bullet->gameObject().SetLocalPosition(platform::Vec2{x + kVolleyX[row][static_cast<size_t>(i)], y});
    }
}

platform::Task PlayPlane::FiringTask() {
    while (bIsShot) {
        MakeBullet();
        // The value is used as the wait in seconds between volleys. It is read again after each
        // one, so a change in shooting speed applies from the next wait without restarting the
        // task.
        co_await platform::WaitSeconds{GamePlayManager::Instance()->fBulletSpeed()};
    }
}

void PlayPlane::StartFiring() {
    // The flag has to be true before the task first tests it, or the loop would end at once.
    // Stopping the old task first keeps a repeated call from running two loops and doubling the
    // fire.
    bIsShot = true;
    StopTask(firing_);
    firing_ = StartTask(FiringTask());
}

void PlayPlane::StopFiring() {
    bIsShot = false;
    StopTask(firing_);
}

void PlayPlane::Update() {
    if (objFever) objFever->SetLocalRotation(objFever->localRotation() + kGaugeSpinDegrees);
    // Runs on real time and ahead of the pause check below, so both protection timers keep
    // counting down while the time scale is 0.
    UpdateInvincibility(platform::Time::unscaledDeltaTime());
    if (platform::Time::timeScale() == 0) return;
    GamePlayManager* gm = GamePlayManager::Instance();
    IPlayScreen* screen = gm->PlayScreen();
    if ((screen && screen->IsPlaneFlying()) || IsExploding()) {
        // All zeros means that no drag is under way. A finger held through the flight or the
        // explosion then only sets a new starting point on the first frame after it, and the plane
        // does not jump by the distance moved meanwhile.
        prevMousePosition[0] = prevMousePosition[1] = prevMousePosition[2] = 0;
        return;
    }
    // During fever all pieces are lit; otherwise the first nNowFever of them are.
    for (size_t i = 0; i < objFeverGauge.size(); ++i)
        if (objFeverGauge[i]) objFeverGauge[i]->SetActive(gm->bIsFever() || static_cast<int32_t>(i) < gm->nNowFever());

    // The gauge charges only while no shield is shown, and showing one empties it. With a cool
    // time of 20, for example, 5 s without a shield fill it to 0.25, and at 20 s it empties and
    // asks the manager for a shield. It stands still during flights and explosions because Update
    // has returned by then.
    if (isShieldBonusPlane && planeSpec) {
        if (IsShieldShown()) {
            shieldGaugeTime = 0;
            if (ShieldGaugeSprite) ShieldGaugeSprite->fillAmount = 0.0f;
        } else {
            shieldGaugeTime += platform::Time::deltaTime();
            if (ShieldGaugeSprite) ShieldGaugeSprite->fillAmount = shieldGaugeTime / planeSpec->ShieldCoolTime;
            if (shieldGaugeTime >= planeSpec->ShieldCoolTime) {
                shieldGaugeTime = 0;
                if (ShieldGaugeSprite) ShieldGaugeSprite->fillAmount = 0.0f;
                gm->ShieldUp(true);
            }
        }
    }
    Steer();
}

void PlayPlane::Steer() {
    // A touch on a popup over the run is the popup's, not the plane's.
    if (IPlayScreen* screen = GamePlayManager::Instance()->PlayScreen(); screen && !screen->RunOnScreen()) {
        prevMousePosition[0] = prevMousePosition[1] = prevMousePosition[2] = 0;
        return;
    }
    // Keys and pointer go first; a held touch then adds its own movement to the position they
    // left.
    SteerByKeysOrPointer();
    const platform::Vec2 touch = platform::Input::TouchViewport();
    if (platform::Input::TouchDown()) {
        // A new touch only records where it began, so the plane moves by the finger's travel and
        // not to the finger. This also replaces the position left by the previous touch, which is
        // not cleared on release.
        prevMousePosition[0] = touch.x;
        prevMousePosition[1] = touch.y;
        return;
    }
    if (!platform::Input::TouchHeld()) return;
    const bool none = prevMousePosition[0] == 0 && prevMousePosition[1] == 0 && prevMousePosition[2] == 0;
    if (!none) {
        GamePlayManager* gm = GamePlayManager::Instance();
        IPlayScreen* screen = gm->PlayScreen();
        if (screen && screen->IsGuideShown() && !gm->bIsFever()) screen->HideGuide();
        const float half = PlayConstants::FieldWidth / 2.0f;
        // Moves by the change since the last frame. At fSpeed 1, a move of 0.065 of the viewport
        // gives 0.065 * 1024 / 0.65 = 102.4 units. The clamp keeps the whole sprite inside the
        // field.
        const float x = std::clamp(X() + fSpeed * (touch.x - prevMousePosition[0]) * PlayConstants::FieldWidth /
                                             PlayConstants::SteeringSpan,
                                   fPlaneWidth - half, half - fPlaneWidth);
        gameObject().SetLocalPosition(platform::Vec2{x, -PlayConstants::DefaultPlaneVerticalPos});
    }
    // Recorded even when the clamp held the plane at an edge, so it moves back as soon as the
    // finger turns round.
    prevMousePosition[0] = touch.x;
    prevMousePosition[1] = touch.y;
}

void PlayPlane::SteerByKeysOrPointer() {
    const float half = PlayConstants::FieldWidth / 2.0f;
    float x = X();
    const float axis = platform::Input::SteerAxis();
    const PlayerPreferences* preferences = PlayerPreferences::Instance();
    // Following is off while a touch is held; otherwise the pointer would pull the plane under the
    // finger and cancel the relative drag.
    const bool follow = preferences && preferences->PointerFollow() && platform::Input::PointerInside() &&
                        !platform::Input::TouchHeld();
    if (axis != 0) {
        // As fast as a brisk drag: the whole field in about a second.
        x += axis * fSpeed * kKeySteerFieldsPerSecond * PlayConstants::FieldWidth * platform::Time::deltaTime();
    } else if (follow) {
        const platform::Vec2 layout = platform::Screen::ViewportToLayout(platform::Input::PointerViewport());
        const platform::GameObject* parent = gameObject().parent();
        // The pointer is converted into the parent's space because the plane is placed by its
        // local position.
        x = parent ? parent->InverseTransformPoint(layout).x : layout.x;
    } else {
        return;
    }
    x = std::clamp(x, fPlaneWidth - half, half - fPlaneWidth);
    // Leaves when nothing would change, so a resting pointer or a key pressed against the edge
    // does not dismiss the guide.
    if (x == X()) return;
    GamePlayManager* gm = GamePlayManager::Instance();
    if (IPlayScreen* screen = gm->PlayScreen(); screen && screen->IsGuideShown() && !gm->bIsFever()) screen->HideGuide();
    gameObject().SetLocalPosition(platform::Vec2{x, -PlayConstants::DefaultPlaneVerticalPos});
}

void PlayPlane::OnTriggerEnter(platform::GameObject& other) { CollisionCheck(other); }

// Decides by object name and by state, in an order that matters. Super power comes before
// invincibility, so a powered plane destroys live blocks even while invincible and takes no harm
// from anything. After that, only contacts named as numbered blocks or bomb blasts count.
void PlayPlane::CollisionCheck(platform::GameObject& other) {
    const std::string_view name = other.name();
    if (name.find("Bullet") != std::string_view::npos) return;
    GamePlayManager* gm = GamePlayManager::Instance();
    if (gm->bIsSuperPower()) {
        Block* block = other.GetComponentInParent<Block>();
        if (block && block->Checker.nBlock == 0 && block->IsLive()) {
            if (block->Checker.nBlockType == BombBlock::BlockId) {
                if (auto* bomb = dynamic_cast<BombBlock*>(block)) bomb->DestroyBlock();
            } else if (auto* numbered = dynamic_cast<PlayBlock*>(block)) {
                numbered->DestroyBlock(false, false);
            }
        }
        return;
    }
    if (isInvincible) return;
    const bool numbered = name.find("PlayBlock") != std::string_view::npos;
    const bool blast = name.find("BombEffect") != std::string_view::npos;
    if (!numbered && !blast) return;
    SoundManager::Instance()->PlaySFX(SoundManager::eSFX_Crash);
    // A numbered block whose centre is 40 or more below the plane's has already been passed: with
    // the plane at -400, one at -440 does no harm. Blasts skip this test.
    if (numbered && other.localPosition().y <= Y() - PlayConstants::BlockHitOffsetY) return;
    if (gm->CameraShake()) gm->CameraShake()->Shake(kCrashShakeAmount, kCrashShakeSeconds);
    // With a shield left, the loss goes through the manager, which keeps the count, rather than
    // straight to this class's ShieldDown.
    if (gm->nShieldCount() <= 0) {
        DestroyPlane();
    } else {
        gm->ShieldDown();
    }
}

void PlayPlane::DestroyPlane() {
    shieldGaugeTime = 0;
    if (ShieldGaugeSprite) ShieldGaugeSprite->fillAmount = 0.0f;
    // With the circle off, no second crash can come from it during the explosion. Both circles
    // stay off through the fly-back: StartInvincible restores the hit circle, and the end of the
    // invincibility restores the magnet.
    if (HitCircle) HitCircle->SetEnabled(false);
    if (MagnetCollider) MagnetCollider->SetEnabled(false);
    StopFiring();
    if (explosion) explosion->Play();
}

void PlayPlane::ShieldUp() {
    if (objShield) objShield->SetActive(true);
}

// Protects by switching the hit circle off for half a real second instead of setting isInvincible,
// so there is no blinking and the magnet circle is left as it is. UpdateInvincibility switches the
// circle on again.
void PlayPlane::ShieldDown() {
    if (HitCircle) HitCircle->SetEnabled(false);
    if (objShield) objShield->SetActive(false);
    shieldDownLeft = PlayConstants::InvincibleSecondsAfterShieldDown;
}

void PlayPlane::FeverOn() {
    if (objFeverShield) objFeverShield->SetActive(true);
}

void PlayPlane::FeverOff() {
    if (objFeverShield) objFeverShield->SetActive(false);
}

// Only makes the plane visible again, without the muzzle effect left from its last volley. Firing
// and collisions wait until the flight back has ended.
void PlayPlane::ReVive() {
    const int32_t lines = GamePlayManager::Instance()->nMultiShotCount();
    if (lines >= 0 && lines < 3 && objShotEffect[static_cast<size_t>(lines)])
        objShotEffect[static_cast<size_t>(lines)]->SetActive(false);
    gameObject().SetActive(true);
}

// The hit circle comes back on while isInvincible makes CollisionCheck ignore harm. Contacts are
// still reported, so super power keeps working during these seconds.
void PlayPlane::StartInvincible() {
    if (HitCircle) HitCircle->SetEnabled(true);
    isInvincible = true;
    invincibleLeft = PlayConstants::InvincibleSecondsAfterRevive;
    blinkElapsed_ = 0;
}

void PlayPlane::UpdateInvincibility(float realDt) {
    if (shieldDownLeft > 0) {
        shieldDownLeft -= realDt;
        // A plane that is exploding must not become touchable again, even if the shield window
        // runs out meanwhile.
        if (shieldDownLeft <= 0 && HitCircle && !IsExploding()) HitCircle->SetEnabled(true);
    }
    if (invincibleLeft <= 0) return;
    invincibleLeft -= realDt;
    blinkElapsed_ += realDt;
    if (invincibleLeft <= 0) {
        isInvincible = false;
        if (uiPlane) uiPlane->alpha = 1.0f;
        // DestroyPlane turned the magnet off, and it returns only here, after the full
        // invincibility time.
        if (MagnetCollider && planeSpec && planeSpec->MagnetRange > 0) MagnetCollider->SetEnabled(true);
        return;
    }
    // Blink: towards the faint alpha and back, 0.1 s each way.
    const float period = PlayConstants::InvinciblePlaneAlphaSeconds;
    // Runs from 0 to 2 over each 0.2 s, and t folds it into a triangle. At 0.15 s the phase is 1.5
    // and t is 0.5, so the alpha is 1 - 0.95 * 0.5 = 0.525.
    const float phase = std::fmod(blinkElapsed_, 2 * period) / period;
    const float t = phase <= 1 ? phase : 2 - phase;
    if (uiPlane) uiPlane->alpha = 1.0f + (PlayConstants::InvinciblePlaneAlpha - 1.0f) * t;
}
