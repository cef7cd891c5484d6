/*
 * Lets a bomb block fall and sets off its parts when they come low enough. BombBlock::Initialize
 * starts the fall and passes the start height and fall distance to each part; Update then moves
 * the block first and steps the parts at the new height. A part blinks its warning until it
 * reaches the blast height, explodes once, and shows its blast for a short time. The block goes
 * back to its pool on arrival at the bottom or when DestroyBlock is called, so its state is set
 * afresh at each Initialize.
 */
#include "gameplay/BombBlock.h"

#include "data/records/StageSpec.h"
#include "data/records/StageSpecBlock.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/ObjectShake.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayField.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Widgets.h"
#include "registry/RunData.h"

namespace {
constexpr float kZoomAmount = 0.95f;
constexpr float kZoomSeconds = 0.4f;
}  // namespace

// ---- Bomb ----

void Bomb::Awake() { Bind(); }

void Bomb::Bind() {
    platform::GameObject& self = gameObject();
    EffectObject = self.FindChild("Blast");
    platform::GameObject* area = self.FindChild("BombEffect");
    Collider = area ? area->GetComponent<platform::Collider>() : nullptr;
    platform::GameObject* warning = self.FindChild("Warning");
    WarningSprite = warning ? warning->GetComponent<platform::Sprite>() : nullptr;
    // The absence of a blast area is what marks the centre part; giving that part a "BombEffect"
    // child with a collider would change its height offset and what it hides.
    isCenterBomb = Collider == nullptr;
}

float Bomb::BlinkPeriod(float g, float current) {
    if (g <= 0) return current;
    if (g < 0.3f) return 0.5f;
    if (g < 0.6f) return 0.25f;
    return 0.1f;
}

void Bomb::Initialize(BombBlock* parent, float startY, float distance, SoundManager::Clip blastClip) {
    ParentBlock = parent;
    clip = blastClip;
    blastSecondsLeft = 0;
    if (EffectObject) EffectObject->SetActive(false);
    isBomb = false;
    fStartY = startY;
    fDistance = distance;
    fBombY = PlayConstants_BombExplodeY;
    elpasedTime = 0;
    warningPeriod = 0.5f;
    overlappedBlock = nullptr;
    if (Collider) Collider->gameObject().SetActive(false);
    if (WarningSprite) {
        // Explode switches this object off on the outer parts, so a reused block must switch it on
        // again.
        WarningSprite->gameObject().SetActive(true);
        WarningSprite->alpha = 1.0f;
    }
}

void Bomb::Step(float dt) {
    elpasedTime += dt;
    // The part's own height is the block's height plus its local offset. The centre part is
    // measured 200 units higher, so it explodes later than its offset alone would give.
    const float y = ParentBlock->Y() + gameObject().localPosition().y + (isCenterBomb ? 200.0f : 0.0f);
    if (!isBomb) {
        if (y <= fBombY) {
            Explode();
        } else if (WarningSprite) {
            // The share of the block's whole fall that is done: a start at 1000, a distance of
            // 2000 and y at 400 give 0.3. A zero distance counts as no progress.
            const float g = fDistance != 0 ? (fStartY - y) / fDistance : 0.0f;
            warningPeriod = BlinkPeriod(g, warningPeriod);
            // Even periods show the sign and odd ones hide it: at a period of 0.25 s, 0.6 s is
            // period 2 (shown) and 0.8 s is period 3 (hidden).
            const bool visible = static_cast<int>(elpasedTime / warningPeriod) % 2 == 0;
            WarningSprite->alpha = visible ? 1.0f : 0.0f;
        }
    } else if (blastSecondsLeft > 0) {
        blastSecondsLeft -= dt;
        if (blastSecondsLeft <= 0 && EffectObject) EffectObject->SetActive(false);
    }
}

void Bomb::Explode() {
    if (EffectObject) EffectObject->SetActive(true);
    blastSecondsLeft = BlastVisualSeconds;
    // From here Step takes its other branch, so the part cannot explode again before the next
    // Initialize.
    isBomb = true;
    GamePlayManager* gm = GamePlayManager::Instance();
    if (Collider) {
        overlappedBlock = nullptr;
        const uint32_t mask = playlayer::Mask(playlayer::Block) | playlayer::Mask(playlayer::Item);
        if (platform::Collider* hit = platform::Physics::OverlapPoint(Collider->WorldBounds().Centre(), mask)) {
            // The collider may sit on a child object, so the block is looked for upwards from it.
            overlappedBlock = hit->gameObject().GetComponentInParent<Block>();
        }
        Collider->gameObject().SetActive(true);
        // Items (nBlock 1) and other bomb blocks are left alone; just a numbered block under the
        // blast point is destroyed.
        if (overlappedBlock && overlappedBlock->Checker.nBlock == 0 &&
            overlappedBlock->Checker.nBlockType != BombBlock::BlockId) {
            if (auto* block = dynamic_cast<PlayBlock*>(overlappedBlock)) block->DestroyBlock(false, false);
        }
    }
    // Parts with "-L" in their name explode without sound or camera zoom, so paired parts need not
    // double them.
    if (gameObject().name().find("-L") == std::string_view::npos) {
        SoundManager::Instance()->PlaySFXOneShot(SoundManager::eSFX_BlockDestroy, clip);
        if (gm->CameraShake()) gm->CameraShake()->ZoomEffect(kZoomAmount, kZoomSeconds);
    }
    if (isCenterBomb) {
        ParentBlock->DisableBlock();
    } else if (WarningSprite) {
        WarningSprite->gameObject().SetActive(false);
    }
}

