/*
 * Runs the settings screen: it loads the layout, binds the buttons, and redraws the widgets after
 * a value behind them changes. Awake has to come first, since it fills the widget pointers the
 * other methods use; Initialize then brings the screen up and draws each setting from its owner.
 * Sound and vibration are held in two members and written through to DataManager, while volumes
 * and check marks are read from PlayerPreferences at each redraw. Sign-in answers come back
 * through callbacks that end in SetConnectButton, and ClickBackBtn hands over to the title.
 */
#include "screens/SettingUIManager.h"

#include <algorithm>
#include <string>

#include "base/Format.h"
#include "base/Log.h"
#include "net/DeploymentSettings.h"
#include "platform/Input.h"
#include "platform/UrlOpener.h"
#include "platform/Widgets.h"
#include "player/DataManager.h"
#include "player/PlayerPreferences.h"
#include "screens/CoinUIManager.h"
#include "screens/LoadingUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AnalyticsManager.h"
#include "services/CrossPromotionManager.h"
#include "services/SocialManager.h"

namespace {
// Draws one on/off row from a single flag, so its text, icon and button colour cannot disagree.
// Sound and vibration share it and differ only in the two icon names.
void ShowSwitch(platform::GameObject* button, platform::Label* label, platform::GameObject* icon, bool on,
                const char* onIcon, const char* offIcon) {
    screens::SetText(label, screens::Text(on ? ConstStringEnum::UI_Setting_On : ConstStringEnum::UI_Setting_Off));
    // The icon may be absent or carry no Sprite; then only the text and the button follow the
    // switch.
    if (auto* sprite = icon ? icon->GetComponent<platform::Sprite>() : nullptr) sprite->spriteName = on ? onIcon : offIcon;
    screens::SetButtonSprites(button, on ? "btn_a_yellow" : "btn_a_gray", on ? "btn_a_yellow_click" : "btn_a_gray_click");
}
}  // namespace

// Looks up the widgets and binds the clicks. The paths must match the names in the screen layout.
// The handlers capture this, so they rely on the manager outliving the loaded screen.
void SettingUIManager::Awake() {
    // LoadScreen returns a reference, so the root pointer is set from here on, and the lookups
    // below are relative to it.
    objSettingUI = &screens::LoadScreen("Setting", &gameObject(), false);
    platform::GameObject* r = objSettingUI;
    objBlackUI = screens::Child(r, "Black");
    uiSettingTitle = screens::LabelAt(r, "Title");
    uiSocialTitle = screens::LabelAt(r, "SocialTitle");
    uiSocialStatus = screens::LabelAt(r, "SocialStatus");
    uiSocialConnect = screens::LabelAt(r, "ConnectButton/Label");
    uiSocialAchievenment = screens::LabelAt(r, "AchievementButton/Label");
    uiSocialLeaderBoard = screens::LabelAt(r, "LeaderboardButton/Label");
    uiSoundState = screens::LabelAt(r, "SoundButton/Label");
    uiVibrationState = screens::LabelAt(r, "VibrationButton/Label");
    uiStoreTitle = screens::LabelAt(r, "StoreButton/Label");
    uiFaceBookTitle = screens::LabelAt(r, "FacebookButton/Label");
    uiTerms = screens::LabelAt(r, "TermsButton/Label");
    uiPolicy = screens::LabelAt(r, "PolicyButton/Label");
    uiSocialIcon = screens::Child(r, "SocialIcon");
    uiSocialConnectBase = screens::Child(r, "ConnectBase");
    uiSocialConnectBtn = screens::Child(r, "ConnectButton");
    uiSoundIcon = screens::Child(r, "SoundButton/Icon");
    uiVibrationIcon = screens::Child(r, "VibrationButton/Icon");
    btnSound = screens::Child(r, "SoundButton");
    btnVibration = screens::Child(r, "VibrationButton");

    screens::OnClick(r, "BackButton", [this] { ClickBackBtn(); });
    screens::OnClick(r, "SoundButton", [this] { ClickSoundBtn(); });
    screens::OnClick(r, "VibrationButton", [this] { ClickVibrationBtn(); });
    screens::OnClick(r, "ConnectButton", [this] { ClickSocialConnect(); });
    screens::OnClick(r, "AchievementButton", [this] { ClickSocialAchievement(); });
    screens::OnClick(r, "LeaderboardButton", [this] { ClickSocialLeaderBoard(); });
    screens::OnClick(r, "StoreButton", [this] { ClickGoStore(); });
    screens::OnClick(r, "FacebookButton", [this] { ClickFaceBook(); });
    screens::OnClick(r, "TermsButton", [this] { ClickTerms(); });
    screens::OnClick(r, "PolicyButton", [this] { ClickPolicy(); });
    // Minus and plus share one method and differ in the sign: -10 or +10 per press.
    screens::OnClick(r, "MusicVolume/MinusButton", [this] { ChangeMusicVolume(-kVolumeStep); });
    screens::OnClick(r, "MusicVolume/PlusButton", [this] { ChangeMusicVolume(kVolumeStep); });
    // The path is passed along because SetVolumeFromBar finds the bar again to measure it, so it
    // must name the same button the click is bound to. The flag picks which volume is written:
    // true for music, false for effects.
    screens::OnClick(r, "MusicVolume/Bar", [this] { SetVolumeFromBar("MusicVolume/Bar", true); });
    screens::OnClick(r, "EffectVolume/MinusButton", [this] { ChangeEffectVolume(-kVolumeStep); });
    screens::OnClick(r, "EffectVolume/PlusButton", [this] { ChangeEffectVolume(kVolumeStep); });
    screens::OnClick(r, "EffectVolume/Bar", [this] { SetVolumeFromBar("EffectVolume/Bar", false); });
    screens::OnClick(r, "PointerFollowButton", [this] { ClickPointerFollow(); });
    screens::OnClick(r, "PauseOnFocusLossButton", [this] { ClickPauseOnFocusLoss(); });

}

