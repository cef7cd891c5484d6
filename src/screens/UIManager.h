#pragma once
// The one place that knows which screen is in front: the current state and the one before it, the
// back key routed to the screen in front, the virtual screen every placing part uses, the safe
// area, and the shared layers (each screen's dimming layer, one white flash layer).
//
// The state is written only through this API. Popups (notice, dialog, quit) stack: the state under
// the first popup is where the last one returns, a popup over a popup keeps that, and a screen that
// opens while popups are up becomes the state they return to. Every popup is modal: the one in front
// is drawn above everything else, over one touch blocker that covers the screen, so nothing beneath
// it can be pressed, and the back key goes to it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/GameObject.h"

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
        eUIState_PlaneDetail,
        eUIState_BulletDetail,
        // The first-start notice (a popup in front of everything, before loading).
        eUIState_Permission,
        // The account sign-in / register popup, and the game services' leaderboard and achievements
        // (popups over the result or settings screen).
        eUIState_SignIn,
        eUIState_Leaderboard,
        eUIState_Achievement,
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

    // The back key's action for the screen in front.
    void BackKeyAction();
    // P, Pause or the gamepad's Start: pauses a run, or resumes the paused one.
    void PauseKeyAction();

    // A screen opens: it is in front, or, under open popups, the state they return to.
    void SetNowState(eUIState state);
    // A screen left by its own button records itself as the state before; the next screen's
    // SetNowState follows.
    void LeaveState(eUIState own);
    // Both at once, for changes that open no other screen (pause, resume, a revive, the offer).
    void ChangeState(eUIState from, eUIState to);
    // Popups: open copies the state below into the state before, puts `root` (the popup's scene
    // object, with a panel) in front of everything and the touch blocker just under it; close
    // returns to the popup below or to the state under all of them.
    void OpenPopup(eUIState popup, platform::GameObject* root);
    void ClosePopup(eUIState popup);
    bool IsPopupOpen(eUIState popup) const;
    bool AnyPopupOpen() const { return !popups_.empty(); }
    // The state in front: the top popup, else the screen.
    eUIState NowState() const { return eNowState; }
    // The state that was in front before the last change.
    eUIState BeforeState() const { return eBeforeState; }
    // The screen under any open popups (NowState when none is open).
    eUIState ScreenState() const;
    // The object that swallows touches under the popup in front (shown while any popup is open).
    platform::GameObject* PopupBlocker() const;

    // Forgets every state (a new engine: tests, a restart).
    void Reset();

    // Panel depths of the popups in front: the first at kPopupDepth, each further one two above,
    // the blocker one below the top one. Above every screen, the coin counter and the flash.
    static constexpr int kPopupDepth = 100;

    Vec2 vResolScreen{1024.0f, 1820.0f};
    Vec2 SafeAreaSize{1024.0f, 1820.0f};
    bool bWhiteOverlayShown = false;
    float fWhiteOverlayAlpha = 0;

private:
    void RaisePopups();

    eUIState eNowState = eUIState_None;
    eUIState eBeforeState = eUIState_None;
    struct OpenPopupEntry {
        eUIState state;
        platform::WeakRef<platform::GameObject> root;
    };
    std::vector<OpenPopupEntry> popups_;
    eUIState underPopups_ = eUIState_None;
};
