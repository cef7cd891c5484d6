#pragma once
// The one place that knows which screen is in front: the current state and the one before it, the
// back key routed to the screen in front, the virtual screen every placing part uses, the safe
// area, and the shared layers (each screen's dimming layer, one white flash layer).
//
// Popups (notice, dialog, quit) stack: the state under the first popup is where the last one
// returns, a popup over a popup keeps that, and a screen that opens while popups are up becomes
// the state they return to.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
class GameObject;
}

class UIManager {
public:
    enum eUIState : int32_t {
        eUIState_None = 0,
        eUIState_Loading,
        eUIState_Title,
        eUIState_Playing,
        eUIState_Pause,
        eUIState_Continue,
        eUIState_Result,
        eUIState_Setting,
        eUIState_Language,
        eUIState_Custom,
        eUIState_Shop,
        eUIState_Quit,
        eUIState_Booster,
        eUIState_Notice,
        eUIState_Dialog,
    };
    static const char* StateName(eUIState state);
    static bool IsPopupState(eUIState state);

    struct Vec2 {
        float x = 0;
        float y = 0;
    };

    // Always there (state is plain memory); the scene parts exist once InitializeFromAwake ran.
    static UIManager* Instance();

    // Start-up (and again after a language change): makes the screens' scene objects once, sizes
    // the safe area and runs the screens-ready steps, which start loading.
    void InitializeFromAwake();
    // The screens-ready steps: hide every screen, start loading, backgrounds, the boosters' screen.
    void ScreensReady();
    // The scene object every screen lives under; nullptr before InitializeFromAwake.
    platform::GameObject* Root() const;
    bool ScreensCreated() const { return Root() != nullptr; }

    // Reads the screen and the safe area; sets vResolScreen, SafeAreaSize and the safe-area widget.
    void SetSafeArea();
    // The virtual screen for a window of this size (kept for the run, which sizes it before the
    // screens exist). Beyond 3:4 and 9:21 the desktop letterboxes, so the ratio is held to those.
    void SetScreenSize(float widthPixels, float heightPixels);

    void ShowBlackBG(platform::GameObject* objBlack, bool bIsShow, float fAlpha);
    void ShowWhiteBG(bool bIsShow, float fAlpha);
    // The run's flash (same layer).
    void SetWhiteOverlay(bool shown, float alpha) { ShowWhiteBG(shown, alpha); }

    // The back key's action for the screen in front.
    void BackKeyAction();

    // A screen opens: it is in front, or, under open popups, the state they return to.
    void SetNowState(eUIState state);
    // Popups: open copies the state below into eBeforeState; close returns to the popup below or
    // to the state under all of them.
    void OpenPopup(eUIState popup);
    void ClosePopup(eUIState popup);
    bool IsPopupOpen(eUIState popup) const;
    // The screen under any open popups (eNowState when none is open).
    eUIState ScreenState() const;

    // Forgets every state (a new engine: tests, a restart).
    void Reset();

    eUIState eNowState = eUIState_None;
    eUIState eBeforeState = eUIState_None;
    Vec2 vResolScreen{1024.0f, 1820.0f};
    Vec2 SafeAreaSize{1024.0f, 1820.0f};
    bool bWhiteOverlayShown = false;
    float fWhiteOverlayAlpha = 0;

private:
    std::vector<eUIState> popups_;
    eUIState underPopups_ = eUIState_None;
};
