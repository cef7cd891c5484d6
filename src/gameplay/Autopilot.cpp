#include "gameplay/Autopilot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/records/CustomizeSpecPlane.h"
#include "gameplay/BombBlock.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/ItemBlock.h"
#include "gameplay/ObjectPoolManager.h"
#include "gameplay/PlayBlock.h"
#include "gameplay/PlayField.h"
#include "gameplay/PlayPlane.h"
#include "gameplay/PlayScreen.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Time.h"

namespace {
constexpr float kBlockHalf = PlayConstants::BlockHeight / 2;
constexpr float kSafetySeconds = 0.25f;   // margin a careful player keeps
constexpr float kHorizonSeconds = 4.0f;   // how far ahead the bot plans
constexpr float kSteerGain = 0.5f;        // share of the remaining distance closed per frame

int ColumnOf(float x) {
    return std::clamp(playfield::SlotOf(x), 1, Autopilot::kColumns);
}
}  // namespace

float Autopilot::ParseLifeText(std::string_view text) {
    char digits[32] = {};
    size_t n = 0;
    float scale = 1;
    for (char c : text) {
        if (c == ',') continue;
        if (c == 'K') { scale = 1000; break; }
        if (c == 'M') { scale = 1000000; break; }
        if (n + 1 >= sizeof digits) return -1;
        digits[n++] = c;
    }
    float value = 0;
    const auto [ptr, ec] = std::from_chars(digits, digits + n, value);
    if (ec != std::errc() || ptr != digits + n || n == 0) return -1;
    return value * scale;
}

float Autopilot::VelocityOf(const void* object, float y) const {
    for (const Seen& s : seen_)
        if (s.object == object) {
            const float dt = platform::Time::deltaTime();
            if (dt > 0 && s.y > y) return (s.y - y) / dt;
        }
    return lastFallSpeed_;
}

void Autopilot::Release() {
    if (fingerDown_ && sink_) sink_(false, platform::Vec2{fingerX_, fingerY_});
    fingerDown_ = false;
}

void Autopilot::Press(float x, float y) {
    fingerX_ = x;
    fingerY_ = y;
    fingerDown_ = true;
    if (sink_) sink_(true, platform::Vec2{x, y});
}

void Autopilot::Hold(float x, float y) {
    fingerX_ = x;
    fingerY_ = y;
    if (sink_) sink_(true, platform::Vec2{x, y});
}

