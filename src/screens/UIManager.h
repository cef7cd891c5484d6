#pragma once
// The screen state machine and the shared layers. This version keeps the state a run needs
// (the current and previous screen, the virtual screen size, the white flash); the screens
// grow it into the whole framework.
#include <cstdint>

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
        eUIState_Shop,
        eUIState_Customize,
        eUIState_Booster,
        eUIState_Setting,
    };

    struct Vec2 {
        float x = 0;
        float y = 0;
    };

    static UIManager* Instance();

    // The virtual screen: 1024 wide, height from the aspect ratio (clamped to 3:4 ... 9:21).
    void SetScreenSize(float widthPixels, float heightPixels);

    void SetWhiteOverlay(bool shown, float alpha);

    eUIState eNowState = eUIState_None;
    eUIState eBeforeState = eUIState_None;
    Vec2 vResolScreen{1024.0f, 1820.0f};
    bool bWhiteOverlayShown = false;
    float fWhiteOverlayAlpha = 0;
};
