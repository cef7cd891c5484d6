#include "platform/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/EngineCore.h"
#include "platform/Input.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"

namespace platform {
namespace {
EngineCore* g_current = nullptr;
}

// ---- EngineCore: set-up ----

EngineCore::EngineCore(Engine& e, Backend& b) : engine(e), backend(b) {
    layerMeets.fill(0xFFFFFFFFu);
    layerNames[0] = "Default";
    screen = backend.screen();
    previous_ = g_current;
    g_current = this;
    // Room for a typical scene, so the first frames do not grow these.
    components.reserve(1024);
    componentLive.reserve(1024);
    objectBatch_.reserve(64);
    pendingObjects_.reserve(64);
}

EngineCore::~EngineCore() {
    if (g_current == this) g_current = previous_;
}

EngineCore& EngineCore::Current() {
    if (!g_current) throw std::logic_error("no engine is running (create a platform::Engine first)");
    return *g_current;
}
EngineCore* EngineCore::TryCurrent() { return g_current; }

void EngineCore::Shutdown() {
    if (!quitNoticeSent) BroadcastQuit();
    // Destroy every object, newest root first, so late-made objects go before what they may lean on.
    while (!roots.empty()) {
        GameObject& last = *roots.back();
        DestroyNow(last);
    }
    pendingObjects_.clear();
    pendingComponents_.clear();
    for (uint32_t i = 0; i < tasks_.size(); ++i)
        if (tasks_[i].live) FreeTask(i);
    invokes_.clear();
    tweens_.clear();
    templates.clear();
}

// ---- Frame ----

void EngineCore::RunFrame() {
    if (g_current != this) g_current = this;
    PhaseInput();
    PhaseTriggers();
    PhaseUpdate();
    PhaseCalls();
    PhaseTasks(false);
    PhaseTweens();
    PhaseLateUpdate();
    PhaseDraw();
    PhaseTasks(true);
    PhaseDestroy();
    if (sceneLoadRequested_) {
        sceneLoadRequested_ = false;
        for (auto& root : roots)
            if (!root->persistent_) Destroy(*root);
        PhaseDestroy();
        if (!sceneLoadPath_.empty()) {
            const std::string path = std::move(sceneLoadPath_);
            sceneLoadPath_.clear();
            Guard([&] {
                if (GameObject* t = LoadTemplate(path)) Instantiate(*t, nullptr);
                else LogMessage(LogType::Error, "Scene::Load: no scene document \"" + path + "\"");
            });
        }
    }
    if (quitRequested && !quitNoticeSent) BroadcastQuit();
}

void EngineCore::PhaseInput() {
    input_ = FrameInput{};
    const double realDelta = std::max(0.0, backend.BeginFrame(input_));
    ++frameCount;
    unscaledDeltaTime = static_cast<float>(realDelta);
    realTime += realDelta;
    deltaTime = std::min(unscaledDeltaTime, Time::kMaxDeltaSeconds) * timeScale;
    gameTime += deltaTime;

    if (simulatedTouch) {
        input_.touching = simulatedHeld;
        input_.touchViewport = simulatedViewport;
    }
    const bool wasHeld = touchHeld;
    touchHeld = input_.touching;
    touchDown = touchHeld && !wasHeld;
    touchUp = !touchHeld && wasHeld;
    if (touchHeld) touchViewport = input_.touchViewport;
    backDown = input_.backPressed;

    const ScreenInfo now = backend.screen();
    if (now.width != screen.width || now.height != screen.height || !(now.safeArea == screen.safeArea)) {
        screen = now;
        for (size_t i = 0; i < roots.size(); ++i) ApplyAnchorsIn(*roots[i]);
    }
    if (input_.focused && *input_.focused != focused) {
        focused = *input_.focused;
        for (size_t i = 0; i < components.size(); ++i)
            if (Component* c = components[i]) Guard([&] { c->OnApplicationFocus(focused); });
    }
    if (input_.paused && *input_.paused != paused) {
        paused = *input_.paused;
        for (size_t i = 0; i < components.size(); ++i)
            if (Component* c = components[i]) Guard([&] { c->OnApplicationPause(paused); });
    }
    if (input_.closeRequested && !quitRequested) {
        quitRequested = true;
        exitCode = 0;
    }
    if (touchDown || touchUp || (touchHeld && dragView_)) HandleTouch();
    for (size_t i = 0; i < services.size(); ++i) Guard([&] { services[i]->PollFrame(); });
}

// The live flag only lets a pass skip a component cheaply; the full condition is still checked on the
// component itself, since a callback earlier in the pass may have changed it.
void EngineCore::PhaseUpdate() {
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        if (!componentLive[i]) continue;
        Component* c = components[i];
        if (c && !c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) {
            c->started_ = true;
            Guard([&] { c->Start(); });
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (!componentLive[i]) continue;
        Component* c = components[i];
        if (c && c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) Guard([&] { c->Update(); });
    }
}

void EngineCore::PhaseLateUpdate() {
    const size_t n = components.size();
    for (size_t i = 0; i < n; ++i) {
        if (!componentLive[i]) continue;
        Component* c = components[i];
        if (c && c->started_ && c->enabled_ && c->owner_->activeInHierarchy_) Guard([&] { c->LateUpdate(); });
    }
}

void EngineCore::PhaseDraw() {
    if (Renderer* r = backend.renderer()) {
        BuildDrawList(drawList_);
        Guard([&] { r->Draw(drawList_, screen); });
    }
    Guard([&] { backend.Present(); });
}

void EngineCore::BroadcastQuit() {
    quitNoticeSent = true;
    for (size_t i = 0; i < components.size(); ++i)
        if (Component* c = components[i]) Guard([&] { c->OnApplicationQuit(); });
}

// ---- Scene: registry ----

void EngineCore::Register(Component& c) {
    c.registryIndex_ = static_cast<int32_t>(components.size());
    components.push_back(&c);
    componentLive.push_back(0);
    SyncLive(c);
    c.engineRole_ = kOther;
    if (dynamic_cast<Widget*>(&c)) c.engineRole_ = kWidget;
    else if (dynamic_cast<Panel*>(&c)) c.engineRole_ = kPanel;
    else if (dynamic_cast<ScrollView*>(&c)) c.engineRole_ = kScrollView;
    if (auto* collider = dynamic_cast<Collider*>(&c)) {
        c.engineRole_ = kCollider;
        RegisterCollider(*collider);
    }
    if (auto* button = dynamic_cast<Button*>(&c)) {
        c.engineRole_ = kButton;
        buttons.push_back(button);
    }
}

void EngineCore::Unregister(Component& c) {
    if (c.registryIndex_ >= 0 && static_cast<size_t>(c.registryIndex_) < components.size() &&
        components[c.registryIndex_] == &c) {
        components[c.registryIndex_] = nullptr;
        componentLive[c.registryIndex_] = 0;
        componentsHaveHoles = true;
    }
    c.registryIndex_ = -1;
    if (RoleOf(c) == kCollider) UnregisterCollider(static_cast<Collider&>(c));
    if (RoleOf(c) == kButton) UnregisterButton(static_cast<Button&>(c));
    CancelInvoke(c, {}, true);
    StopTasksOf(c);
    StopTweensOf(&c);
}

void EngineCore::CompactComponents() {
    if (!componentsHaveHoles) return;
    size_t out = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        if (Component* c = components[i]) {
            c->registryIndex_ = static_cast<int32_t>(out);
            componentLive[out] = componentLive[i];
            components[out++] = c;
        }
    }
    components.resize(out);
    componentLive.resize(out);
    componentsHaveHoles = false;
}

