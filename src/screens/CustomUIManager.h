#pragma once
// The customization screen (scene document "Custom"), opened by the title's customize button: the tab
// bar (planes, bullets, music), the title, the free-skin markers on the plane and bullet tabs, and the
// screen's background. The tabs' own work is in CustomTabs.
#include <cstdint>

#include "base/Singleton.h"
#include "screens/CustomTabs.h"

class CustomUIManager : public Singleton<CustomUIManager> {
public:
    enum eCustomPage : int32_t { eCustomPage_Plane = 0, eCustomPage_Bullet = 1, eCustomPage_BGM = 2 };

    void Initialize();
    void SetCustomPage(eCustomPage ePage);
    void ClickPlaneCustom() { SetCustomPage(eCustomPage_Plane); }
    void ClickBulletCustom() { SetCustomPage(eCustomPage_Bullet); }
    void ClickBGMCustom() { SetCustomPage(eCustomPage_BGM); }
    void CheckFreeSkin();
    void ClickBackBtn();
    // A detail popup closed on this screen: the tiles show what changed.
    void AfterDetailClosed(bool plane);
    void ShowBackground(bool shown);
    void HideRoot();

    bool IsShown() const;
    platform::GameObject* Root() const { return objCustomUI; }
    CustomPlaneUIManager& Plane() { return plane_; }
    CustomBulletUIManager& Bullet() { return bullet_; }
    CustomBGMUIManager& BGM() { return bgm_; }

    eCustomPage eNowPage = eCustomPage_Plane;

    void Awake() override;

private:
    platform::GameObject* objCustomUI = nullptr;
    CustomPlaneUIManager plane_;
    CustomBulletUIManager bullet_;
    CustomBGMUIManager bgm_;
};