bool SettingUIManager::IsShown() const { return screens::IsShown(objSettingUI); }
// Hides the widgets only. The UI state is left by ClickBackBtn, so a caller using this alone has
// to deal with the state itself.
void SettingUIManager::HideRoot() { screens::Show(objSettingUI, false); }

// Opens the screen and reads each value afresh, so changes made elsewhere since the last visit
// show up. The texts are set here too and not in Awake, which means they are looked up again at
// each opening.
void SettingUIManager::Initialize() {
    UIManager* ui = UIManager::Instance();
    ui->SetNowState(UIManager::eUIState_Setting);
    LoadingUIManager::Instance()->HideRoot();
    TitleUIManager::Instance()->HideTitleUI();
    TitleUIManager::Instance()->ShowCommonTitle(false);
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
    ui->ShowBlackBG(objBlackUI, true, screens::kDimAlpha);
    screens::Show(objSettingUI, true);

    const DataManager* data = DataManager::Instance();
    // Without a DataManager the switches fall back to sound on and vibration off, the same values
    // the members start with.
    bIsSoundOn = data ? data->GetSound() : true;
    bIsVibrationOn = data ? data->GetVibration() : false;
    // These draw from the two members just read, so they have to come after them.
    ShowSound();
    ShowVibration();
    ShowVolumes();
    ShowChecks();

    screens::SetText(uiSettingTitle, screens::Text(ConstStringEnum::UI_PopupTitle_Setting));
    // Draws the present sign-in state; the callbacks in ClickSocialConnect use the same method
    // when that state changes later.
    SetConnectButton(SocialManager::IsConnected());
    screens::SetText(uiSocialAchievenment, screens::Text(ConstStringEnum::UI_Setting_Achievement));
    screens::SetText(uiSocialLeaderBoard, screens::Text(ConstStringEnum::UI_Setting_Leaderboard));
    screens::SetText(uiStoreTitle, screens::Text(ConstStringEnum::UI_Setting_Store));
    screens::SetText(uiFaceBookTitle, screens::Text(ConstStringEnum::UI_Setting_Facebook));
    screens::SetText(uiTerms, screens::Text(ConstStringEnum::UI_Setting_TermsOfService));
    screens::SetText(uiPolicy, screens::Text(ConstStringEnum::UI_Setting_PrivacyPolicy));
    screens::SetText(uiSocialTitle, screens::Text(ConstStringEnum::UI_Setting_GooglePlayGames));
    if (auto* icon = uiSocialIcon ? uiSocialIcon->GetComponent<platform::Sprite>() : nullptr) icon->spriteName = "ui_gooleplay";
    Log::Notice("[SettingUIManager] Initialize");
}