void EngineCore::SyncLive(const Component& c) {
    if (c.registryIndex_ < 0) return;
    componentLive[static_cast<size_t>(c.registryIndex_)] = c.enabled_ && c.owner_ && c.owner_->activeInHierarchy_;
}

GameObject& EngineCore::CreateObject(std::string name, GameObject* parent) {
    if (parent && !parent->inScene_) throw std::logic_error("CreateObject: the parent \"" + parent->name() + "\" is a template");
    std::unique_ptr<GameObject> obj(new GameObject(std::move(name)));
    GameObject& ref = *obj;
    ref.inScene_ = true;
    ref.id_ = nextObjectId_++;
    ref.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(obj));
    else roots.push_back(std::move(obj));
    RefreshActive(ref, parent ? parent->activeInHierarchy_ : true);
    return ref;
}

void EngineCore::RefreshActive(GameObject& o, bool parentActive) {
    const bool now = parentActive && o.activeSelf_ && !o.destroyPending_;
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    for (const auto& c : o.components_) SyncLive(*c);
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->destroyPending_) continue;
        if (now) {
            if (!o.activeInHierarchy_) break;  // a callback deactivated it again
            if (!c->awoken_) {
                c->awoken_ = true;
                Guard([&] { c->Awake(); });
            }
            if (c->enabled_ && !c->enableDelivered_ && o.activeInHierarchy_) {
                c->enableDelivered_ = true;
                Guard([&] { c->OnEnable(); });
            }
        } else if (c->enableDelivered_) {
            c->enableDelivered_ = false;
            StopTasksOf(*c);
            Guard([&] { c->OnDisable(); });
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) RefreshActive(*o.children_[i], o.activeInHierarchy_);
}

