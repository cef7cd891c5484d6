// Widget behaviour that runs on the engine's clocks: particle bursts, button hit areas, scroll views.
#include <algorithm>
#include <cmath>

#include "platform/EngineCore.h"
#include "platform/Renderer.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"

namespace platform {
namespace {
// A small integer hash, so a burst's particles differ from each other and from run to run only by seed.
float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    // The low 24 bits over 2^24 give a value from 0 up to but not including 1; a float holds any
    // 24-bit integer exactly, so nothing rounds up to 1.
    return static_cast<float>(x & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

bool g_traditionalChinese = false;

}  // namespace

void PreferTraditionalChinese(bool traditional) { g_traditionalChinese = traditional; }
bool PrefersTraditionalChinese() { return g_traditionalChinese; }

// ---- ParticleBurst ----

void ParticleBurst::Play() {
    startGameTime_ = Time::time();
    ++playCount_;
}
// A negative start is the "not playing" mark that elapsedSeconds and IsPlaying test; playCount_
// keeps its value.
void ParticleBurst::Stop() { startGameTime_ = -1; }
float ParticleBurst::elapsedSeconds() const {
    return startGameTime_ < 0 ? 0.0f : static_cast<float>(Time::time() - startGameTime_);
}
bool ParticleBurst::IsPlaying() const { return startGameTime_ >= 0 && elapsedSeconds() < lifetimeSeconds; }

ParticleBurst::Particle ParticleBurst::ParticleAt(int index) const {
    const float t = elapsedSeconds();
    const float life = lifetimeSeconds > 0 ? lifetimeSeconds : 1.0f;
    const float k = std::clamp(t / life, 0.0f, 1.0f);
    const uint32_t base = seed * 2654435761u + static_cast<uint32_t>(index) * 40503u;
    // 90 degrees is straight up and the hash moves the angle by up to half the spread either way:
    // with a spread of 60 the angles run from 60 to just under 120.
    const float angle = (90.0f + (Hash01(base) - 0.5f) * spreadDegrees) * 0.017453292519943295f;
    const float v = speed * (0.6f + 0.4f * Hash01(base ^ 0x9e3779b9u));
    Particle p;
    p.offset = {std::cos(angle) * v * t, std::sin(angle) * v * t - 0.5f * gravity * t * t};
    p.alpha = IsPlaying() ? 1.0f - k : 0.0f;
    p.size = particleSize * (1.0f - 0.5f * k);
    return p;
}

// ---- Button ----

Rect Button::EffectiveHitArea() const {
    // An explicit area wins outright; it is not merged with the widget's rectangle.
    if (!hitArea.Empty()) return hitArea;
    if (const Widget* w = GetComponent<Widget>()) return w->LocalRect();
    return {};
}

// ---- ScrollView ----

GameObject* ScrollView::content() const {
    return gameObject().childCount() > 0 ? &gameObject().child(0) : nullptr;
}

void ScrollView::CenterOn(GameObject& item, float seconds) {
    GameObject* strip = content();
    if (!strip || item.parent() != strip) {
        LogMessage(LogType::Warning, "ScrollView::CenterOn: \"" + item.name() + "\" is not an item of \"" +
                                         gameObject().name() + "\"");
        return;
    }
    Vec2 target = strip->localPosition();
    const Vec2 scale = strip->localScale();
    // The strip moves opposite to the item, by the item's offset as the strip's scale shows it: an
    // item at x = 300 in a strip scaled by 2 puts the strip at x = -600. The other axis keeps its
    // position.
    if (axis == Axis::Horizontal) target.x = -item.localPosition().x * scale.x;
    else target.y = -item.localPosition().y * scale.y;
    centred_ = item.Weak();
    if (seconds > 0) {
        // The callback holds the item weakly, so an item destroyed while the strip is moving is
        // not reported.
        WeakRef<GameObject> centred = centred_;
        Tween::Position(*strip, target, seconds, {.ease = Ease::OutCubic, .realTime = true, .onComplete = [this, centred] {
                                                      if (GameObject* c = centred.Get(); c && onCentred) onCentred(*c);
                                                  }});
    } else {
        strip->SetLocalPosition(target);
        if (onCentred) onCentred(item);
    }
}

GameObject* ScrollView::CenterOnNearest(float seconds) {
    GameObject* strip = content();
    if (!strip || strip->childCount() == 0) return nullptr;
    GameObject* nearest = nullptr;
    float best = 0;
    for (size_t i = 0; i < strip->childCount(); ++i) {
        GameObject& item = strip->child(i);
        // This takes the item from the strip's space into the scroll view's, where the centre is
        // 0, so the coordinate's size is the distance to compare.
        const Vec2 at = strip->localTransform().Apply(item.localPosition());
        const float d = std::fabs(axis == Axis::Horizontal ? at.x : at.y);
        // With a strict comparison, the earlier of two equally near items is kept.
        if (!nearest || d < best) nearest = &item, best = d;
    }
    CenterOn(*nearest, seconds);
    return nearest;
}

void ScrollView::RemapReferences(const CloneMap& map) { centred_ = map.Map(centred_); }

void BuildDrawList(std::vector<DrawItem>& out) { platform::BuildDrawList(EngineCore::Current().scene, out); }

}  // namespace platform