void SettingUIManager::ShowSound() {
    ShowSwitch(btnSound, uiSoundState, uiSoundIcon, bIsSoundOn, "btn_image_sound_on", "btn_image_sound_off");
}

void SettingUIManager::ShowVibration() {
    ShowSwitch(btnVibration, uiVibrationState, uiVibrationIcon, bIsVibrationOn, "btn_image_vibration_on",
               "btn_image_vibration_off");
}

// Redraws both volume rows, even when one changed. The numbers come from the preferences and not
// from the caller, so the screen shows what was stored and not what was asked for. Without
// preferences both rows show the maximum.
void SettingUIManager::ShowVolumes() {
    const PlayerPreferences* preferences = PlayerPreferences::Instance();
    const int32_t volumes[2] = {preferences ? preferences->MusicVolume() : PlayerPreferences::kMaxVolume,
                                preferences ? preferences->EffectVolume() : PlayerPreferences::kMaxVolume};
    // The three arrays are read with the same index, so their order must agree: music first,
    // effects second.
    const char* rows[2] = {"MusicVolume", "EffectVolume"};
    const ConstStringEnum titles[2] = {ConstStringEnum::UI_Setting_MusicVolume, ConstStringEnum::UI_Setting_EffectVolume};
    for (int i = 0; i < 2; ++i) {
        platform::GameObject* row = screens::Child(objSettingUI, rows[i]);
        screens::SetText(screens::LabelAt(row, "Title"), screens::Text(titles[i]));
        screens::SetText(screens::LabelAt(row, "Value"), std::to_string(volumes[i]));
        // The cast comes before the division; between integers a volume of 70 out of 100 would
        // give 0 and not 0.7.
        if (auto* fill = screens::SpriteAt(row, "Bar/Fill"))
            fill->fillAmount = static_cast<float>(volumes[i]) / PlayerPreferences::kMaxVolume;
    }
}

// Draws both check marks from the preferences. When there are none, the two conditions fall to
// opposite sides: pointer follow shows unchecked, pause on focus loss shows checked.
void SettingUIManager::ShowChecks() {
    const PlayerPreferences* preferences = PlayerPreferences::Instance();
    const bool follow = preferences && preferences->PointerFollow();
    const bool pause = !preferences || preferences->PauseOnFocusLoss();
    screens::SetText(screens::LabelAt(objSettingUI, "PointerFollowButton/Label"), screens::Text(ConstStringEnum::UI_Setting_PointerFollow));
    screens::SetText(screens::LabelAt(objSettingUI, "PauseOnFocusLossButton/Label"),
                     screens::Text(ConstStringEnum::UI_Setting_PauseOnFocusLoss));
    if (auto* check = screens::SpriteAt(objSettingUI, "PointerFollowButton/Check")) check->spriteName = follow ? "ui_check" : "ui_check_uncheck";
    if (auto* check = screens::SpriteAt(objSettingUI, "PauseOnFocusLossButton/Check")) check->spriteName = pause ? "ui_check" : "ui_check_uncheck";
}

// Flips the member, redraws, then stores. Without a DataManager the switch still moves on screen,
// but the next Initialize puts it back to on.
void SettingUIManager::ClickSoundBtn() {
    bIsSoundOn = !bIsSoundOn;
    ShowSound();
    if (DataManager* data = DataManager::Instance()) data->SetSound(bIsSoundOn);
}

