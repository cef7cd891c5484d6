#include "screens/UIManager.h"

#include <algorithm>

UIManager* UIManager::Instance() {
    static UIManager manager;
    return &manager;
}

void UIManager::SetScreenSize(float widthPixels, float heightPixels) {
    if (widthPixels <= 0 || heightPixels <= 0) return;
    // Beyond 3:4 and 9:21 the desktop letterboxes, so the field keeps these bounds.
    const float ratio = std::clamp(heightPixels / widthPixels, 4.0f / 3.0f, 21.0f / 9.0f);
    vResolScreen = Vec2{1024.0f, 1024.0f * ratio};
}

void UIManager::SetWhiteOverlay(bool shown, float alpha) {
    bWhiteOverlayShown = shown;
    fWhiteOverlayAlpha = alpha;
}
