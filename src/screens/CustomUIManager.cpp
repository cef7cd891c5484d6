/*
 * Opens the customization screen over the title and switches between its three tabs. Awake loads
 * the scene and binds the tabs and buttons, so it has to run before Initialize. Each opening hides
 * the title and the detail popups, starts on the plane tab and updates the free-skin markers. The
 * back button undoes this by leaving the UI state, hiding the screen and setting up the title
 * again.
 */
#include "screens/CustomUIManager.h"

#include "base/Log.h"
#include "customization/OwnershipSource.h"
#include "player/DataManager.h"
#include "player/UserDataManager.h"
#include "screens/BoosterUIManager.h"
#include "screens/CoinUIManager.h"
#include "screens/DetailUIManagers.h"
#include "screens/LoadingUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AnalyticsManager.h"

namespace {
// The order must match eCustomPage, since SetCustomPage compares the index with the enum value.
const char* const kTabs[] = {"Tabs/PlaneTab", "Tabs/BulletTab", "Tabs/BGMTab"};
}

void CustomUIManager::Awake() {
    objCustomUI = &screens::LoadScreen("Custom", &gameObject(), false);
    plane_.Bind(screens::Child(objCustomUI, "Plane"));
    bullet_.Bind(screens::Child(objCustomUI, "Bullet"));
    bgm_.Bind(screens::Child(objCustomUI, "BGM"));
    screens::OnClick(objCustomUI, "BackButton", [this] { ClickBackBtn(); });
    screens::OnClick(objCustomUI, kTabs[0], [this] { ClickPlaneCustom(); });
    screens::OnClick(objCustomUI, kTabs[1], [this] { ClickBulletCustom(); });
    screens::OnClick(objCustomUI, kTabs[2], [this] { ClickBGMCustom(); });
}

bool CustomUIManager::IsShown() const { return screens::IsShown(objCustomUI); }

void CustomUIManager::HideRoot() { screens::Show(objCustomUI, false); }

void CustomUIManager::ShowBackground(bool shown) { screens::Show(screens::Child(objCustomUI, "Background"), shown); }

void CustomUIManager::Initialize() {
    UIManager::Instance()->SetNowState(UIManager::eUIState_Custom);
    LoadingUIManager::Instance()->HideRoot();
    TitleUIManager* title = TitleUIManager::Instance();
    title->HideTitleUI();
    title->ShowCommonTitle(false);
    BoosterUIManager::Instance()->Hide();
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
    PlaneDetailUIManager::Instance()->Hide();
    BulletDetailUIManager::Instance()->Hide();
    screens::Show(objCustomUI, true);
    SetCustomPage(eCustomPage_Plane);
    ShowBackground(true);
    screens::SetText(screens::LabelAt(objCustomUI, "Title"), screens::Text(ConstStringEnum::UI_PopupTitle_Customize));
    CheckFreeSkin();
    Log::Notice("[CustomUIManager] Initialize");
}

// Hides all three tabs before opening one, so two can't be visible together whichever was open
// before. The chosen tab's Initialize shows it and reloads its rows, which also puts planes and
// bullets back on their first page.
void CustomUIManager::SetCustomPage(eCustomPage ePage) {
    eNowPage = ePage;
    for (int i = 0; i < 3; ++i) {
        const bool active = i == static_cast<int>(ePage);
        screens::SetButtonSprites(screens::Child(objCustomUI, kTabs[i]), active ? "btn_a_yellow" : "btn_a_gray",
                                  active ? "btn_a_yellow_click" : "btn_a_gray_click");
    }
    plane_.Hide();
    bullet_.Hide();
    bgm_.Hide();
    switch (ePage) {
        case eCustomPage_Plane: plane_.Initialize(); break;
        case eCustomPage_Bullet: bullet_.Initialize(); break;
        case eCustomPage_BGM: bgm_.Initialize(); break;
    }
}

// At most the tab whose kind matches today's skin id gets a marker. When no free skin is
// available, or either manager is absent, both markers are hidden.
void CustomUIManager::CheckFreeSkin() {
    const DataManager* data = DataManager::Instance();
    const UserDataManager* user = UserDataManager::Instance();
    const bool available = data && user && data->IsFreeSkinAvailable();
    const int32_t id = available ? user->GetUserData().TodayFreeSkin : 0;
    screens::Show(screens::Child(objCustomUI, "Tabs/PlaneTab/FreeIcon"), available && IsPlaneSkinId(id));
    screens::Show(screens::Child(objCustomUI, "Tabs/BulletTab/FreeIcon"), available && IsBulletSkinId(id));
}

void CustomUIManager::AfterDetailClosed(bool plane) {
    // Refreshes only the tiles, not the whole tab, so the page the player was on stays centred.
    if (plane) plane_.ListRefresh();
    else bullet_.ListRefresh();
    ShowBackground(true);
    CheckFreeSkin();
}

void CustomUIManager::ClickBackBtn() {
    // A press that arrives when the screen is hidden must not leave the state or open the title.
    if (!IsShown()) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Custom);
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Back);
    HideRoot();
    TitleUIManager::Instance()->Initialize();
}