void EngineCore::SetEnabled(Component& c, bool enabled) {
    c.enabled_ = enabled;
    SyncLive(c);
    if (!c.owner_->activeInHierarchy_ || !c.awoken_ || c.destroyPending_) return;
    if (enabled && !c.enableDelivered_) {
        c.enableDelivered_ = true;
        Guard([&] { c.OnEnable(); });
    } else if (!enabled && c.enableDelivered_) {
        c.enableDelivered_ = false;
        StopTasksOf(c);
        Guard([&] { c.OnDisable(); });
    }
}

void EngineCore::Reparent(GameObject& o, GameObject* parent, bool keepWorld) {
    const Affine2D world = keepWorld ? o.worldTransform() : Affine2D{};
    std::unique_ptr<GameObject> self = o.TakeFrom(o.parent_ ? o.parent_->children_ : roots);
    o.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(self));
    else roots.push_back(std::move(self));
    if (keepWorld) o.SetLocalFromWorld(world);
    // Taken out from under an object on its way out: it stays, unless it was destroyed itself.
    if (o.destroyPending_ && !(parent && parent->destroyPending_)) {
        const bool itself = std::any_of(pendingObjects_.begin(), pendingObjects_.end(),
                                        [&](const WeakRef<GameObject>& r) { return r.Get() == &o; });
        if (!itself) {
            struct Clear {
                static void Run(GameObject& g) {
                    g.destroyPending_ = false;
                    for (auto& c : g.children_) Run(*c);
                }
            };
            Clear::Run(o);
        }
    }
    if (parent && parent->destroyPending_ && !o.destroyPending_) Destroy(o);
    RefreshActive(o, parent ? parent->activeInHierarchy_ : true);
}

void EngineCore::ApplyAnchorsIn(GameObject& o) {
    o.ApplyAnchor();
    for (size_t i = 0; i < o.children_.size(); ++i) ApplyAnchorsIn(*o.children_[i]);
}

void EngineCore::MarkPersistent(GameObject& o) { o.root().persistent_ = true; }

GameObject* EngineCore::Find(std::string_view nameOrPath, bool includeInactive) {
    if (nameOrPath.empty()) return nullptr;
    auto visible = [&](const GameObject& o) { return includeInactive || o.activeInHierarchy_; };
    if (nameOrPath.find('/') != std::string_view::npos) {
        const size_t slash = nameOrPath.find('/');
        const std::string_view first = nameOrPath.substr(0, slash);
        for (auto& root : roots) {
            if (root->name_ != first) continue;
            GameObject* found = root->FindChild(nameOrPath.substr(slash + 1));
            if (found && visible(*found) && !found->destroyPending_) return found;
        }
        return nullptr;
    }
    // Pre-order over the roots, in creation order.
    struct Walker {
        static GameObject* Walk(GameObject& o, std::string_view name, bool includeInactive) {
            if (!includeInactive && !o.activeInHierarchy()) return nullptr;
            if (o.name() == name && !o.isDestroying()) return &o;
            for (size_t i = 0; i < o.childCount(); ++i)
                if (GameObject* f = Walk(o.child(i), name, includeInactive)) return f;
            return nullptr;
        }
    };
    for (auto& root : roots)
        if (GameObject* f = Walker::Walk(*root, nameOrPath, includeInactive)) return f;
    return nullptr;
}

