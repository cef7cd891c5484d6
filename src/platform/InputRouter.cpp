#include "platform/InputRouter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "platform/Guard.h"
#include "platform/SceneRegistry.h"
#include "platform/Screen.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"

namespace platform {
namespace {
// Shows one of a button's sprites (the pressed or the normal one) when the button names it.
void ShowButtonSprite(Button& b, const std::string& sprite) {
    if (!sprite.empty())
        if (Sprite* s = b.GetComponent<Sprite>()) s->spriteName = sprite;
}
}  // namespace

void InputRouter::ApplySimulated(FrameInput& input) {
    if (simulated_) {
        input.touching = simulatedHeld_;
        input.touchViewport = simulatedViewport_;
    }
    if (simulatedBack_) input.backPressed = true;
    simulatedBack_ = false;
}

void InputRouter::Latch(const FrameInput& input) {
    const bool wasHeld = touchHeld_;
    touchHeld_ = input.touching;
    touchDown_ = touchHeld_ && !wasHeld;
    touchUp_ = !touchHeld_ && wasHeld;
    if (touchHeld_) touchViewport_ = input.touchViewport;
    backDown_ = input.backPressed;
    pauseDown_ = input.pausePressed;
    steer_ = input.steer < -1 ? -1 : input.steer > 1 ? 1 : input.steer;
    pointerInside_ = input.pointerInside;
    if (pointerInside_) pointerViewport_ = input.pointerViewport;
    navigate_ = input.navigate;
    activate_ = input.activatePressed;
}

namespace {
struct TouchHit {
    int panelDepth = 0, depth = 0;
    uint32_t order = 0;
    Button* button = nullptr;
    bool found = false;
    ScrollView* view = nullptr;
    int viewPanelDepth = 0;
    uint32_t viewOrder = 0;
    void Offer(int pd, int d, uint32_t o, Button* b) {
        if (found && std::tie(pd, d, o) < std::tie(panelDepth, depth, order)) return;
        panelDepth = pd, depth = d, order = o, button = b, found = true;
    }
};

// Pre-order over the active tree: the topmost button or touch blocker under the point, and the innermost
// scroll view whose window holds it.
void FindTouchTargets(GameObject& o, int panelDepth, uint32_t& order, Vec2 point, TouchHit& best) {
    if (!o.activeInHierarchy()) return;
    if (const Panel* panel = SceneRegistry::PanelOf(o)) panelDepth = panel->depth;
    const uint32_t here = order++;
    const Vec2 p = o.InverseTransformPoint(point);
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.component(i);
        if (!c.enabled()) continue;
        const SceneRegistry::Role role = SceneRegistry::RoleOf(c);
        if (role == SceneRegistry::kButton) {
            auto* b = static_cast<Button*>(&c);
            if (!b->interactable || !b->EffectiveHitArea().Contains(p)) continue;
            const Widget* w = o.GetComponent<Widget>();
            best.Offer(panelDepth, w ? w->depth : 0, here, b);
        } else if (auto* w = role == SceneRegistry::kWidget ? static_cast<Widget*>(&c) : nullptr; w && w->blocksTouch) {
            if (w->LocalRect().Contains(p)) best.Offer(panelDepth, w->depth, here, nullptr);
        } else if (auto* s = role == SceneRegistry::kScrollView ? static_cast<ScrollView*>(&c) : nullptr;
                   s && s->draggable) {
            const Rect window{-s->size.x * 0.5f, -s->size.y * 0.5f, s->size.x, s->size.y};
            if (window.Contains(p)) best.view = s, best.viewPanelDepth = panelDepth, best.viewOrder = here;
        }
    }
    for (size_t i = 0; i < o.childCount(); ++i) FindTouchTargets(o.child(i), panelDepth, order, point, best);
}
}  // namespace

