/*
 * Holds back the rest of start-up, handed in as a callback, until the first-start notice has its
 * answer. Initialize either runs the callback at once or opens the popup. Cancel goes straight to
 * Answer, agree goes there after a delay, and Answer stores the answer, closes the popup and runs
 * the callback. open_ and answering_ keep one showing from being answered twice.
 */
#include "screens/AndroidPermissionUIManager.h"

#include "base/Log.h"
#include "player/DataManager.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"
#include "services/PermissionManager.h"

void AndroidPermissionUIManager::Awake() {
    objPermissionUI = &screens::LoadScreen("AndroidPermission", &gameObject(), false);
    screens::OnClick(objPermissionUI, "Popup/CancelButton", [this] { OnClicked_CancelButton(); });
    screens::OnClick(objPermissionUI, "Popup/AgreeButton", [this] { OnClicked_AgreeButton(); });
}

bool AndroidPermissionUIManager::IsShown() const { return screens::IsShown(objPermissionUI); }

void AndroidPermissionUIManager::Initialize(std::function<void()> cb) {
    callback = std::move(cb);
    const DataManager* data = DataManager::Instance();
    if (!data || data->isPermissionChecked != 0) {
        screens::Show(objPermissionUI, false);
        // The member is emptied before the call, so the callback runs once and may itself call
        // Initialize with a new one.
        auto action = std::move(callback);
        callback = nullptr;
        if (action) action();
        return;
    }
    // A repeated call while the notice is up replaces the callback but does not open the popup
    // state twice.
    if (!open_) UIManager::Instance()->OpenPopup(UIManager::eUIState_Permission, objPermissionUI);
    open_ = true;
    answering_ = false;
    screens::Show(objPermissionUI, true);
    screens::SetText(screens::LabelAt(objPermissionUI, "Popup/Title"), screens::Text(ConstStringEnum::UI_AndroidPermission_Title));
    screens::SetText(screens::LabelAt(objPermissionUI, "Popup/Message"), screens::Text(ConstStringEnum::UI_AndroidPermission_Msg));
    screens::SetText(screens::LabelAt(objPermissionUI, "Popup/CancelButton/Label"),
                     screens::Text(ConstStringEnum::UI_AndroidPermission_Cancel));
    screens::SetText(screens::LabelAt(objPermissionUI, "Popup/AgreeButton/Label"),
                     screens::Text(ConstStringEnum::UI_AndroidPermission_Agree));
    Log::Notice("[AndroidPermissionUIManager] Initialize: the first-start notice is shown");
}

void AndroidPermissionUIManager::OnClicked_CancelButton() {
    if (!open_ || answering_) return;
    Log::Notice("OnClicked_CancelButton");
    Answer();
}

void AndroidPermissionUIManager::OnClicked_AgreeButton() {
    if (!open_ || answering_) return;
    Log::Notice("OnClicked_AgreeButton");
    // Set before the delay starts: until Answer runs, both buttons are ignored, so a second press
    // cannot start another timer or answer early.
    answering_ = true;
    PermissionManager::CheckAllPermissions();
    Invoke("AnswerAfterAgree", kAgreeDelaySeconds, [this] { Answer(); });
}

void AndroidPermissionUIManager::Answer() {
    if (!open_) return;
    open_ = false;
    answering_ = false;
    if (DataManager* data = DataManager::Instance()) data->SetPermissionCheck();
    UIManager::Instance()->ClosePopup(UIManager::eUIState_Permission);
    screens::Show(objPermissionUI, false);
    auto action = std::move(callback);
    callback = nullptr;
    if (action) action();
}
