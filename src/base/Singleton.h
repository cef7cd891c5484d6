#pragma once
// Managers are reached one way, through T::Instance():
// - scene components derive from Singleton<T>: the first T in the scene, or a new object named after the
//   type carrying a new T; after the application's quit notice it answers nullptr.
//     class GamePlayManager : public Singleton<GamePlayManager> { ... };
// - services that start-up owns (not scene components) derive from RegisteredInstance<T>: the latest T
//   constructed and still alive, nullptr before one exists (tests make their own).
//     class DataManager : public RegisteredInstance<DataManager> { ... };
// Two process-wide objects are made on first use instead, because their state must outlive the scene
// reload a language change causes: UIManager (the screen state) and BGUIManager (the background).
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/Scene.h"

// Set once the application is closing; shared by every manager type.
struct SingletonState {
    static bool& appIsClosing() {
        static bool closing = false;
        return closing;
    }
};

// "GamePlayManager" for GamePlayManager, from the compiler's own spelling of the type.
template <typename T>
std::string_view TypeNameOf() {
    std::string_view pretty = __PRETTY_FUNCTION__;
    const size_t start = pretty.find("T = ") + 4;
    const size_t end = pretty.find_first_of(";]", start);
    return pretty.substr(start, end - start);
}

template <typename T>
class Singleton : public platform::Component {
public:
    static T* Instance() {
        if (SingletonState::appIsClosing()) return nullptr;
        std::lock_guard<std::mutex> lock(syncobj_);
        if (T* existing = instance_.Get()) return existing;
        T* found = platform::Scene::FindObjectOfType<T>(true);
        if (!found) {
            const std::string name(TypeNameOf<T>());
            platform::GameObject* object = platform::Scene::Find(name, true);
            if (!object) object = &platform::Scene::CreateObject(name);
            found = &object->AddComponent<T>();
        }
        instance_ = found->template WeakAs<T>();
        return found;
    }
    // The manager when it exists, without creating one.
    static T* Existing() { return instance_.Get(); }

    void OnApplicationQuit() override { SingletonState::appIsClosing() = true; }

private:
    static inline std::mutex syncobj_;
    static inline platform::WeakRef<T> instance_;
};

template <typename T>
class RegisteredInstance {
public:
    // Cast only here, once the instance is whole: in the constructor and destructor below `this` is not
    // yet (no longer) a T, and a cast to T* there is undefined behaviour.
    static T* Instance() { return current_ ? static_cast<T*>(current_) : nullptr; }

    RegisteredInstance(const RegisteredInstance&) = delete;
    RegisteredInstance& operator=(const RegisteredInstance&) = delete;

protected:
    RegisteredInstance() { current_ = this; }
    ~RegisteredInstance() {
        if (current_ == this) current_ = nullptr;
    }

private:
    static inline RegisteredInstance* current_ = nullptr;
};
