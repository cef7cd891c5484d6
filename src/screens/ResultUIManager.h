#pragma once
// The result screen: stage, score and best score with the run's plane; stores the run's outcome
// (best score, play counter, items, today's game overs) once, sends the coins to the server, and
// celebrates a new best. From here: home or retry.
#include "base/Singleton.h"

class ResultUIManager : public Singleton<ResultUIManager> {
public:
    void Initialize();
    void ClickHomeBtn();
    void ClickRetryBtn();
    void ClickRankBtn();
    void ClickShareBtn();
    void ShowConEffect();
    void HideRoot();

    bool IsShown() const;
    bool IsCelebrating() const;
    platform::GameObject* Root() const { return objResultUI; }

    void Awake() override;
    void Update() override;

private:
    platform::GameObject* objResultUI = nullptr;
    platform::GameObject* objCongratulation = nullptr;
};
