#include "platform/InputRouter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "platform/Clipboard.h"
#include "platform/Guard.h"
#include "platform/SceneRegistry.h"
#include "platform/Screen.h"
#include "platform/TextField.h"
#include "platform/Tween.h"
#include "platform/Utf8.h"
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
    text_.clear();
    text_.insert(text_.end(), input.text.begin(), input.text.end());
}

void InputRouter::ResolvePaste(FrameInput& input) const {
    if (!editing_.Get()) return;
    for (TextEvent& e : input.text) {
        if (e.kind != TextEvent::Kind::Edit || e.key != EditKey::Paste) continue;
        e.kind = TextEvent::Kind::Text;
        e.text = GetClipboard().Text();
        // No field takes more than a screenful: a huge clipboard is cut (between code points) before a
        // replay writes it.
        if (e.text.size() > kMaxPasteBytes && utf8::Valid(e.text)) {
            size_t end = kMaxPasteBytes;
            while (end > 0 && (static_cast<unsigned char>(e.text[end]) & 0xC0) == 0x80) --end;
            e.text.resize(end);
        }
    }
}

void InputRouter::StartEditing(TextField& field) {
    if (editing_.Get() == &field) return;
    StopEditing();
    editing_ = field.WeakAs<TextField>();
    if (Button* b = field.GetComponent<Button>()) focused_ = b->WeakAs<Button>();
    field.Moved();
    TellBackend(true);
}

void InputRouter::StopEditing() {
    TextField* field = editing_.Get();
    editing_.Reset();
    // A composition the IME did not commit is dropped with the keyboard.
    if (field) field->SetComposition({}, 0);
    TellBackend(false);
}

void InputRouter::TellBackend(bool active) {
    if (!backend_ || (!active && !textInputOn_)) return;
    Rect caret;
    if (const TextField* f = editing_.Get()) {
        const Rect box = f->LocalRect();
        const float x = box.x + f->CaretX(f->caret());
        const Vec2 low = f->gameObject().TransformPoint({x, box.y + (box.height - f->fontSize) * 0.5f});
        const Vec2 high = f->gameObject().TransformPoint({x + 1, box.y + (box.height + f->fontSize) * 0.5f});
        caret = {std::min(low.x, high.x), std::min(low.y, high.y), std::fabs(high.x - low.x), std::fabs(high.y - low.y)};
    }
    // Told again only when something changed: the caret moved, or the input went on or off.
    if (active && textInputOn_ && caret.x == caret_.x && caret.y == caret_.y && caret.height == caret_.height) return;
    textInputOn_ = active;
    caret_ = caret;
    backend_->SetTextInput(active, caret);
}

void InputRouter::KeepKeysForField() {
    pauseDown_ = false;
    activate_ = false;
    steer_ = 0;
    if (navigate_ == Navigate::Left || navigate_ == Navigate::Right) navigate_ = Navigate::None;
}

void InputRouter::FollowFocus(Button* before, Navigate moved) {
    Button* now = focused_.Get();
    if (now == before) return;
    // A key moving the focus onto a field, or a field that is the screen's main action, takes the keyboard;
    // a field the focus only falls back to (the first one in reach) does not, so no screen swallows the
    // game's keys just by showing a field.
    TextField* field = now ? now->GetComponent<TextField>() : nullptr;
    if (field && field->isActiveAndEnabled() && (moved != Navigate::None || now->focusFirst)) StartEditing(*field);
    else if (editing_.Get()) StopEditing();
}

void InputRouter::DeliverText(bool typedOnly) {
    TextField* field = editing_.Get();
    if (!field || text_.empty()) return;
    const WeakRef<TextField> ref = editing_;
    for (const TextEvent& e : text_) {
        // A handler (onSubmit, onChanged) may close the field's screen.
        TextField* f = ref.Get();
        if (!f || editing_.Get() != f) break;
        if (typedOnly && e.kind == TextEvent::Kind::Edit) continue;
        Guarded([&] {
            switch (e.kind) {
                case TextEvent::Kind::Text: f->Insert(e.text); break;
                case TextEvent::Kind::Compose: f->SetComposition(e.text, e.cursor); break;
                case TextEvent::Kind::Edit: f->Edit(e.key, e.shift); break;
            }
        });
    }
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
    // The field went away (inactive, disabled, destroyed): the keyboard comes back.
    if (TextField* f = editing_.Get(); f ? !f->isActiveAndEnabled() || f->gameObject().isDestroying() : textInputOn_)
        StopEditing();
    // The frame's text goes to the field that had the keyboard when it began (Tab or a tap in the same
    // frame moves the keyboard after it); with none, what is typed goes to the field that takes it now.
    const bool hadField = editing_.Get() != nullptr;
    if (hadField) {
        KeepKeysForField();
        DeliverText(false);
        if (backDown_) {
            backDown_ = false;
            StopEditing();
        }
    }
    Button* before = focused_.Get();
    const Navigate moved = navigate_;
    RouteFocus(scene);
    FollowFocus(before, moved);
    RouteTouch(scene);
    // The keys of the frame a field takes the keyboard in (Tab, Return) were meant for what came before.
    if (!hadField) DeliverText(true);
    if (editing_.Get()) TellBackend(true);
}

void InputRouter::RouteTouch(const SceneRegistry& scene) {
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
    // A tap on a field gives it the keyboard and puts the caret at the nearest boundary; a tap anywhere
    // else takes the keyboard back.
    TextField* field = best.button ? best.button->GetComponent<TextField>() : nullptr;
    if (field && field->isActiveAndEnabled()) {
        StartEditing(*field);
        const Rect box = field->LocalRect();
        field->SetCaret(field->IndexAt(field->gameObject().InverseTransformPoint(point).x - box.x));
    } else if (editing_.Get()) {
        StopEditing();
    }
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
        // A field given the keyboard by the screen's code (Focus) keeps it.
        if (main && !editing_.Get()) focused_ = main->WeakAs<Button>();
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
    if (TextField* field = b->GetComponent<TextField>(); field && field->isActiveAndEnabled()) {
        StartEditing(*field);
        return;
    }
    ++b->clickCount_;
    std::function<void()> handler = b->onClick;  // the handler may replace itself
    Guarded([&] {
        if (handler) handler();
    });
}

}  // namespace platform