void Autopilot::LateUpdate() {
    GamePlayManager* gm = GamePlayManager::Instance();
    IPlayScreen* screen = gm->PlayScreen();
    if (!screen) return;
    PlayPlane* plane = screen->CurrentPlane();
    if (!screen->RunOnScreen() || !plane || !plane->gameObject().activeInHierarchy() || plane->IsExploding()) {
        Release();
        return;
    }
    if (screen->IsPlaneFlying()) {
        // Nothing moves during the flight; the finger waits off the screen.
        Release();
        return;
    }
    if (platform::Time::deltaTime() <= 0) return;

    const float planeX = plane->X();
    const float planeY = plane->Y();
    const float top = gm->FieldHeight() / 2;
    const float contactY = planeY + kBlockHalf;  // a block's centre at this height touches the nose

    // Firepower as the screen shows it: the plane's base power plus the shown bonus, the shown
    // interval (at most one volley a frame), and the muzzle flashes' line count.
    int lines = 1;
    for (size_t i = 0; i < plane->objShotEffect.size(); ++i)
        if (plane->objShotEffect[i] && plane->objShotEffect[i]->activeSelf()) lines = static_cast<int>(i) + 1;
    const float basePower = plane->planeSpec ? static_cast<float>(plane->planeSpec->ShootingPower) : 1.0f;
    const float interval = std::max(screen->ShownSpeed(), 1.0f / 60.0f);
    const float dps = (basePower + screen->ShownPower()) * static_cast<float>(lines) / interval;
    const bool fever = screen->FeverShown();

    for (Column& c : columns_) c = Column{};
    seenNext_.clear();

    // Numbered blocks, nearest first per column: each must be broken before it arrives.
    ObjectPoolManager* pools = ObjectPoolManager::Instance();
    std::array<float, kColumns> lifeSoFar{};
    {
        auto blocks = pools->ActivatedPlayBlocks();
        // Walk by height so that the nearest blocks of a column come first.
        order_.clear();
        for (PlayBlock* b : blocks)
            if (b->IsLive() && b->Y() - kBlockHalf < top) order_.emplace_back(b->Y(), b);
        std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second->X() < b.second->X());
        });
        for (const auto& [y, b] : order_) {
            seenNext_.push_back({b, y});
            if (y < planeY - PlayConstants::BlockHitOffsetY) continue;  // already past the nose
            const float v = VelocityOf(b, y);
            lastFallSpeed_ = v;
            const float life = ParseLifeText(b->LifeText());
            const size_t column = static_cast<size_t>(ColumnOf(b->X()) - 1);
            Column& col = columns_[column];
            const float arrive = std::max(0.0f, (y - contactY) / std::max(v, 1.0f));
            if (arrive > kHorizonSeconds) continue;
            lifeSoFar[column] += std::max(life, 0.0f);
            const float need = lifeSoFar[column] / std::max(dps, 0.001f);
            col.clearSeconds = std::max(col.clearSeconds, need);
            if (!fever && need + kSafetySeconds > arrive) {
                col.safe = false;
                col.dangerSeconds = std::min(col.dangerSeconds, arrive);
            }
            col.firstHitSeconds = std::min(col.firstHitSeconds, arrive);
        }
    }
    // Bomb blocks cannot be broken; their blasts reach the neighbouring columns too.
    {
        auto bombs = pools->ActivatedBombBlocks();
        for (BombBlock* bomb : bombs) {
            if (!bomb->IsLive() || bomb->Y() - kBlockHalf >= top || fever) continue;
            const float y = bomb->Y();
            seenNext_.push_back({bomb, y});
            if (y < planeY - 2 * kBlockHalf) continue;
            const float v = VelocityOf(bomb, y);
            const float arrive = std::max(0.0f, (y - contactY) / std::max(v, 1.0f));
            if (arrive > kHorizonSeconds) continue;
            const int c = ColumnOf(bomb->X());
            for (int n = c - 1; n <= c + 1; ++n) {
                if (n < 1 || n > kColumns) continue;
                Column& col = columns_[static_cast<size_t>(n - 1)];
                if (arrive < 1.5f) {
                    col.safe = false;
                    col.dangerSeconds = std::min(col.dangerSeconds, arrive);
                }
            }
        }
    }
    // Items: worth a detour when their column is safe.
    {
        auto items = pools->ActivatedItemBlocks();
        for (ItemBlock* item : items) {
            if (!item->IsLive() || item->Y() >= top || item->Y() < planeY) continue;
            if (item->ShownItem() == 0) continue;
            Column& col = columns_[static_cast<size_t>(ColumnOf(item->X()) - 1)];
            col.itemBonus += 1.0f;
        }
    }
    seen_.swap(seenNext_);

    // Reach: the plane covers about half the remaining way each frame, capped by finger speed.
    const float maxUnitsPerSecond = kMaxFingerStep * PlayConstants::FieldWidth / PlayConstants::SteeringSpan *
                                    (plane->fSpeed > 0 ? plane->fSpeed : 1.0f) * 60.0f;
    const int here = ColumnOf(planeX);
    int best = here;
    float bestScore = -1e9f;
    for (int c = 1; c <= kColumns; ++c) {
        const Column& col = columns_[static_cast<size_t>(c - 1)];
        const float travel = std::abs(playfield::SlotX(c) - planeX) / maxUnitsPerSecond;
        // The way there must stay open while the plane passes.
        bool pathOpen = true;
        const int step = c > here ? 1 : -1;
        for (int n = here; n != c; n += step) {
            const Column& pass = columns_[static_cast<size_t>(n - 1)];
            if (!fever && pass.firstHitSeconds < travel + kSafetySeconds && n != here) pathOpen = false;
        }
        float score = 0;
        if (col.safe && pathOpen) {
            score = 100.0f - col.clearSeconds * 10.0f + col.itemBonus * 8.0f - travel * 5.0f;
        } else {
            score = std::min(col.dangerSeconds, 10.0f) - travel - (pathOpen ? 0.0f : 5.0f);
        }
        if (c == target_) score += 2.0f;  // keep a choice unless another is clearly better
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    target_ = best;

    const float targetX = playfield::SlotX(best);
    if (!fingerDown_) {
        Press(0.5f, 0.2f);
        return;
    }
    float dvx = (targetX - planeX) * PlayConstants::SteeringSpan / PlayConstants::FieldWidth * kSteerGain;
    dvx = std::clamp(dvx, -kMaxFingerStep, kMaxFingerStep);
    const float next = fingerX_ + dvx;
    if (next < 0.02f || next > 0.98f) {
        // Out of room: lift the finger and put it down again in the middle.
        Release();
        return;
    }
    Hold(next, fingerY_);
}