void InputRouter::Route(const SceneRegistry& scene) {
    RouteFocus(scene);
    if (!touchDown_ && !touchUp_ && !(touchHeld_ && dragView_)) return;
    const Vec2 point = Screen::ViewportToLayout(touchViewport_);
    if (touchDown_) {
        TouchWentDown(scene, point);
        return;
    }
    if (dragView_) Drag(point);
    if (!touchHeld_) Release(point);
}

void InputRouter::TouchWentDown(const SceneRegistry& scene, Vec2 point) {
    TouchHit best;
    uint32_t order = 0;
    for (const auto& root : scene.roots()) FindTouchTargets(*root, 0, order, point, best);
    ScrollView* view = best.view;
    if (Button* b = best.button) {
        b->pressed_ = true;
        pressedButton_ = b->WeakAs<Button>();
        ShowButtonSprite(*b, b->pressedSprite);
    }
    // A blocker over the scroll view keeps the finger off it too; one under it does not.
    const bool blocked = best.found && !best.button &&
                         std::tie(best.panelDepth, best.order) > std::tie(best.viewPanelDepth, best.viewOrder);
    if (view && !blocked && view->content()) {
        dragView_ = view->WeakAs<ScrollView>();
        dragStartTouch_ = point;
        dragStartContent_ = view->content()->localPosition();
        dragMoved_ = false;
    }
}

void InputRouter::Drag(Vec2 point) {
    ScrollView* view = dragView_.Get();
    GameObject* strip = view->content();
    const Vec2 local = view->gameObject().InverseTransformPoint(point) -
                       view->gameObject().InverseTransformPoint(dragStartTouch_);
    const float along = view->axis == ScrollView::Axis::Horizontal ? local.x : local.y;
    if (std::fabs(along) > ScrollView::kDragSlop) dragMoved_ = true;
    if (strip && dragMoved_) {
        Vec2 at = dragStartContent_;
        if (view->axis == ScrollView::Axis::Horizontal) at.x += along;
        else at.y += along;
        Tween::StopAll(*strip);
        strip->SetLocalPosition(at);
    }
    if (touchHeld_) return;
    dragView_.Reset();
    if (dragMoved_) {
        Guarded([&] { view->CenterOnNearest(); });
        // A drag is not a click.
        if (Button* b = pressedButton_.Get()) {
            b->pressed_ = false;
            ShowButtonSprite(*b, b->normalSprite);
        }
        pressedButton_.Reset();
    }
}

// Released: a click when it comes up still inside the button it went down on.
void InputRouter::Release(Vec2 point) {
    Button* b = pressedButton_.Get();
    pressedButton_.Reset();
    if (!b) return;
    b->pressed_ = false;
    ShowButtonSprite(*b, b->normalSprite);
    if (!b->isActiveAndEnabled() || !b->interactable || b->gameObject().isDestroying()) return;
    if (!b->EffectiveHitArea().Contains(b->gameObject().InverseTransformPoint(point))) return;
    ++b->clickCount_;
    std::function<void()> handler = b->onClick;  // the handler may replace itself
    Guarded([&] {
        if (handler) handler();
    });
}

namespace {
Vec2 CentreOf(const Button& b) { return b.gameObject().TransformPoint(b.EffectiveHitArea().Centre()); }

// Pre-order over the active tree: every button that takes touches.
void FindButtons(GameObject& o, std::vector<Button*>& out, bool mainOnly) {
    if (!o.activeInHierarchy()) return;
    for (size_t i = 0; i < o.componentCount(); ++i) {
        Component& c = o.component(i);
        if (!c.enabled() || SceneRegistry::RoleOf(c) != SceneRegistry::kButton) continue;
        auto& b = static_cast<Button&>(c);
        if (b.interactable && (!mainOnly || b.focusFirst)) out.push_back(&b);
    }
    for (size_t i = 0; i < o.childCount(); ++i) FindButtons(o.child(i), out, mainOnly);
}
}  // namespace

