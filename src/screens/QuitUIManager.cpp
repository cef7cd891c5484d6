/*
 * Puts up a popup that freezes the game by setting the time scale to 0, and takes it down again.
 * Opening reads the time scale and the state of the shared dimming layer before changing either,
 * and the close button writes those values back. The open_ flag pairs the two steps. The quit
 * button restores nothing: it saves the local data and then asks the application to end.
 */
#include "screens/QuitUIManager.h"

#include "base/Log.h"
#include "platform/Application.h"
#include "platform/Time.h"
#include "player/DataManager.h"
#include "screens/PlayUIManager.h"
#include "screens/ScreenUtil.h"
#include "services/CrossPromotionManager.h"

void QuitUIManager::Awake() {
    objQuit = &screens::LoadScreen("Quit", &gameObject(), false);
    screens::OnClick(objQuit, "Popup/QuitButton", [this] { ClickQuit(); });
    screens::OnClick(objQuit, "Popup/CloseButton", [this] { ClickX(); });
}

bool QuitUIManager::IsShown() const { return screens::IsShown(objQuit); }

void QuitUIManager::Initialize() {
    // A second opening would record the popup's own time scale of 0 as the one to restore, and
    // closing would then leave the game frozen.
    if (open_) return;
    open_ = true;
    UIManager::Instance()->OpenPopup(UIManager::eUIState_Quit, objQuit);
    screens::Show(objQuit, true);
    timeScaleBefore_ = platform::Time::timeScale();
    platform::Time::SetTimeScale(0);
    PlayUIManager* play = PlayUIManager::Instance();
    // Both values must be read before ShowBlackBG below, which changes this same layer.
    dimShownBefore_ = play->IsBlackShown();
    dimAlphaBefore_ = play->BlackAlpha();
    UIManager::Instance()->ShowBlackBG(play->BlackUI(), true, 0.5f);
    screens::SetText(screens::LabelAt(objQuit, "Popup/Title"), screens::Text(ConstStringEnum::UI_PopupTitle_Quit));
    screens::SetText(screens::LabelAt(objQuit, "Popup/QuitButton/Label"), screens::Text(ConstStringEnum::UI_Notice_Ok));
    Log::Notice("[QuitUIManager] Initialize");
}

void QuitUIManager::ClickQuit() {
    Log::Notice("[QuitUIManager] ClickQuit");
    if (DataManager* data = DataManager::Instance()) data->SaveLocalData();
    platform::Application::Quit(0);
}

void QuitUIManager::ClickX() {
    if (!open_) return;
    open_ = false;
    UIManager* ui = UIManager::Instance();
    ui->ClosePopup(UIManager::eUIState_Quit);
    if (ui->NowState() == UIManager::eUIState_Title) WebViewController::ShowOnlyWebview(true);
    ui->LeaveState(UIManager::eUIState_Quit);
    // Closing gives back the time scale and dimming it found (1 and none over the title), so a
    // popup closed over the continue offer leaves the offer as it was.
    platform::Time::SetTimeScale(timeScaleBefore_);
    screens::Show(objQuit, false);
    ui->ShowBlackBG(PlayUIManager::Instance()->BlackUI(), dimShownBefore_, dimAlphaBefore_);
    Log::Notice("[QuitUIManager] ClickX");
}
