#pragma once
// The loading screen: the signed-in account (the session of the last launch) or the guest id, its
// server token, the server's copy of the record taking the place of the local one, then the title.
// Without a connection it still finishes, with the offline notice up over the title.
#include <functional>

#include "base/Singleton.h"

class LoadingUIManager : public Singleton<LoadingUIManager> {
public:
    void Initialize();
    void StartLoadingUIText();
    void CompleteLoading();

    // Whether the game server can be asked (default: unless the game started offline or without a
    // trusted server).
    static void SetNetworkReachable(std::function<bool()> reachable);
    static bool IsNetworkReachable();

    bool bIsLoading = false;
    bool IsShown() const;
    void HideRoot();
    void Awake() override;

private:
    void OnToken(bool success);

    platform::GameObject* objLoadingUI = nullptr;
    platform::GameObject* objLoadingText = nullptr;
    uint64_t attempt_ = 0;  // answers of an earlier loading (before a language change) are ignored
};
