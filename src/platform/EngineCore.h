#pragma once
// The engine's core: owns the parts that hold the engine's state and runs the frame phases over them in
// the fixed order (Engine.h). Internal to src/platform/: game code uses the facades.
//
//   SceneRegistry  objects, components, lifecycle, find, templates, deferred destroys
//   Scheduler      named delayed calls and coroutine tasks
//   TweenSystem    running tweens
//   TriggerSystem  colliders, the layer matrix and contacts
//   InputRouter    the latched touch and back key, and where the touch goes (buttons, scroll views)
//   DrawList       the draw walk
#include <cstdint>
#include <vector>

#include "platform/Backend.h"
#include "platform/DrawList.h"
#include "platform/FrameClock.h"
#include "platform/Guard.h"
#include "platform/InputRouter.h"
#include "platform/Scheduler.h"
#include "platform/SceneRegistry.h"
#include "platform/Screen.h"
#include "platform/TriggerSystem.h"
#include "platform/TweenSystem.h"

namespace platform {

class Engine;
class InputTap;

class EngineCore final : private SceneRegistry::Listener {
public:
    EngineCore(Engine& engine, Backend& backend);
    ~EngineCore();
    EngineCore(const EngineCore&) = delete;
    EngineCore& operator=(const EngineCore&) = delete;

    static EngineCore& Current();
    static EngineCore* TryCurrent();

    void RunFrame();
    // OnApplicationQuit (when not yet sent), then every object destroyed, every task and tween dropped.
    void Shutdown();

    Engine& engine;
    Backend& backend;

    FrameClock clock;
    // Declared in the order they depend on each other: the scene's listener calls reach the parts above it.
    Scheduler scheduler{clock};
    TweenSystem tweens{clock};
    TriggerSystem triggers;
    InputRouter input;
    DrawList draw;
    SceneRegistry scene{*this};

    // Application.
    bool quitRequested = false;
    bool quitNoticeSent = false;
    int exitCode = 0;
    int targetFrameRate = 60;
    bool keepScreenOn = false;
    bool focused = true;
    bool paused = false;
    ScreenInfo screen;

    std::vector<FrameService*> services;
    // Records the frames' input or gives recorded input back (Engine::SetInputTap).
    InputTap* inputTap = nullptr;

private:
    void PhaseInput();
    void PhaseDraw();
    void BroadcastQuit();

    // SceneRegistry::Listener.
    void ComponentJoined(Component& component, SceneRegistry::Role role) override;
    void ComponentLeft(Component& component, SceneRegistry::Role role) override;
    void ComponentStopped(Component& component) override;
    void ObjectLeft(GameObject& object) override;

    EngineCore* previous_ = nullptr;
    FrameInput frameInput_;
};

}  // namespace platform