// ---- Scene: copying ----

std::unique_ptr<GameObject> EngineCore::CopyTree(const GameObject& original, CloneMap& map, std::vector<Component*>& copies) {
    std::unique_ptr<GameObject> copy(new GameObject(original.name_));
    copy->localPosition_ = original.localPosition_;
    copy->localRotation_ = original.localRotation_;
    copy->localScale_ = original.localScale_;
    copy->anchor_ = original.anchor_;
    copy->activeSelf_ = original.activeSelf_;
    map.Add(&original, copy.get());
    for (const auto& c : original.components_) {
        if (c->destroyPending_) continue;
        std::unique_ptr<Component> clone;
        Guard([&] { clone = c->Clone(); });
        if (!clone) {
            LogMessage(LogType::Warning, "Instantiate: a " + c->TypeName() + " on \"" + original.name_ +
                                             "\" cannot be copied and is left out of the copy");
            continue;
        }
        clone->owner_ = copy.get();
        map.Add(c.get(), clone.get());
        copies.push_back(clone.get());
        copy->components_.push_back(std::move(clone));
    }
    for (const auto& child : original.children_) {
        if (child->destroyPending_) continue;
        std::unique_ptr<GameObject> childCopy = CopyTree(*child, map, copies);
        childCopy->parent_ = copy.get();
        copy->children_.push_back(std::move(childCopy));
    }
    return copy;
}

void EngineCore::EnterScene(GameObject& o) {
    o.inScene_ = true;
    o.id_ = nextObjectId_++;
    for (auto& c : o.components_) Register(*c);
    for (auto& child : o.children_) EnterScene(*child);
}

GameObject& EngineCore::Instantiate(const GameObject& original, GameObject* parent) {
    if (parent && !parent->inScene_) throw std::logic_error("Instantiate: the parent \"" + parent->name() + "\" is a template");
    CloneMap map;
    std::vector<Component*> copies;
    std::unique_ptr<GameObject> copy = CopyTree(original, map, copies);
    map.Seal();
    for (Component* c : copies) Guard([&] { c->RemapReferences(map); });
    GameObject& ref = *copy;
    ref.parent_ = parent;
    if (parent) parent->children_.push_back(std::move(copy));
    else roots.push_back(std::move(copy));
    EnterScene(ref);
    ApplyAnchorsIn(ref);
    RefreshActive(ref, parent ? parent->activeInHierarchy_ : true);
    return ref;
}

// ---- Scene: destroying ----

void EngineCore::Destroy(GameObject& o) {
    if (!o.inScene_) {
        LogMessage(LogType::Warning, "Destroy: \"" + o.name() + "\" is a template, not a scene object");
        return;
    }
    if (o.destroyPending_) return;
    struct Mark {
        static void Run(GameObject& g) {
            g.destroyPending_ = true;
            for (auto& c : g.children_) Run(*c);
        }
    };
    Mark::Run(o);
    pendingObjects_.push_back(o.Weak());
}

void EngineCore::Destroy(Component& c) {
    if (!c.owner_ || !c.owner_->inScene_ || c.destroyPending_) return;
    c.destroyPending_ = true;
    pendingComponents_.push_back(c.WeakSelf());
}

void EngineCore::DisableSubtree(GameObject& o) {
    const bool was = o.activeInHierarchy_;
    o.activeInHierarchy_ = false;
    for (const auto& c : o.components_) SyncLive(*c);
    if (was) {
        for (size_t i = 0; i < o.components_.size(); ++i) {
            Component* c = o.components_[i].get();
            if (c->enableDelivered_) {
                c->enableDelivered_ = false;
                StopTasksOf(*c);
                Guard([&] { c->OnDisable(); });
            }
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) DisableSubtree(*o.children_[i]);
}

void EngineCore::DestroySubtreeCallbacks(GameObject& o) {
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->awoken_) {
            c->awoken_ = false;
            Guard([&] { c->OnDestroy(); });
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i) DestroySubtreeCallbacks(*o.children_[i]);
}