// Works as ClickSoundBtn does, except that without a DataManager the next Initialize returns the
// switch to off.
void SettingUIManager::ClickVibrationBtn() {
    bIsVibrationOn = !bIsVibrationOn;
    ShowVibration();
    if (DataManager* data = DataManager::Instance()) data->SetVibration(bIsVibrationOn);
}

// Adds the step to the stored volume and applies no limit of its own: at 100 the plus button hands
// 110 to the setter. ShowVolumes then reads back what the preferences hold.
void SettingUIManager::ChangeMusicVolume(int32_t delta) {
    if (PlayerPreferences* preferences = PlayerPreferences::Instance()) preferences->SetMusicVolume(preferences->MusicVolume() + delta);
    ShowVolumes();
}

// The effect volume's twin of ChangeMusicVolume, with the limit likewise left to the setter.
void SettingUIManager::ChangeEffectVolume(int32_t delta) {
    if (PlayerPreferences* preferences = PlayerPreferences::Instance()) preferences->SetEffectVolume(preferences->EffectVolume() + delta);
    ShowVolumes();
}

// Sets a volume from a press on its bar. A touch sets it by position, any other press moves it by
// one step. Both ways end in the same setter and redraw.
void SettingUIManager::SetVolumeFromBar(const char* row, bool music) {
    PlayerPreferences* preferences = PlayerPreferences::Instance();
    platform::Button* bar = screens::ButtonAt(objSettingUI, row);
    // The bar is needed for its hit area and the preferences for reading and storing, so with
    // either one absent the press does nothing.
    if (!preferences || !bar) return;
    // A press by key has no touch point: it steps like the plus button, wrapping to 0 after 100.
    int32_t volume = 0;
    if (platform::Input::TouchUp()) {
        const platform::Rect area = bar->EffectiveHitArea();
        // The touch is turned into the bar's own coordinates, the ones its hit area is measured
        // in; otherwise the result would depend on where the bar sits on screen.
        const platform::Vec2 at = bar->gameObject().InverseTransformPoint(platform::Input::TouchLayout());
        // The share of the width left of the touch. With area.x at -100 and a width of 200, a
        // touch at x = 50 gives 150 / 200 = 0.75. The clamp holds a touch past either end at 0 or
        // 1.
        const float fraction = std::clamp((at.x - area.x) / area.width, 0.0f, 1.0f);
        // Adding one half before the cast rounds to the nearest whole volume, since the cast alone
        // drops the fraction: with a maximum of 100, 0.346 becomes 35.1 and so 35, not 34.
        volume = static_cast<int32_t>(fraction * PlayerPreferences::kMaxVolume + 0.5f);
    } else {
        const int32_t now = music ? preferences->MusicVolume() : preferences->EffectVolume();
        // Wrapping lets a player without touch reach low volumes from the bar too: 90 goes to 100,
        // and the next press goes to 0.
        volume = now >= PlayerPreferences::kMaxVolume ? 0 : now + kVolumeStep;
    }
    if (music) preferences->SetMusicVolume(volume);
    else preferences->SetEffectVolume(volume);
    ShowVolumes();
}

// Flips the stored value directly; unlike sound and vibration there is no member copy to keep in
// step. Without preferences the click only redraws the defaults.
void SettingUIManager::ClickPointerFollow() {
    if (PlayerPreferences* preferences = PlayerPreferences::Instance()) preferences->SetPointerFollow(!preferences->PointerFollow());
    ShowChecks();
}

void SettingUIManager::ClickPauseOnFocusLoss() {
    if (PlayerPreferences* preferences = PlayerPreferences::Instance())
        preferences->SetPauseOnFocusLoss(!preferences->PauseOnFocusLoss());
    ShowChecks();
}

