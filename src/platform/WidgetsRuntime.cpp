// The engine side of widgets: particle bursts, scroll views, buttons under the finger, and the draw list.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/EngineCore.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"

namespace platform {
namespace {
// A small integer hash, so a burst's particles differ from each other and from run to run only by seed.
float Hash01(uint32_t x) {
    // Unsigned arithmetic wraps on overflow, which the mixing relies on; equal inputs give equal
    // results, so a particle keeps its path from frame to frame.
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return static_cast<float>(x & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

bool g_traditionalChinese = false;

// The object's first enabled panel: it fades and orders everything under it.
const Panel* OwnPanel(const GameObject& o) {
    for (size_t i = 0; i < o.componentCount(); ++i) {
        const Component& c = o.component(i);
        // The role check is what makes the static_cast valid. A disabled panel is passed over, so
        // it neither fades nor orders its subtree.
        if (EngineCore::RoleOf(c) == EngineCore::kPanel && c.enabled()) return &static_cast<const Panel&>(c);
    }
    return nullptr;
}

// Shows one of a button's sprites (the pressed or the normal one) when the button names it.
void ShowButtonSprite(Button& b, const std::string& sprite) {
    if (!sprite.empty())
        if (Sprite* s = b.GetComponent<Sprite>()) s->spriteName = sprite;
}
}  // namespace

void PreferTraditionalChinese(bool traditional) { g_traditionalChinese = traditional; }
bool PrefersTraditionalChinese() { return g_traditionalChinese; }

// ---- ParticleBurst ----

void ParticleBurst::Play() {
    // This timestamp is the burst's whole state: playing again midway takes every particle back to
    // age zero.
    startGameTime_ = Time::time();
    ++playCount_;
}
void ParticleBurst::Stop() { startGameTime_ = -1; }
float ParticleBurst::elapsedSeconds() const {
    return startGameTime_ < 0 ? 0.0f : static_cast<float>(Time::time() - startGameTime_);
}
bool ParticleBurst::IsPlaying() const { return startGameTime_ >= 0 && elapsedSeconds() < lifetimeSeconds; }

ParticleBurst::Particle ParticleBurst::ParticleAt(int index) const {
    const float t = elapsedSeconds();
    const float life = lifetimeSeconds > 0 ? lifetimeSeconds : 1.0f;
    // k is the age as a share of the lifetime: at 0.3 s of 0.6 s it is 0.5, which gives alpha 0.5
    // and three quarters of the starting size.
    const float k = std::clamp(t / life, 0.0f, 1.0f);
    const uint32_t base = seed * 2654435761u + static_cast<uint32_t>(index) * 40503u;
    const float angle = (90.0f + (Hash01(base) - 0.5f) * spreadDegrees) * 0.017453292519943295f;
    // Speeds fall between 0.6 and 1.0 of `speed`. The changed hash input keeps a particle's speed
    // from simply following its angle.
    const float v = speed * (0.6f + 0.4f * Hash01(base ^ 0x9e3779b9u));
    Particle p;
    // The position is worked out directly from t, so skipped or uneven frames do not change the
    // path. Straight up at v = 400 with gravity 800, after 0.5 s: 200 - 100 = 100 units up.
    p.offset = {std::cos(angle) * v * t, std::sin(angle) * v * t - 0.5f * gravity * t * t};
    p.alpha = IsPlaying() ? 1.0f - k : 0.0f;
    p.size = particleSize * (1.0f - 0.5f * k);
    return p;
}

// ---- Button ----

Rect Button::EffectiveHitArea() const {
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
    if (axis == Axis::Horizontal) target.x = -item.localPosition().x * scale.x;
    else target.y = -item.localPosition().y * scale.y;
    // Set before any movement, so centred() already names the item while the strip is still on its
    // way.
    centred_ = item.Weak();
    if (seconds > 0) {
        WeakRef<GameObject> centred = centred_;
        Tween::Position(*strip, target, seconds, {.ease = Ease::OutCubic, .realTime = true, .onComplete = [this, centred] {
                                                      if (GameObject* c = centred.Get(); c && onCentred) onCentred(*c);
                                                  }});
    } else {
        strip->SetLocalPosition(target);
        // Without a tween the callback runs before CenterOn returns; with one it runs when the
        // tween completes.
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
        const Vec2 at = strip->localTransform().Apply(item.localPosition());
        const float d = std::fabs(axis == Axis::Horizontal ? at.x : at.y);
        if (!nearest || d < best) nearest = &item, best = d;
    }
    CenterOn(*nearest, seconds);
    return nearest;
}

void ScrollView::RemapReferences(const CloneMap& map) { centred_ = map.Map(centred_); }

// ---- Buttons under the finger ----

void EngineCore::UnregisterButton(Button& button) {
    buttons.erase(std::remove(buttons.begin(), buttons.end(), &button), buttons.end());
}

namespace {
// The best candidates so far in one walk of the tree. `found` with a null `button` means that a
// touch blocker is on top; the scroll view is tracked apart, so one touch can both press a button
// and begin a drag.
struct TouchHit {
    int panelDepth = 0, depth = 0;
    uint32_t order = 0;
    Button* button = nullptr;
    bool found = false;
    ScrollView* view = nullptr;
    int viewPanelDepth = 0;
    uint32_t viewOrder = 0;
    void Offer(int pd, int d, uint32_t o, Button* b) {
        // The tuples compare panel depth first, then widget depth, then tree order. Components of
        // one object share an order, so on a full tie the later one offered wins.
        if (found && std::tie(pd, d, o) < std::tie(panelDepth, depth, order)) return;
        panelDepth = pd, depth = d, order = o, button = b, found = true;
    }
};

// Pre-order over the active tree: the topmost button or touch blocker under the point, and the innermost
// scroll view whose window holds it.
void FindTouchTargets(GameObject& o, int panelDepth, uint32_t& order, Vec2 point, TouchHit& best) {
    if (!o.activeInHierarchy()) return;
    // panelDepth is a by-value parameter: an inner panel replaces the outer depth for its own
    // subtree, and siblings do not see the change.
    if (const Panel* panel = OwnPanel(o)) panelDepth = panel->depth;
    const uint32_t here = order++;
    // Hit areas are in local space, so moving the point there once lets plain rectangle tests work
    // for moved, scaled or rotated objects.
    const Vec2 p = o.InverseTransformPoint(point);
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.component(i);
        if (!c.enabled()) continue;
        const EngineCore::Role role = EngineCore::RoleOf(c);
        if (role == EngineCore::kButton) {
            auto* b = static_cast<Button*>(&c);
            // A button that is not interactable makes no offer at all, so the touch can reach a
            // button beneath it.
            if (!b->interactable || !b->EffectiveHitArea().Contains(p)) continue;
            const Widget* w = o.GetComponent<Widget>();
            best.Offer(panelDepth, w ? w->depth : 0, here, b);
        } else if (auto* w = role == EngineCore::kWidget ? static_cast<Widget*>(&c) : nullptr; w && w->blocksTouch) {
            if (w->LocalRect().Contains(p)) best.Offer(panelDepth, w->depth, here, nullptr);
        } else if (auto* s = role == EngineCore::kScrollView ? static_cast<ScrollView*>(&c) : nullptr;
                   s && s->draggable) {
            const Rect window{-s->size.x * 0.5f, -s->size.y * 0.5f, s->size.x, s->size.y};
            // Each later match overwrites the earlier one. Children are visited after their
            // parent, so a nested view replaces the one around it.
            if (window.Contains(p)) best.view = s, best.viewPanelDepth = panelDepth, best.viewOrder = here;
        }
    }
    for (size_t i = 0; i < o.childCount(); ++i) FindTouchTargets(o.child(i), panelDepth, order, point, best);
}
}  // namespace

// Handles one frame of a touch. The frame it goes down picks the button and the scroll view, later
// frames drag the strip, and the release either centres an item or clicks. Between frames the
// targets are held as weak references, so one destroyed in the meantime is simply dropped.
void EngineCore::HandleTouch() {
    const Vec2 point = Screen::ViewportToLayout(touchViewport);
    if (touchDown) {
        TouchHit best;
        uint32_t order = 0;
        // One counter runs through all the roots, so a later root ranks above an earlier one at
        // equal depths.
        for (size_t i = 0; i < roots.size(); ++i) FindTouchTargets(*roots[i], 0, order, point, best);
        ScrollView* view = best.view;
        if (Button* b = best.button) {
            b->pressed_ = true;
            pressedButton_ = b->WeakAs<Button>();
            ShowButtonSprite(*b, b->pressedSprite);
        }
        // A blocker over the scroll view keeps the finger off it too; one under it does not.
        const bool blocked = best.found && !best.button &&
                             std::tie(best.panelDepth, best.order) > std::tie(best.viewPanelDepth, best.viewOrder);
        // A button on top does not block the view, so a drag can begin on an item that is itself a
        // button. A view without content has nothing to move.
        if (view && !blocked && view->content()) {
            dragView_ = view->WeakAs<ScrollView>();
            dragStartTouch_ = point;
            // Each frame places the strip from this start plus the total travel, so no error
            // builds up over a long drag.
            dragStartContent_ = view->content()->localPosition();
            dragMoved_ = false;
        }
        return;
    }
    if (ScrollView* view = dragView_.Get()) {
        GameObject* strip = view->content();
        // Subtracting two converted points leaves the finger's travel in the view's local units,
        // the space the strip's position is in. If the view is scaled by 2, a travel of 60 becomes
        // 30.
        const Vec2 local = view->gameObject().InverseTransformPoint(point) -
                           view->gameObject().InverseTransformPoint(dragStartTouch_);
        const float along = view->axis == ScrollView::Axis::Horizontal ? local.x : local.y;
        // Once set, this stays set until the next touch, so returning to the start does not bring
        // the click back. Only travel along the axis counts, and exactly 20 is not yet a drag.
        if (std::fabs(along) > ScrollView::kDragSlop) dragMoved_ = true;
        if (strip && dragMoved_) {
            Vec2 at = dragStartContent_;
            if (view->axis == ScrollView::Axis::Horizontal) at.x += along;
            else at.y += along;
            // A centring tween still running would also write the strip's position and pull it
            // away from the finger.
            Tween::StopAll(*strip);
            strip->SetLocalPosition(at);
        }
        if (touchHeld) return;
        dragView_.Reset();
        if (dragMoved_) {
            Guard([&] { view->CenterOnNearest(); });
            // A drag is not a click.
            if (Button* b = pressedButton_.Get()) {
                b->pressed_ = false;
                ShowButtonSprite(*b, b->normalSprite);
            }
            // With the reference cleared, the release code below finds no button and counts no
            // click. A touch that stayed within the slop skips this and can still click.
            pressedButton_.Reset();
        }
    }
    if (touchHeld) return;
    // Released: a click when it comes up still inside the button it went down on.
    Button* b = pressedButton_.Get();
    pressedButton_.Reset();
    // Frames with no touch at all end here too.
    if (!b) return;
    b->pressed_ = false;
    ShowButtonSprite(*b, b->normalSprite);
    // The button may have been disabled, hidden or marked for destruction since the press; its
    // pressed look is already undone by now, whether or not a click follows.
    if (!b->isActiveAndEnabled() || !b->interactable || b->gameObject().isDestroying()) return;
    if (!b->EffectiveHitArea().Contains(b->gameObject().InverseTransformPoint(point))) return;
    // Counted before the handler runs, and even when no handler is set.
    ++b->clickCount_;
    std::function<void()> handler = b->onClick;  // the handler may replace itself
    Guard([&] {
        if (handler) handler();
    });
}

// ---- Draw list ----

namespace {
Rect Intersect(const Rect& a, const Rect& b) {
    // The overlap runs from the larger of the starts to the smaller of the ends: x from 0 to 100
    // and x from 60 to 160 leave 60 to 100.
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Disjoint windows leave a tiny but non-empty rectangle, so "clip everything" never reads as "no clip".
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 1e-6f, 1e-6f};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The world bounds of a scroll view's window.
Rect WindowBounds(const Affine2D& world, Vec2 size) {
    // Under rotation any corner can be the outermost, so all four are taken. The result is upright
    // and can exceed the window: a 100 by 100 window turned by 45 degrees gives bounds about 141
    // wide.
    const Vec2 corners[4] = {world.Apply({-size.x * 0.5f, -size.y * 0.5f}), world.Apply({size.x * 0.5f, -size.y * 0.5f}),
                             world.Apply({-size.x * 0.5f, size.y * 0.5f}), world.Apply({size.x * 0.5f, size.y * 0.5f})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Walks the tree in pre-order. Transform, alpha, panel depth and clip are handed down and affect
// only the subtree, while `order` and `out` are shared by the whole walk.
void CollectWidgets(const GameObject& o, const Affine2D& parentWorld, float alpha, int panelDepth, Rect clip,
                    uint32_t& order, std::vector<DrawItem>& out) {
    if (!o.activeInHierarchy()) return;
    const Affine2D world = parentWorld * o.localTransform();
    const ScrollView* scroll = nullptr;
    const size_t n = o.componentCount();
    if (const Panel* panel = OwnPanel(o)) {
        // Alphas multiply down the tree, so a 0.5 panel inside a 0.5 panel gives 0.25, but the
        // inner depth replaces the outer one.
        alpha *= panel->alpha;
        panelDepth = panel->depth;
    }
    for (size_t i = 0; i < n; ++i) {
        const Component& c = o.component(i);
        if (!c.enabled()) continue;
        const EngineCore::Role role = EngineCore::RoleOf(c);
        if (role == EngineCore::kWidget) {
            const auto& w = static_cast<const Widget&>(c);
            // Each widget takes its own order number, even on a shared object. The item points at
            // the widget instead of copying it, so the list must not outlive the widgets.
            out.push_back({&w, world, w.alpha * w.colour.a * alpha, panelDepth, w.depth, order++, clip});
        } else if (role == EngineCore::kScrollView) {
            scroll = static_cast<const ScrollView*>(&c);
        }
    }
    // The scroll view's own widgets (its frame) are not clipped by it; its items are.
    if (scroll) {
        const Rect window = WindowBounds(world, scroll->size);
        // An empty clip means no clipping so far, so the first window is taken as it is; a nested
        // one can only narrow it.
        clip = clip.Empty() ? window : Intersect(clip, window);
    }
    for (size_t i = 0; i < o.childCount(); ++i) CollectWidgets(o.child(i), world, alpha, panelDepth, clip, order, out);
}
}  // namespace

void EngineCore::BuildDrawList(std::vector<DrawItem>& out) {
    out.clear();
    uint32_t order = 0;
    for (size_t i = 0; i < roots.size(); ++i) CollectWidgets(*roots[i], Affine2D{}, 1.0f, 0, Rect{}, order, out);
    // std::sort does not keep equal items in place, but `order` is unique within the list, so no
    // two items tie and the same tree gives the same sequence.
    std::sort(out.begin(), out.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.panelDepth != b.panelDepth) return a.panelDepth < b.panelDepth;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order < b.order;
    });
}

void BuildDrawList(std::vector<DrawItem>& out) { EngineCore::Current().BuildDrawList(out); }

}  // namespace platform
