/*
 * Runs the engine's frames and carries the static facades' calls to the engine's state. An Engine
 * owns one EngineCore, and RunFrame takes the core's scene, scheduler, tweens, triggers and input
 * through a fixed order that begins with PhaseInput, where the clocks and input for the whole
 * frame are settled. Facade calls that need engine state find the core through g_current and throw
 * when there is none. The scene reports back when components and objects leave, and the core then
 * drops the calls, tasks and tweens tied to them. Quitting only sets a flag, which the end of the
 * frame and the Run loop act on.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/EngineCore.h"
#include "platform/Input.h"
#include "platform/Replay.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Time.h"

namespace platform {
namespace {
// The core that facade calls reach. The constructor and RunFrame set it, and the destructor puts
// back the one before.
EngineCore* g_current = nullptr;
}

// ---- EngineCore: set-up ----

EngineCore::EngineCore(Engine& e, Backend& b) : engine(e), backend(b) {
    screen = backend.screen();
    input.AttachBackend(&backend);
    previous_ = g_current;
    g_current = this;
}

// Only the current core steps back to its predecessor; destroying another one leaves the current
// engine in place.
EngineCore::~EngineCore() {
    if (g_current == this) g_current = previous_;
}

EngineCore& EngineCore::Current() {
    if (!g_current) throw std::logic_error("no engine is running (create a platform::Engine first)");
    return *g_current;
}
EngineCore* EngineCore::TryCurrent() { return g_current; }

// The quit notice goes out while the objects still exist. The scheduler and tweens are cleared
// last, so anything started by callbacks during the destruction is dropped too.
void EngineCore::Shutdown() {
    if (!quitNoticeSent) BroadcastQuit();
    scene.DestroyAll();
    scheduler.Clear();
    tweens.Clear();
}

// ---- Frame ----

void EngineCore::RunFrame() {
    // With several engines alive, the one running a frame becomes current, so its components'
    // facade calls reach their own engine. It stays current afterwards.
    if (g_current != this) g_current = this;
    PhaseInput();
    triggers.RunContacts();
    scene.RunUpdate();
    scheduler.RunDueCalls();
    // The flag picks the group of tasks: false runs those that are due now, true (after drawing)
    // the end-of-frame ones.
    scheduler.RunTasks(false);
    tweens.Advance();
    scene.RunLateUpdate();
    PhaseDraw();
    scheduler.RunTasks(true);
    scene.RunDestroys();
    // Checked last, so a quit requested anywhere in the frame still lets the frame finish.
    // quitNoticeSent keeps the notice from being repeated if further frames are run.
    if (quitRequested && !quitNoticeSent) BroadcastQuit();
}

void EngineCore::PhaseInput() {
    // Cleared rather than replaced: the text list keeps its memory from frame to frame.
    std::vector<TextEvent> text = std::move(frameInput_.text);
    text.clear();
    // A fresh value empties the optional focus and pause fields, so last frame's news is not taken
    // for this frame's.
    frameInput_ = FrameInput{};
    frameInput_.text = std::move(text);
    // The frame length cannot be negative, so real time never runs backwards. With 0.0 as the
    // first argument, a NaN also becomes 0.
    double realDelta = std::max(0.0, backend.BeginFrame(frameInput_));
    input.ApplySimulated(frameInput_);
    input.ResolvePaste(frameInput_);
    // Runs after simulated touches and pasted text are in, so a recorder sees the complete input,
    // and before the clocks and Latch, so a player's replacements count for the whole frame. The
    // counter has not moved yet, hence the + 1.
    if (inputTap) inputTap->OnFrameInput(clock.frameCount + 1, realDelta, frameInput_, backend.screen());
    ++clock.frameCount;
    clock.unscaledDeltaTime = static_cast<float>(realDelta);
    clock.realTime += realDelta;
    // The cap comes before the scale: after a long stall at time scale 2, the game advances by
    // twice kMaxDeltaSeconds. unscaledDeltaTime and realTime keep the full, uncapped length.
    clock.deltaTime = std::min(clock.unscaledDeltaTime, Time::kMaxDeltaSeconds) * clock.timeScale;
    clock.gameTime += clock.deltaTime;

    input.Latch(frameInput_);

    const ScreenInfo now = backend.screen();
    if (now.width != screen.width || now.height != screen.height || !(now.safeArea == screen.safeArea)) {
        // Must be stored before the anchors are applied, because ApplyAnchor reads the layout size
        // from it. Both happen before Route, so touches meet the widgets at their new places.
        screen = now;
        scene.ApplyAllAnchors();
    }
    // An empty value means the backend reported nothing. The flag changes before the broadcast, so
    // Application::isFocused already gives the new state inside the callbacks.
    if (frameInput_.focused && *frameInput_.focused != focused) {
        focused = *frameInput_.focused;
        scene.Broadcast([&](Component& c) { Guarded([&] { c.OnApplicationFocus(focused); }); });
    }
    if (frameInput_.paused && *frameInput_.paused != paused) {
        paused = *frameInput_.paused;
        scene.Broadcast([&](Component& c) { Guarded([&] { c.OnApplicationPause(paused); }); });
    }
    // A quit already requested keeps its own exit code; closing the window does not reset it to 0.
    if (frameInput_.closeRequested && !quitRequested) {
        quitRequested = true;
        exitCode = 0;
    }
    input.Route(scene);
    // Goes by index and reads the size each time, because PollFrame may add a service and make the
    // vector reallocate. A service added this way is polled in the same frame.
    for (size_t i = 0; i < services.size(); ++i) Guarded([&] { services[i]->PollFrame(); });
}

void EngineCore::PhaseDraw() {
    // A backend may have no renderer; the draw walk is then skipped, but Present is still called.
    if (Renderer* r = backend.renderer()) draw.Draw(scene, *r, screen);
    Guarded([&] { backend.Present(); });
}

void EngineCore::BroadcastQuit() {
    // Set before the callbacks run, so nothing they trigger can send the notice a second time.
    quitNoticeSent = true;
    scene.Broadcast([](Component& c) { Guarded([&] { c.OnApplicationQuit(); }); });
}

// ---- What the scene tells the other parts ----

void EngineCore::ComponentJoined(Component& c, SceneRegistry::Role role) {
    // The cast is unchecked: the scene must give the kCollider role to Collider components alone.
    if (role == SceneRegistry::kCollider) triggers.Register(static_cast<Collider&>(c));
}

void EngineCore::ComponentLeft(Component& c, SceneRegistry::Role role) {
    if (role == SceneRegistry::kCollider) triggers.Unregister(static_cast<Collider&>(c));
    // The empty name with true cancels the component's delayed calls under every name.
    scheduler.CancelInvoke(c, {}, true);
    scheduler.StopTasksOf(c);
    tweens.StopAllOf(&c);
}

// Milder than ComponentLeft: a stopped component loses its tasks but keeps its delayed calls and
// tweens.
void EngineCore::ComponentStopped(Component& c) { scheduler.StopTasksOf(c); }

void EngineCore::ObjectLeft(GameObject& o) { tweens.StopAllOf(&o); }

// ---- Engine ----

Engine::Engine(Backend& backend) : core_(std::make_unique<EngineCore>(*this, backend)) { backend.Attach(this); }

Engine::~Engine() {
    // Shut down while the backend is still attached, since OnDisable and OnDestroy callbacks may
    // use it. The core itself is destroyed after this body.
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
    // The flag is tested between frames, so a quit takes effect once its frame is complete. If it
    // was set before Run, no frame runs; a maxFrames of 0 also runs none and returns 0.
    for (int64_t n = 0; !core_->quitRequested && (maxFrames < 0 || n < maxFrames); ++n) core_->RunFrame();
    return core_->quitRequested ? core_->exitCode : 0;
}

bool Engine::quitRequested() const { return core_->quitRequested; }
int Engine::exitCode() const { return core_->exitCode; }
Backend& Engine::backend() const { return core_->backend; }

// Only the pointer is kept: the service must stay alive until it is removed. One added twice is
// polled twice, and RemoveFrameService takes out both entries.
void Engine::AddFrameService(FrameService& service) { core_->services.push_back(&service); }
void Engine::SetInputTap(InputTap* tap) { core_->inputTap = tap; }
void Engine::RemoveFrameService(FrameService& service) {
    auto& s = core_->services;
    s.erase(std::remove(s.begin(), s.end(), &service), s.end());
}

// ---- Facades ----

double Time::time() { return EngineCore::Current().clock.gameTime; }
double Time::realtimeSinceStartup() { return EngineCore::Current().clock.realTime; }
float Time::deltaTime() { return EngineCore::Current().clock.deltaTime; }
float Time::unscaledDeltaTime() { return EngineCore::Current().clock.unscaledDeltaTime; }
float Time::timeScale() { return EngineCore::Current().clock.timeScale; }
// Negative and NaN scales become 0, which stops game time. The new scale counts from the next
// PhaseInput, since deltaTime is worked out once per frame.
void Time::SetTimeScale(float scale) { EngineCore::Current().clock.timeScale = scale > 0 ? scale : 0.0f; }
int64_t Time::frameCount() { return EngineCore::Current().clock.frameCount; }

bool Input::TouchDown() { return EngineCore::Current().input.touchDown(); }
bool Input::TouchHeld() { return EngineCore::Current().input.touchHeld(); }
bool Input::TouchUp() { return EngineCore::Current().input.touchUp(); }
Vec2 Input::TouchViewport() { return EngineCore::Current().input.touchViewport(); }
Vec2 Input::TouchLayout() { return Screen::ViewportToLayout(EngineCore::Current().input.touchViewport()); }
bool Input::BackKeyDown() { return EngineCore::Current().input.backDown(); }
bool Input::PauseKeyDown() { return EngineCore::Current().input.pauseDown(); }
float Input::SteerAxis() { return EngineCore::Current().input.steer(); }
bool Input::PointerInside() { return EngineCore::Current().input.pointerInside(); }
Vec2 Input::PointerViewport() { return EngineCore::Current().input.pointerViewport(); }
Button* Input::FocusedButton() { return EngineCore::Current().input.focused(); }
bool Input::FocusVisible() { return EngineCore::Current().input.focusVisible(); }
void Input::Rumble(float strength, int milliseconds) { EngineCore::Current().backend.Rumble(strength, milliseconds); }
void Input::SetSimulatedTouch(bool held, Vec2 viewport) {
    EngineCore::Current().input.SetSimulatedTouch(held, viewport);
}
void Input::ClearSimulatedTouch() { EngineCore::Current().input.ClearSimulatedTouch(); }
void Input::PressSimulatedBackKey() { EngineCore::Current().input.PressSimulatedBackKey(); }
void Input::SetMultiTouchEnabled(bool enabled) { EngineCore::Current().input.SetMultiTouch(enabled); }
bool Input::multiTouchEnabled() { return EngineCore::Current().input.multiTouch(); }

int Screen::width() { return EngineCore::Current().screen.width; }
int Screen::height() { return EngineCore::Current().screen.height; }
Rect Screen::safeArea() {
    const ScreenInfo& s = EngineCore::Current().screen;
    // An empty safe area is read as the whole screen, in pixels.
    if (s.safeArea.Empty()) return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
    return s.safeArea;
}
Vec2 Screen::LayoutSize() {
    const ScreenInfo& s = EngineCore::Current().screen;
    const float w = s.width > 0 ? static_cast<float>(s.width) : 1.0f;
    // The layout width is fixed and the height follows the aspect ratio: a 1000 by 2000 screen is
    // kLayoutWidth wide and twice that high. A width of 0 counts as 1 to avoid dividing by zero.
    return {kLayoutWidth, kLayoutWidth / w * static_cast<float>(s.height)};
}
Vec2 Screen::ViewportToLayout(Vec2 v) {
    const Vec2 size = LayoutSize();
    // Viewport coordinates start at a corner, layout coordinates at the centre: (0.5, 0.5) gives
    // (0, 0), and (1, 1) gives half the layout size on both axes.
    return {(v.x - 0.5f) * size.x, (v.y - 0.5f) * size.y};
}
Vec2 Screen::LayoutToViewport(Vec2 p) {
    const Vec2 size = LayoutSize();
    // The inverse of ViewportToLayout. On a screen of height 0 there is nothing to divide by, so y
    // falls back to the middle.
    return {p.x / size.x + 0.5f, size.y > 0 ? p.y / size.y + 0.5f : 0.5f};
}

void Application::Quit(int code) {
    EngineCore& core = EngineCore::Current();
    // The first request wins: after Quit(2), a later Quit(5) leaves the exit code at 2.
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
    return EngineCore::Current().scene.CreateObject(std::move(name), parent);
}
GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent) {
    return EngineCore::Current().scene.Instantiate(original, parent);
}
GameObject* Scene::Instantiate(std::string_view templatePath, GameObject* parent) {
    SceneRegistry& scene = EngineCore::Current().scene;
    GameObject* t = scene.LoadTemplate(templatePath);
    // A template that cannot be loaded gives nullptr, and nothing is created.
    return t ? &scene.Instantiate(*t, parent) : nullptr;
}
void Scene::Destroy(GameObject& object) { EngineCore::Current().scene.Destroy(object); }
void Scene::Destroy(Component& component) { EngineCore::Current().scene.Destroy(component); }
void Scene::DontDestroyOnLoad(GameObject& object) { EngineCore::Current().scene.MarkPersistent(object); }
void Scene::Load(std::string_view documentPath) { EngineCore::Current().scene.RequestLoad(documentPath); }
GameObject* Scene::Find(std::string_view nameOrPath, bool includeInactive) {
    return EngineCore::Current().scene.Find(nameOrPath, includeInactive);
}
size_t Scene::rootCount() { return EngineCore::Current().scene.roots().size(); }
GameObject& Scene::root(size_t index) { return *EngineCore::Current().scene.roots().at(index); }
std::span<Component* const> Scene::AllComponents() { return EngineCore::Current().scene.components(); }
bool Scene::Visible(const Component& c, bool includeInactive) {
    // An object being destroyed stays hidden even when inactive ones are asked for. The
    // component's own enabled flag plays no part.
    return !c.gameObject().isDestroying() && (includeInactive || c.gameObject().activeInHierarchy());
}

GameObject* Resources::LoadTemplate(std::string_view path) { return EngineCore::Current().scene.LoadTemplate(path); }

}  // namespace platform
