#pragma once
// The engine's state and frame phases. Internal to src/platform/: game code uses the facades.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/Collider.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Renderer.h"
#include "platform/Task.h"
#include "platform/Tween.h"
#include "platform/Widgets.h"

namespace platform {

class Engine;

class EngineCore {
public:
    EngineCore(Engine& engine, Backend& backend);
    ~EngineCore();

    static EngineCore& Current();
    static EngineCore* TryCurrent();

    void RunFrame();
    void Shutdown();

    // Runs one component callback; an exception is reported, never passed on.
    template <typename F>
    static void Guard(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            LogMessage(LogType::Exception, e.what());
        } catch (...) {
            LogMessage(LogType::Exception, "unknown exception");
        }
    }

    // What a scene component is to the engine's own walks (draw list, touches), so they need no casts.
    enum Role : uint8_t { kOther = 0, kWidget, kPanel, kScrollView, kButton, kCollider };
    static Role RoleOf(const Component& c) { return static_cast<Role>(c.engineRole_); }

    // Scene.
    GameObject& CreateObject(std::string name, GameObject* parent);
    GameObject& Instantiate(const GameObject& original, GameObject* parent);
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    void Register(Component& component);
    void RefreshActive(GameObject& object, bool parentActive);
    void Reparent(GameObject& object, GameObject* parent, bool keepWorld);
    void SetEnabled(Component& component, bool enabled);
    void ApplyAnchorsIn(GameObject& object);
    GameObject* Find(std::string_view nameOrPath, bool includeInactive);
    GameObject* LoadTemplate(std::string_view path);

    // Calls, tasks, tweens (Timers.cpp).
    void Invoke(Component& owner, std::string_view name, double seconds, std::function<void()> fn);
    void CancelInvoke(const Component& owner, std::string_view name, bool all);
    bool IsInvoking(const Component& owner, std::string_view name, bool any) const;
    TaskHandle StartTask(Component& owner, Task task);
    void StopTask(TaskHandle handle);
    void StopTasksOf(const Component& owner);
    bool IsTaskRunning(TaskHandle handle) const;
    TweenHandle AddTween(GameObject& owner, int kind, void* target, Vec2 from, Vec2 to, bool fromCurrent, float seconds,
                         TweenOptions options, std::function<void(float)> setter);
    bool IsTweenRunning(uint32_t slot, uint32_t generation) const;
    void StopTween(uint32_t slot, uint32_t generation);
    void StopTweensOf(const void* ownerOrTarget);
    int RunningTweens() const;

    // Physics (Physics.cpp).
    void RegisterCollider(Collider& collider);
    void UnregisterCollider(Collider& collider);
    bool Participates(const Collider& collider) const;
    Collider* OverlapPoint(Vec2 world, uint32_t layerMask);

    // Widgets and buttons (WidgetsRuntime.cpp).
    void BuildDrawList(std::vector<DrawItem>& out);
    void HandleTouch();
    void UnregisterButton(Button& button);

    Engine& engine;
    Backend& backend;

    // Clocks.
    double realTime = 0;
    double gameTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    int64_t frameCount = 0;

    // Input, latched at frame start.
    bool touchHeld = false;
    bool touchDown = false;
    bool touchUp = false;
    Vec2 touchViewport;
    bool simulatedTouch = false;  // Input::SetSimulatedTouch overrides the backend's finger
    bool simulatedHeld = false;
    Vec2 simulatedViewport;
    bool backDown = false;
    bool multiTouch = false;

    // Application.
    bool quitRequested = false;
    bool quitNoticeSent = false;
    int exitCode = 0;
    int targetFrameRate = 60;
    bool keepScreenOn = false;
    bool focused = true;
    bool paused = false;
    ScreenInfo screen;

    // Layers.
    std::array<uint32_t, Collider::kLayerCount> layerMeets;
    std::array<std::string, Collider::kLayerCount> layerNames;

    std::vector<FrameService*> services;