bool InputRouter::Reachable(const SceneRegistry& scene, Button& button) const {
    if (!button.isActiveAndEnabled() || !button.interactable || button.gameObject().isDestroying()) return false;
    TouchHit best;
    uint32_t order = 0;
    const Vec2 centre = CentreOf(button);
    for (const auto& root : scene.roots()) FindTouchTargets(*root, 0, order, centre, best);
    return best.button == &button;
}

void InputRouter::CollectReachable(const SceneRegistry& scene) {
    reachable_.clear();
    for (const auto& root : scene.roots()) FindButtons(*root, reachable_, false);
    size_t kept = 0;
    for (Button* b : reachable_)
        if (Reachable(scene, *b)) reachable_[kept++] = b;
    reachable_.resize(kept);
}

void InputRouter::RouteFocus(const SceneRegistry& scene) {
    if (touchDown_) focusVisible_ = false;
    // A screen's main action coming into reach takes the focus: a new screen starts on it.
    mains_.clear();
    for (const auto& root : scene.roots()) FindButtons(*root, mains_, true);
    Button* main = nullptr;
    for (Button* b : mains_)
        if (Reachable(scene, *b)) {
            main = b;
            break;
        }
    if (main != lastMain_.Get()) {
        lastMain_ = main ? main->WeakAs<Button>() : WeakRef<Button>{};
        if (main) focused_ = main->WeakAs<Button>();
    }
    Button* current = focused_.Get();
    const bool valid = current && Reachable(scene, *current);
    if (valid && navigate_ == Navigate::None && !activate_) return;
    CollectReachable(scene);
    if (!valid) {
        focused_.Reset();
        for (Button* b : reachable_)
            if (b->focusFirst) {
                focused_ = b->WeakAs<Button>();
                break;
            }
        if (!focused_.Get() && !reachable_.empty()) focused_ = reachable_.front()->WeakAs<Button>();
    }
    if (navigate_ != Navigate::None) {
        focusVisible_ = true;
        // A move from a screen that had no focus lands on its default first.
        if (valid) Move(navigate_);
    }
    if (activate_) {
        focusVisible_ = true;
        Activate();
    }
}

void InputRouter::Move(Navigate direction) {
    Button* from = focused_.Get();
    if (!from || reachable_.empty()) return;
    const auto at = std::find(reachable_.begin(), reachable_.end(), from);
    const size_t index = at == reachable_.end() ? 0 : static_cast<size_t>(at - reachable_.begin());
    const size_t n = reachable_.size();
    if (direction == Navigate::Next) {
        focused_ = reachable_[(index + 1) % n]->WeakAs<Button>();
        return;
    }
    if (direction == Navigate::Previous) {
        focused_ = reachable_[(index + n - 1) % n]->WeakAs<Button>();
        return;
    }
    const Vec2 axis = direction == Navigate::Left ? Vec2{-1, 0}
                      : direction == Navigate::Right ? Vec2{1, 0}
                      : direction == Navigate::Up   ? Vec2{0, 1}
                                                    : Vec2{0, -1};
    const Vec2 start = CentreOf(*from);
    Button* best = nullptr;
    float bestScore = 0;
    for (Button* b : reachable_) {
        if (b == from) continue;
        const Vec2 c = CentreOf(*b);
        const float dx = c.x - start.x, dy = c.y - start.y;
        const float along = dx * axis.x + dy * axis.y;
        const float across = std::fabs(dx * axis.y - dy * axis.x);
        // Only buttons ahead, within 60 degrees either side; the nearest in line wins.
        if (along <= 1.0f || across > along * 1.8f) continue;
        const float score = along + 2.0f * across;
        if (!best || score < bestScore) best = b, bestScore = score;
    }
    if (best) focused_ = best->WeakAs<Button>();
}

void InputRouter::Activate() {
    Button* b = focused_.Get();
    if (!b) return;
    ++b->clickCount_;
    std::function<void()> handler = b->onClick;  // the handler may replace itself
    Guarded([&] {
        if (handler) handler();
    });
}

}  // namespace platform