// Draws the whole sign-in entry for the given state. The caller passes the state in, so a callback
// can draw its outcome directly. Button sprites and label colour are the same in both states; only
// the button's text and the status line tell them apart.
void SettingUIManager::SetConnectButton(bool isConnected) {
    screens::SetText(uiSocialConnect,
                     screens::Text(isConnected ? ConstStringEnum::UI_Setting_Connected : ConstStringEnum::UI_Setting_Disconnected));
    // The colour is written straight to the label, so this line needs its own null check.
    if (uiSocialConnect) uiSocialConnect->colour = kConnectLabelColour;
    screens::SetButtonSprites(uiSocialConnectBtn, "btn_a_light", "btn_a_light_click");
    if (auto* base = uiSocialConnectBase ? uiSocialConnectBase->GetComponent<platform::Sprite>() : nullptr) base->spriteName = "btn_a_light";
    const GameServices* platform = SocialManager::Platform();
    // The player name is asked for only when connected and a platform exists; otherwise it stays
    // empty.
    const std::string name = isConnected && platform ? platform->PlayerName() : std::string();
    // Three outcomes: not connected shows the guest text, connected with a name shows the
    // signed-in text with that name filled in, and connected without a name leaves the line blank
    // so that no sentence appears with a gap in it.
    screens::SetText(uiSocialStatus, !isConnected ? screens::Text(ConstStringEnum::UI_Setting_Guest)
                                     : name.empty() ? std::string()
                                                    : Format(screens::Text(ConstStringEnum::UI_Setting_SignedInAs), name));
}

// One button for both directions: it signs out when connected and signs in otherwise. The label is
// not changed at the click, only when the answer arrives in a callback.
void SettingUIManager::ClickSocialConnect() {
    if (SocialManager::IsConnected()) {
        SocialManager::SignOut([this] { SetConnectButton(false); });
        return;
    }
    // The first callback runs on success, the second on failure. The failure callback gets no
    // reason passed in and reads it from LastSignInResult.
    SocialManager::Authenticate(
        "ClickSocialConnect", [this] { SetConnectButton(true); },
        [this] {
            // The button is put back to disconnected after any failure, including the quiet ones
            // that bring up no notice.
            SetConnectButton(false);
            // Closing the sign-in popup is the player's own choice: nothing to tell them.
            if (!SocialManager::LastSignInResult().Quiet())
                NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_GooglePlay, 1, ConstStringEnum::UI_Notice_Title);
        });
}

void SettingUIManager::ClickSocialAchievement() { SocialManager::ShowAchievementUI(); }

// The event is sent before the leaderboard opens. The achievement button above sends none.
void SettingUIManager::ClickSocialLeaderBoard() {
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Leaderboard_Settings);
    SocialManager::ShowLeaderboardUI();
}

// Shared by the four page buttons. The first argument is used only in log lines, to tell which
// page failed. An empty address is logged and never reaches OpenUrl; the player sees no message in
// either failure.
void SettingUIManager::OpenPage(const char* what, const std::string& address) {
    if (address.empty()) {
        Log::Warning("[SettingUIManager] no address is set for the {0} page", what);
        return;
    }
    // Refused is the only result acted on; other results pass without a log line.
    if (platform::OpenUrl(address) == platform::UrlOpenResult::Refused)
        Log::Warning("[SettingUIManager] the {0} page address '{1}' was refused: only web addresses are opened", what, address);
}

// The address is read from the current settings at each click and not kept, so a settings change
// applies to the next press.
void SettingUIManager::ClickGoStore() { OpenPage("store", DeploymentSettings::Current().storePage); }
void SettingUIManager::ClickFaceBook() { OpenPage("community", DeploymentSettings::Current().facebookPage); }
void SettingUIManager::ClickTerms() { OpenPage("terms", DeploymentSettings::Current().termsPage); }
void SettingUIManager::ClickPolicy() { OpenPage("privacy", DeploymentSettings::Current().privacyPage); }

// The check makes a second press harmless: once the screen is hidden, no further event is sent and
// the title is not set up again. The setting state is left before the title is initialized, so the
// title does not start with this state still entered.
void SettingUIManager::ClickBackBtn() {
    if (!IsShown()) return;
    UIManager::Instance()->LeaveState(UIManager::eUIState_Setting);
    AnalyticsManager::SendEvent(AnalyticsEventType::Select_Back);
    HideRoot();
    TitleUIManager::Instance()->Initialize();
}