    // Scene.
    std::vector<std::unique_ptr<GameObject>> roots;
    std::vector<Component*> components;  // creation order; null = destroyed this frame
    // Beside each entry of `components`: 1 when it is enabled on an object active in the hierarchy. Most
    // components sit on inactive pooled objects; the frame passes read this packed array instead of
    // following two pointers per component to find that out.
    std::vector<uint8_t> componentLive;
    bool componentsHaveHoles = false;
    std::vector<Button*> buttons;
    std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates;

private:
    // Call names are short identifiers kept inline, so scheduling a call during play allocates nothing.
    struct InvokeName {
        static constexpr size_t kMax = 47;
        char text[kMax + 1] = {};
        uint8_t length = 0;
        std::string_view view() const { return {text, length}; }
        bool operator==(std::string_view other) const { return view() == other; }
    };
    struct InvokeEntry {
        Component* owner = nullptr;
        InvokeName name;
        double due = 0;
        uint64_t serial = 0;
        std::function<void()> fn;
        bool done = false;
    };
    struct TaskSlot {
        Task::Handle handle{};
        Component* owner = nullptr;
        uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
        double until = 0;
        int64_t armedFrame = 0;
        uint64_t armedSerial = 0;
    };
    struct TweenSlot {
        GameObject* owner = nullptr;
        void* target = nullptr;
        int kind = 0;
        Vec2 from, to;
        bool fromCurrent = false;
        float seconds = 0;
        double elapsed = 0;
        TweenOptions options;
        std::function<void(float)> setter;
        uint32_t generation = 1;
        bool live = false;
        uint64_t createdSerial = 0;
    };
    struct ContactPair {
        uint32_t idA, idB;
        Collider* a;
        Collider* b;
        bool operator<(const ContactPair& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
    };

    void PhaseInput();
    void PhaseTriggers();
    void PhaseUpdate();
    void PhaseCalls();
    void PhaseTasks(bool endOfFrame);
    void PhaseTweens();
    void PhaseLateUpdate();
    void PhaseDraw();
    void PhaseDestroy();
    void BroadcastQuit();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void Unregister(Component& component);
    void DisableSubtree(GameObject& object);
    void DestroySubtreeCallbacks(GameObject& object);
    void CleanupSubtree(GameObject& object);
    void CompactComponents();
    void SyncLive(const Component& c);
    void ResumeTask(uint32_t slot);
    void FreeTask(uint32_t slot);
    void ArmTask(TaskSlot& slot);
    void FreeTween(uint32_t slot);
    void ApplyTween(TweenSlot& tween, float fraction);
    void CaptureFrom(TweenSlot& tween);
    std::unique_ptr<GameObject> CopyTree(const GameObject& original, CloneMap& map, std::vector<Component*>& copies);
    void EnterScene(GameObject& object);

    EngineCore* previous_ = nullptr;
    uint64_t serial_ = 0;
    uint64_t nextObjectId_ = 1;
    uint32_t nextColliderId_ = 1;
    bool inInvokePhase_ = false;

    std::vector<WeakRef<GameObject>> pendingObjects_, objectBatch_;
    std::vector<WeakRef<Component>> pendingComponents_, componentBatch_;
    bool sceneLoadRequested_ = false;
    std::string sceneLoadPath_;

public:
    void RequestSceneLoad(std::string_view path) {
        sceneLoadRequested_ = true;
        sceneLoadPath_ = std::string(path);
    }
    void MarkPersistent(GameObject& object);

private:
    std::vector<InvokeEntry> invokes_;
    std::vector<TaskSlot> tasks_;
    std::vector<uint32_t> freeTasks_;
    std::deque<TweenSlot> tweens_;  // a deque: a running setter's slot must not move when tweens are added
    std::vector<uint32_t> freeTweens_;

    std::vector<Collider*> colliders_;
    std::vector<Collider*> sweep_;
    struct SweepBox {
        float minX, maxX, minY, maxY;
        Collider* collider;
    };
    std::vector<SweepBox> boxes_;  // sweep_ flattened each frame, so the sweep reads memory in a row
    std::vector<ContactPair> contacts_, current_, began_;

    WeakRef<Button> pressedButton_;
    // A drag on a scroll view: the view, where the finger and the strip were when it went down.
    WeakRef<ScrollView> dragView_;
    Vec2 dragStartTouch_;
    Vec2 dragStartContent_;
    bool dragMoved_ = false;
    std::vector<DrawItem> drawList_;
    FrameInput input_;
};

}  // namespace platform
