#pragma once
// The first-start notice, shown once before anything else: it tells the player what the game keeps
// on this computer and what it sends. A desktop asks the system for nothing; either button stores
// the answer ("PermissionCheck" = 1), so the notice never shows again, and start-up goes on.
// The back key counts as the cancel button.
#include <functional>

#include "base/Singleton.h"

namespace platform {
class GameObject;
}

class AndroidPermissionUIManager : public Singleton<AndroidPermissionUIManager> {
public:
    // Seconds of game time between the agree button and the rest of start-up (the time the system's
    // own questions would need to come up).
    static constexpr double kAgreeDelaySeconds = 0.5;

    // Runs `callback` (the rest of start-up) at once when the notice was answered before, else shows
    // the notice and runs it after a button.
    void Initialize(std::function<void()> callback);
    void OnClicked_CancelButton();
    void OnClicked_AgreeButton();

    bool IsShown() const;
    platform::GameObject* Root() const { return objPermissionUI; }

    void Awake() override;

private:
    // Stores the answer, hides the notice and continues start-up (once per showing).
    void Answer();

    platform::GameObject* objPermissionUI = nullptr;
    std::function<void()> callback;
    bool open_ = false;
    bool answering_ = false;  // agree pressed, its delay running
};
