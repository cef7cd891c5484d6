#pragma once
// The settings screen: the sound and vibration switches, the music and effect volumes, the
// pointer-follow and pause-on-focus-loss choices, the game-services entry with achievements and
// leaderboard, and the four outside pages (store, community, terms, privacy) opened in the browser.
#include <cstdint>

#include "base/Singleton.h"
#include "platform/Math.h"

namespace platform {
class Label;
}  // namespace platform

class SettingUIManager : public Singleton<SettingUIManager> {
public:
    // Opened from the title's settings button.
    void Initialize();
    void ClickBackBtn();
    void ClickSoundBtn();
    void ClickVibrationBtn();
    void ClickSocialConnect();
    void ClickSocialAchievement();
    void ClickSocialLeaderBoard();
    void ClickGoStore();
    void ClickFaceBook();
    void ClickTerms();
    void ClickPolicy();
    void SetConnectButton(bool isConnected);
    // The connect button's label colour in both states: a deep teal, 5.8:1 on its pale button (the lighter
    // teal 65, 168, 156 read at 2.6:1).
    static constexpr platform::Color kConnectLabelColour{40.0f / 255.0f, 104.0f / 255.0f, 97.0f / 255.0f, 1.0f};

    // Volumes by the step of the minus and plus buttons, or set where the bar was touched.
    static constexpr int32_t kVolumeStep = 10;
    void ChangeMusicVolume(int32_t delta);
    void ChangeEffectVolume(int32_t delta);
    void ClickPointerFollow();
    void ClickPauseOnFocusLoss();

    void HideRoot();
    bool IsShown() const;
    platform::GameObject* Root() const { return objSettingUI; }

    bool bIsSoundOn = true;
    bool bIsVibrationOn = false;

    void Awake() override;

private:
    void ShowSound();
    void ShowVibration();
    void ShowVolumes();
    void ShowChecks();
    void SetVolumeFromBar(const char* row, bool music);
    void OpenPage(const char* what, const std::string& address);

    platform::GameObject* objSettingUI = nullptr;
    platform::GameObject* objBlackUI = nullptr;
    platform::Label* uiSettingTitle = nullptr;
    platform::Label* uiSocialTitle = nullptr;
    platform::Label* uiSocialConnect = nullptr;
    platform::Label* uiSocialAchievenment = nullptr;
    platform::Label* uiSocialLeaderBoard = nullptr;
    platform::Label* uiSoundState = nullptr;
    platform::Label* uiVibrationState = nullptr;
    platform::Label* uiStoreTitle = nullptr;
    platform::Label* uiFaceBookTitle = nullptr;
    platform::Label* uiTerms = nullptr;
    platform::Label* uiPolicy = nullptr;
    platform::Label* uiSocialStatus = nullptr;  // "playing as a guest" while not signed in
    platform::GameObject* uiSocialIcon = nullptr;
    platform::GameObject* uiSocialConnectBase = nullptr;
    platform::GameObject* uiSocialConnectBtn = nullptr;
    platform::GameObject* uiSoundIcon = nullptr;
    platform::GameObject* uiVibrationIcon = nullptr;
    platform::GameObject* btnSound = nullptr;
    platform::GameObject* btnVibration = nullptr;
};
