#pragma once
// The quit popup: stops game time while it is up; quitting saves first.
#include "base/Singleton.h"
#include "screens/UIManager.h"

class QuitUIManager : public Singleton<QuitUIManager> {
public:
    void Initialize();
    void ClickQuit();
    void ClickX();

    bool IsShown() const;
    platform::GameObject* Root() const { return objQuit; }
    void Awake() override;

private:
    platform::GameObject* objQuit = nullptr;
    bool open_ = false;
    // What the popup covered, given back when it closes without quitting.
    float timeScaleBefore_ = 1;
    bool dimShownBefore_ = false;
    float dimAlphaBefore_ = 0;
};