void EngineCore::CleanupSubtree(GameObject& o) {
    for (auto& c : o.components_) {
        Unregister(*c);
        c->life_.reset();
    }
    StopTweensOf(&o);
    for (auto& child : o.children_) CleanupSubtree(*child);
    o.life_.reset();
}

void EngineCore::DestroyNow(GameObject& o) {
    o.destroyPending_ = true;
    DisableSubtree(o);
    DestroySubtreeCallbacks(o);
    CleanupSubtree(o);
    std::vector<std::unique_ptr<GameObject>>& from = o.parent_ ? o.parent_->children_ : roots;
    auto it = std::find_if(from.begin(), from.end(), [&](const auto& c) { return c.get() == &o; });
    if (it != from.end()) {
        std::unique_ptr<GameObject> doomed = std::move(*it);
        from.erase(it);
        doomed.reset();
    }
}

void EngineCore::DestroyComponentNow(Component& c) {
    GameObject& o = *c.owner_;
    if (c.enableDelivered_) {
        c.enableDelivered_ = false;
        StopTasksOf(c);
        Guard([&] { c.OnDisable(); });
    }
    if (c.awoken_) {
        c.awoken_ = false;
        Guard([&] { c.OnDestroy(); });
    }
    Unregister(c);
    c.life_.reset();
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

void EngineCore::PhaseDestroy() {
    // Destroying may ask for more destroying (OnDestroy of a manager clearing its objects): go until none is left.
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        componentBatch_.swap(pendingComponents_);
        for (auto& ref : componentBatch_)
            if (Component* c = ref.Get()) DestroyComponentNow(*c);
        componentBatch_.clear();
        objectBatch_.swap(pendingObjects_);
        for (auto& ref : objectBatch_)
            if (GameObject* o = ref.Get()) DestroyNow(*o);
        objectBatch_.clear();
    }
    CompactComponents();
}

// ---- Engine ----

Engine::Engine(Backend& backend) : core_(std::make_unique<EngineCore>(*this, backend)) { backend.Attach(this); }

Engine::~Engine() {
    core_->Shutdown();
    core_->backend.Attach(nullptr);
}

Engine& Engine::Current() { return EngineCore::Current().engine; }
Engine* Engine::TryCurrent() {
    EngineCore* c = EngineCore::TryCurrent();
    return c ? &c->engine : nullptr;
}

void Engine::RunFrame() { core_->RunFrame(); }

int Engine::Run(int64_t maxFrames) {
    for (int64_t n = 0; !core_->quitRequested && (maxFrames < 0 || n < maxFrames); ++n) core_->RunFrame();
    return core_->quitRequested ? core_->exitCode : 0;
}

bool Engine::quitRequested() const { return core_->quitRequested; }
int Engine::exitCode() const { return core_->exitCode; }
Backend& Engine::backend() const { return core_->backend; }

void Engine::AddFrameService(FrameService& service) { core_->services.push_back(&service); }
void Engine::RemoveFrameService(FrameService& service) {
    auto& s = core_->services;
    s.erase(std::remove(s.begin(), s.end(), &service), s.end());
}

// ---- Facades ----

double Time::time() { return EngineCore::Current().gameTime; }
double Time::realtimeSinceStartup() { return EngineCore::Current().realTime; }
float Time::deltaTime() { return EngineCore::Current().deltaTime; }
float Time::unscaledDeltaTime() { return EngineCore::Current().unscaledDeltaTime; }
float Time::timeScale() { return EngineCore::Current().timeScale; }
void Time::SetTimeScale(float scale) { EngineCore::Current().timeScale = scale > 0 ? scale : 0.0f; }
int64_t Time::frameCount() { return EngineCore::Current().frameCount; }