// ---- BombBlock ----

void BombBlock::Awake() { BindParts(); }

void BombBlock::BindParts() {
    platform::GameObject& root = gameObject();
    objBase = root.FindChild("Base");
    // Counting restarts from zero, since binding runs again on clones and must replace the old
    // pointers instead of adding to them.
    BombCount = 0;
    for (size_t i = 0; i < root.childCount() && BombCount < Bombs.size(); ++i) {
        platform::GameObject& child = root.child(i);
        // rfind with position 0 tests just the start of the name, so "Bomb2" matches and "MyBomb"
        // does not.
        if (child.name().rfind("Bomb", 0) != 0) continue;
        Bomb* part = child.GetComponent<Bomb>();
        if (!part) part = &child.AddComponent<Bomb>();
        part->Bind();
        Bombs[BombCount++] = part;
    }
}

void BombBlock::Initialize(const BlockData& block, int32_t nLine) {
    GamePlayManager* gm = GamePlayManager::Instance();
    const float fieldHeight = gm->FieldHeight();
    fall_.Stop();
    if (objBase) objBase->SetActive(true);
    isSFXPlayed = false;
    data = block;
    StageInfo = gm->CurrentStageSpec();
    StageSpecBlock_ = rundata::Block(block.nId);
    // Bomb blocks keep the stage's pace during fever.
    fSpeed = StageInfo->DefaultBlockSpeed;
    fStartY = playfield::LineStartY(nLine, fieldHeight);
    fEndY = playfield::FallEndY(fieldHeight);
    fDistance = fStartY - fEndY;
    // The position must be set before StartFall, which takes the current height as the start of
    // the fall.
    SetPosition(playfield::SlotX(block.nSlot), fStartY);
    StartFall(fieldHeight);

    SoundManager* sound = SoundManager::Instance();
    sfxHitClip = StageSpecBlock_ ? sound->GetSFXAudioClip(StageSpecBlock_->HitSound) : SoundManager::Clip{};
    sfxDestroyClip = StageSpecBlock_ ? sound->GetSFXAudioClip(StageSpecBlock_->DestroySound) : SoundManager::Clip{};
    for (size_t i = 0; i < BombCount; ++i) Bombs[i]->Initialize(this, fStartY, fDistance, sfxDestroyClip);
}

void BombBlock::Update() {
    // Reopens the hit sound each frame, so several bullets landing between two updates make one
    // sound.
    isSFXPlayed = false;
    const float dt = platform::Time::deltaTime();
    const bool arrived = AdvanceFall(dt);
    // IsLive is asked before each step and again before the return to the pool, so a block that
    // left play meanwhile is neither stepped further nor freed twice.
    for (size_t i = 0; i < BombCount && IsLive(); ++i) Bombs[i]->Step(dt);
    if (arrived && IsLive()) ObjectPoolManager::Instance()->FreeBombBlockToPool(this);
}

void BombBlock::OnDisable() { fall_.Stop(); }

void BombBlock::DisableBlock() {
    if (objBase) objBase->SetActive(false);
}

void BombBlock::DestroyBlock() {
    // Destroying a bomb block that already left the field scores nothing.
    if (!IsLive()) return;
    GamePlayManager* gm = GamePlayManager::Instance();
    gm->Vibrate();
    gm->ScoreUp(StageSpecBlock_ ? StageSpecBlock_->DestroyScore : 0);
    ObjectPoolManager::Instance()->FreeBombBlockToPool(this);
}

void BombBlock::OnTriggerEnter(platform::GameObject& other) { OnContact(other); }

void BombBlock::OnContact(platform::GameObject& other) {
    const std::string_view name = other.name();
    // Contacts are told apart by object name. A plane destroys the block during fever; outside
    // fever this contact does nothing here. A bullet just makes the hit sound.
    if (name.find("PlayPlane") != std::string_view::npos) {
        // DestroyBlock scores the destruction once.
        if (GamePlayManager::Instance()->bIsFever()) DestroyBlock();
    } else if (name.find("Bullet") != std::string_view::npos) {
        if (!isSFXPlayed) {
            SoundManager::Instance()->PlaySFXOneShot(SoundManager::eSFX_BlockHit, sfxHitClip);
            isSFXPlayed = true;
        }
    }
}
