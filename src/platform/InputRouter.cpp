#include "platform/InputRouter.h"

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

}  // namespace platform