bool Input::TouchDown() { return EngineCore::Current().touchDown; }
bool Input::TouchHeld() { return EngineCore::Current().touchHeld; }
bool Input::TouchUp() { return EngineCore::Current().touchUp; }
Vec2 Input::TouchViewport() { return EngineCore::Current().touchViewport; }
Vec2 Input::TouchLayout() { return Screen::ViewportToLayout(EngineCore::Current().touchViewport); }
bool Input::BackKeyDown() { return EngineCore::Current().backDown; }
void Input::SetSimulatedTouch(bool held, Vec2 viewport) {
    EngineCore& core = EngineCore::Current();
    core.simulatedTouch = true;
    core.simulatedHeld = held;
    core.simulatedViewport = viewport;
}
void Input::ClearSimulatedTouch() { EngineCore::Current().simulatedTouch = false; }
void Input::SetMultiTouchEnabled(bool enabled) { EngineCore::Current().multiTouch = enabled; }
bool Input::multiTouchEnabled() { return EngineCore::Current().multiTouch; }

int Screen::width() { return EngineCore::Current().screen.width; }
int Screen::height() { return EngineCore::Current().screen.height; }
Rect Screen::safeArea() {
    const ScreenInfo& s = EngineCore::Current().screen;
    if (s.safeArea.Empty()) return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    return s.safeArea;
}
Vec2 Screen::LayoutSize() {
    const ScreenInfo& s = EngineCore::Current().screen;
    const float w = s.width > 0 ? static_cast<float>(s.width) : 1.0f;
    return {kLayoutWidth, kLayoutWidth / w * static_cast<float>(s.height)};
}
Vec2 Screen::ViewportToLayout(Vec2 v) {
    const Vec2 size = LayoutSize();
    return {(v.x - 0.5f) * size.x, (v.y - 0.5f) * size.y};
}
Vec2 Screen::LayoutToViewport(Vec2 p) {
    const Vec2 size = LayoutSize();
    return {p.x / size.x + 0.5f, size.y > 0 ? p.y / size.y + 0.5f : 0.5f};
}

void Application::Quit(int code) {
    EngineCore& core = EngineCore::Current();
    if (core.quitRequested) return;
    core.quitRequested = true;
    core.exitCode = code;
}
bool Application::isQuitting() { return EngineCore::Current().quitRequested; }
int Application::exitCode() { return EngineCore::Current().exitCode; }
void Application::SetTargetFrameRate(int fps) {
    EngineCore& core = EngineCore::Current();
    core.targetFrameRate = fps;
    core.backend.SetTargetFrameRate(fps);
}
int Application::targetFrameRate() { return EngineCore::Current().targetFrameRate; }
void Application::SetKeepScreenOn(bool keepOn) { EngineCore::Current().keepScreenOn = keepOn; }
bool Application::keepScreenOn() { return EngineCore::Current().keepScreenOn; }
bool Application::isFocused() { return EngineCore::Current().focused; }
bool Application::isPaused() { return EngineCore::Current().paused; }

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    return EngineCore::Current().CreateObject(std::move(name), parent);
}
GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent) {
    return EngineCore::Current().Instantiate(original, parent);
}
GameObject* Scene::Instantiate(std::string_view templatePath, GameObject* parent) {
    EngineCore& core = EngineCore::Current();
    GameObject* t = core.LoadTemplate(templatePath);
    return t ? &core.Instantiate(*t, parent) : nullptr;
}
void Scene::Destroy(GameObject& object) { EngineCore::Current().Destroy(object); }
void Scene::Destroy(Component& component) { EngineCore::Current().Destroy(component); }
void Scene::DontDestroyOnLoad(GameObject& object) { EngineCore::Current().MarkPersistent(object); }
void Scene::Load(std::string_view documentPath) { EngineCore::Current().RequestSceneLoad(documentPath); }
GameObject* Scene::Find(std::string_view nameOrPath, bool includeInactive) {
    return EngineCore::Current().Find(nameOrPath, includeInactive);
}
size_t Scene::rootCount() { return EngineCore::Current().roots.size(); }
GameObject& Scene::root(size_t index) { return *EngineCore::Current().roots.at(index); }
std::span<Component* const> Scene::AllComponents() { return EngineCore::Current().components; }
bool Scene::Visible(const Component& c, bool includeInactive) {
    return !c.gameObject().isDestroying() && (includeInactive || c.gameObject().activeInHierarchy());
}

GameObject* Resources::LoadTemplate(std::string_view path) { return EngineCore::Current().LoadTemplate(path); }

}  // namespace platform
