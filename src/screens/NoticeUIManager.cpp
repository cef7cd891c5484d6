/*
 * Shows one message at a time over whichever screen is up and runs an optional action when the
 * player confirms it. open_ is true from Initialize to ClickOK and pairs each OpenPopup with one
 * ClosePopup, even when a second notice takes over the first. On the title the web page is hidden
 * while the notice shows and returns afterwards.
 */
#include "screens/NoticeUIManager.h"

#include "base/Log.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"
#include "services/CrossPromotionManager.h"

void NoticeUIManager::Awake() {
    objNoticeUI = &screens::LoadScreen("Notice", &gameObject(), false);
    objNoWifi = screens::Child(objNoticeUI, "Popup/NoWifi");
    screens::OnClick(objNoticeUI, "Popup/OKButton", [this] { ClickOK(); });
}

bool NoticeUIManager::IsShown() const { return screens::IsShown(objNoticeUI); }

void NoticeUIManager::HideRoot() {
    // A notice raised while the screens start (the offline notice, at once when offline) stays.
    if (!open_) screens::Show(objNoticeUI, false);
}

void NoticeUIManager::Initialize(ConstStringEnum eStrMessage, int32_t bgNumber, ConstStringEnum eStrTitle,
                                 std::function<void()> cb) {
    UIManager* ui = UIManager::Instance();
    // A second notice replaces the one on show; it returns where the first would have.
    if (!open_) ui->OpenPopup(UIManager::eUIState_Notice, objNoticeUI);
    open_ = true;
    // A number other than 1 or 2 leaves the background of the previous notice in place.
    if (platform::Sprite* bg = screens::SpriteAt(objNoticeUI, "Popup")) {
        if (bgNumber == 2) bg->spriteName = "ui_popup_base_1";
        else if (bgNumber == 1) bg->spriteName = "ui_popup_base_3";
    }
    eMessage = eStrMessage;
    screens::Show(objNoticeUI, true);
    screens::SetText(screens::LabelAt(objNoticeUI, "Popup/Title"), screens::Text(eStrTitle));
    screens::SetText(screens::LabelAt(objNoticeUI, "Popup/Message"), screens::Text(eStrMessage));
    screens::SetText(screens::LabelAt(objNoticeUI, "Popup/OKButton/Label"), screens::Text(ConstStringEnum::UI_Notice_Ok));
    screens::Show(objNoWifi, eStrMessage == ConstStringEnum::UI_Notice_Offline);
    if (ui->ScreenState() == UIManager::eUIState_Title) WebViewController::ShowOnlyWebview(false);
    // When a notice replaces another, the earlier one's action is dropped without being run.
    callback = std::move(cb);
    Log::Notice("[NoticeUIManager] Initialize {0}", EnumName(eStrMessage));
}

void NoticeUIManager::ClickOK() {
    if (!open_) return;
    open_ = false;
    UIManager* ui = UIManager::Instance();
    ui->ClosePopup(UIManager::eUIState_Notice);
    // NowState is read after ClosePopup, so it gives the state that the player returns to.
    if (ui->NowState() == UIManager::eUIState_Title) WebViewController::ShowOnlyWebview(true);
    screens::Show(objNoticeUI, false);
    Log::Notice("[NoticeUIManager] ClickOK");
    // The action may raise another notice, which sets callback and open_ again. Taking it out
    // first, with everything already closed, keeps the new notice from being wiped.
    auto action = std::move(callback);
    callback = nullptr;
    if (action) action();
}

void NoticeUIManager::SetMessageText(std::string text) {
    if (open_) screens::SetText(screens::LabelAt(objNoticeUI, "Popup/Message"), std::move(text));
}
