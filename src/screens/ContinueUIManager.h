#pragma once
// The continue offer after a crash: a 10-second ring, the stage and score reached, the plane, a
// revive through a rewarded ad, and a decline button that shows after 3 seconds. Declining or
// running out of time opens the result. The countdown runs on game time, so it stands still
// under the quit popup and while an ad plays.
#include <cstdint>

#include "base/Singleton.h"

class ContinueUIManager : public Singleton<ContinueUIManager> {
public:
    void Initialize(int32_t stage, int64_t score, bool byBooster);
    void CheckContinueTime();
    void ShowNoThanksBtn();
    void ClickReVive();
    void ClickNoThanks();
    void HideRoot();

    bool IsShown() const;
    bool IsNoThanksShown() const;
    platform::GameObject* Root() const { return objContinueUI; }

    float fContinueTime = 0;
    float fContinueTotalTime = 10;

    void Awake() override;
    void Update() override;

private:
    void Decline();

    platform::GameObject* objContinueUI = nullptr;
    platform::GameObject* objNoThanks = nullptr;
};
