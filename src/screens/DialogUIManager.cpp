/*
 * Asks the player a question and runs the action given for OK or Cancel. Initialize stores both
 * actions and opens the popup through UIManager; a button press closes it first and then runs its
 * action, so at most one of the two runs.
 */
#include "screens/DialogUIManager.h"

#include "base/Log.h"
#include "screens/ScreenUtil.h"
#include "screens/UIManager.h"

DialogUIManager::DialogUIManager() = default;
DialogUIManager::~DialogUIManager() = default;

void DialogUIManager::Bind(platform::GameObject* root) {
    PopupObject = root;
    screens::OnClick(root, "Popup/OKButton", [this] { OnClicked_OKButton(); });
    screens::OnClick(root, "Popup/CancelButton", [this] { OnClicked_CancelButton(); });
}

// Calling this while a dialog is open replaces its message and both actions; the earlier actions
// are dropped without running.
void DialogUIManager::Initialize(ConstStringEnum eStrMessage, std::function<void()> ok, std::function<void()> cancel) {
    message_ = eStrMessage;
    okCallback = std::move(ok);
    cancelCallback = std::move(cancel);
    isShown_ = true;
    UIManager::Instance()->OpenPopup(UIManager::eUIState_Dialog, PopupObject);
    screens::Show(PopupObject, true);
    if (PopupObject) {
        screens::SetText(screens::LabelAt(PopupObject, "Popup/Title"), screens::Text(ConstStringEnum::UI_Notice_Title));
        screens::SetText(screens::LabelAt(PopupObject, "Popup/Message"), screens::Text(eStrMessage));
        screens::SetText(screens::LabelAt(PopupObject, "Popup/OKButton/Label"), screens::Text(ConstStringEnum::UI_Notice_Ok));
        screens::SetText(screens::LabelAt(PopupObject, "Popup/CancelButton/Label"),
                         screens::Text(ConstStringEnum::UI_Notice_Cancel));
    }
    Log::Notice("[DialogUIManager] Initialize {0}", EnumName(eStrMessage));
}

void DialogUIManager::Close() {
    isShown_ = false;
    UIManager::Instance()->ClosePopup(UIManager::eUIState_Dialog);
    screens::Show(PopupObject, false);
}

// Closes without running either action. UIManager is told only if the dialog was open, so a
// repeated Hide doesn't close the popup state twice.
void DialogUIManager::Hide() {
    if (isShown_) Close();
    screens::Show(PopupObject, false);
}

void DialogUIManager::OnClicked_OKButton() {
    // Close clears the flag, so a second press does nothing.
    if (!isShown_) return;
    Close();
    Log::Notice("[DialogUIManager] OnClicked_OKButton");
    // The action may open another dialog: take it out first.
    auto action = std::move(okCallback);
    okCallback = nullptr;
    cancelCallback = nullptr;
    if (action) action();
}

void DialogUIManager::OnClicked_CancelButton() {
    if (!isShown_) return;
    Close();
    Log::Notice("[DialogUIManager] OnClicked_CancelButton");
    auto action = std::move(cancelCallback);
    // Both are cleared before the action runs; clearing afterwards would wipe the callbacks of a
    // dialog it opened.
    okCallback = nullptr;
    cancelCallback = nullptr;
    if (action) action();
}
