// The settings screen and the language list, played through the screens headless: each switch and
// volume is stored and applies at once, the outside pages go to the URL service (web addresses
// only), and choosing a language stores it, reloads the strings and runs loading again, so every
// label comes back in the new language.
#include "ScreenWorld.h"
#include "net/DeploymentSettings.h"
#include "screens/ScreenUtil.h"
#include "platform/Audio.h"
#include "platform/UrlOpener.h"
#include "player/PlayerPreferences.h"
#include "screens/LanguageUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/SettingUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {

// Ends in a slash so a button or label name can be appended directly. It is wrapped in std::string
// wherever it is joined, because two plain character pointers cannot be added.
constexpr const char* kSetting = "SettingUIManager/Setting/";

// An ASSERT inside a helper returns from the helper alone, so callers must test HasFatalFailure
// afterwards or they would go on pressing buttons on the wrong screen.
void ToSettings(ScreenWorld& world) {
    ToTitle(world);
    ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
    ASSERT_EQ(UIManager::eUIState_Setting, world.State());
}

// Reads the settings file in the world's data folder rather than the game's memory, so a match
// proves the value has already been written. A missing value comes back as an empty optional,
// which equals no number and fails the comparison.
std::optional<int64_t> Setting(ScreenWorld& world, const std::string& key) {
    return StoredNumber(world.DataDir() / "settings.db", key);
}

// Times the loading screen started.
int Loads(const ScreenWorld& world) {
    const std::string log = world.DumpLog();
    int count = 0;
    // Searching again from one past the last match keeps find from returning the same line for
    // ever. The count covers the whole dumped log, so callers compare two counts instead of
    // relying on one.
    for (size_t at = log.find("[LoadingUIManager] Initialize"); at != std::string::npos;
         at = log.find("[LoadingUIManager] Initialize", at + 1))
        ++count;
    return count;
}

}  // namespace

// The steps build on one another: later expectations depend on the volumes left by earlier
// presses, so reordering the blocks changes the numbers.
TEST(Settings, EachSwitchIsStoredAndAppliesAtOnce) {
    ScreenWorld world;
    ToSettings(world);
    if (HasFatalFailure()) return;
    SettingUIManager* settings = SettingUIManager::Instance();
    EXPECT_TRUE(settings->IsShown());
    EXPECT_FALSE(TitleUIManager::Instance()->IsShown());

    // Sound: the master switch pauses every output at once and is on disk at once.
    EXPECT_EQ(LabelText(std::string(kSetting) + "SoundButton/Label"), "On");
    ASSERT_TRUE(world.Press(std::string(kSetting) + "SoundButton"));
    EXPECT_EQ(LabelText(std::string(kSetting) + "SoundButton/Label"), "Off");
    EXPECT_TRUE(platform::GetAudio().Paused());
    // The stored number runs opposite to the label: switching sound off writes 1 and switching it
    // back on writes 0. Vibration below follows the same sense, with on stored as 0.
    EXPECT_EQ(Setting(world, "Sound"), 1);
    ASSERT_TRUE(world.Press(std::string(kSetting) + "SoundButton"));
    EXPECT_FALSE(platform::GetAudio().Paused());
    EXPECT_EQ(Setting(world, "Sound"), 0);

    // Vibration: off by default; on makes the run's shakes count.
    EXPECT_EQ(LabelText(std::string(kSetting) + "VibrationButton/Label"), "Off");
    ASSERT_TRUE(world.Press(std::string(kSetting) + "VibrationButton"));
    EXPECT_TRUE(world.data().GetVibration());
    EXPECT_EQ(Setting(world, "Vibration"), 0);

    // Volumes: stored at once and over every channel of their group, music and effects apart.
    EXPECT_EQ(Setting(world, "MusicVolume"), 100);
    EXPECT_EQ(Setting(world, "EffectVolume"), 100);
    const int music = SoundManager::BGMChannel(SoundManager::eBGM_Title);
    const int effect = SoundManager::SFXChannel(SoundManager::eSFX_Click);
    // The sources' own volumes are read while both groups still stand at 100. They are the base
    // for the products expected below, where output is own volume times group volume over 100.
    const float musicOwn = SoundManager::Instance()->BGM[SoundManager::eBGM_Title].Volume();
    const float effectOwn = SoundManager::Instance()->SFX[SoundManager::eSFX_Click].Volume();
    // Each press takes off 10, so three presses lead from 100 to 70, and the music channel must
    // then play at 0.7 of its own volume.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(world.Press(std::string(kSetting) + "MusicVolume/MinusButton"));
    EXPECT_EQ(Setting(world, "MusicVolume"), 70);
    EXPECT_EQ(LabelText(std::string(kSetting) + "MusicVolume/Value"), "70");
    EXPECT_FLOAT_EQ(platform::GetAudio().Volume(music), musicOwn * 0.7f);
    EXPECT_FLOAT_EQ(platform::GetAudio().Volume(effect), effectOwn) << "the effects keep their volume";
    // Ten presses already reach 0, and the two extra ones test the lower limit.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(world.Press(std::string(kSetting) + "EffectVolume/MinusButton"));
    EXPECT_EQ(Setting(world, "EffectVolume"), 0) << "held at the bottom";
    EXPECT_FLOAT_EQ(platform::GetAudio().Volume(effect), 0.0f);
    // One press up from the limit must give 10. Had the two surplus presses been counted below
    // zero, the result would be -10 instead.
    ASSERT_TRUE(world.Press(std::string(kSetting) + "EffectVolume/PlusButton"));
    EXPECT_EQ(Setting(world, "EffectVolume"), 10);
    // Touching the bar's right end sets the volume there.
    platform::Button* bar = screens::ButtonAt(SettingUIManager::Instance()->Root(), "MusicVolume/Bar");
    const platform::Rect area = bar->EffectiveHitArea();
    // The hit area is in the bar's own coordinates, so the point goes through the object's
    // transform before it is used as a touch. At 0.98 of the width the expected volume is 98,
    // which shows that the bar is not bound to the buttons' steps of 10.
    const platform::Vec2 end = bar->gameObject().TransformPoint({area.x + area.width * 0.98f, area.Centre().y});
    world.backend().HoldTouch(end);
    // A frame must run while the touch is held, and another after the release, so that the screen
    // sees both the press and its end.
    world.Advance();
    world.backend().ReleaseTouch();
    world.Advance();
    EXPECT_EQ(Setting(world, "MusicVolume"), 98);

    // The two desktop choices.
    EXPECT_EQ(Setting(world, "PointerFollow"), 0);
    EXPECT_EQ(Setting(world, "PauseOnFocusLoss"), 1);
    ASSERT_TRUE(world.Press(std::string(kSetting) + "PointerFollowButton"));
    ASSERT_TRUE(world.Press(std::string(kSetting) + "PauseOnFocusLossButton"));
    EXPECT_EQ(Setting(world, "PointerFollow"), 1);
    EXPECT_EQ(Setting(world, "PauseOnFocusLoss"), 0);

    // Back to the title.
    ASSERT_TRUE(world.Press(std::string(kSetting) + "BackButton"));
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    // The state just left is remembered as well as the new one, so both are checked after going
    // back.
    EXPECT_EQ(UIManager::eUIState_Setting, UIManager::Instance()->BeforeState());
    EXPECT_FALSE(settings->IsShown());
    const auto events = world.AnalyticsEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Select_Back"), events.end());
}

// Everything chosen survives a restart and applies from the first frame.
TEST(Settings, ChoicesSurviveARestart) {
    // The folder is made outside both worlds and handed to each, so the stored choices outlive the
    // first one.
    const std::filesystem::path data = MakeTempDir("sv-settings-");
    {
        ScreenWorld world({}, data);
        ToSettings(world);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(world.Press(std::string(kSetting) + "SoundButton"));
        ASSERT_TRUE(world.Press(std::string(kSetting) + "MusicVolume/MinusButton"));
    }
    {
        ScreenWorld world({}, data);
        // A single frame is enough here, with no walk to the title, so the checks show that stored
        // choices are applied without the settings screen being opened.
        world.Advance();
        EXPECT_FALSE(world.data().GetSound());
        EXPECT_TRUE(platform::GetAudio().Paused()) << "sound off silences the game from the start";
        ASSERT_NE(PlayerPreferences::Instance(), nullptr);
        EXPECT_EQ(PlayerPreferences::Instance()->MusicVolume(), 90);
        // One press took the volume from 100 to 90, so the scale for the title music's group is 90
        // / 100 = 0.9.
        EXPECT_FLOAT_EQ(SoundManager::GroupScale(SoundManager::BGMChannel(SoundManager::eBGM_Title)), 0.9f);
    }
    std::error_code ec;
    // The overload taking an error code does not throw for file system errors, so a failed
    // clean-up does not fail the test.
    std::filesystem::remove_all(data, ec);
}

TEST(Settings, OfflineAGuestGetsTheSignInFailureAndTheConnectNotice) {
    ScreenWorld world;
    ToSettings(world);
    if (HasFatalFailure()) return;
    EXPECT_EQ(LabelText(std::string(kSetting) + "ConnectButton/Label"), "Sign In");
    EXPECT_EQ(LabelText(std::string(kSetting) + "SocialStatus"), "Playing as a guest");
    // Without a server there are no game services: sign-in fails at once, with the notice.
    const struct {
        const char* button;
        ConstStringEnum notice;
    } cases[] = {
        {"ConnectButton", ConstStringEnum::UI_Notice_Fail_GooglePlay},
        {"AchievementButton", ConstStringEnum::UI_Notice_Connect_GooglePlay},
        {"LeaderboardButton", ConstStringEnum::UI_Notice_Connect_GooglePlay},
    };
    for (const auto& c : cases) {
        // Adds the button's name to any failure inside the loop, since the same lines run for
        // three buttons.
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(world.Press(std::string(kSetting) + c.button));
        ASSERT_EQ(UIManager::eUIState_Notice, world.State());
        EXPECT_EQ(c.notice, NoticeUIManager::Instance()->Message());
        // The notice has to be closed before the next round, because the next button belongs to
        // the settings screen beneath it.
        world.BackKey();
        EXPECT_EQ(UIManager::eUIState_Setting, world.State());
    }
    EXPECT_EQ(LabelText(std::string(kSetting) + "ConnectButton/Label"), "Sign In") << "still signed out";
    const auto events = world.AnalyticsEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "Select_Leaderboard_Settings"), events.end());
    // The back key leaves the screen as its button does.
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
}

TEST(Settings, OutsidePagesOpenOnlyWebAddresses) {
    ScreenWorld world;
    ToSettings(world);
    if (HasFatalFailure()) return;
    // Starts from a copy of the current settings so that only the four page addresses differ, and
    // installs it before the buttons are pressed.
    DeploymentSettings pages = DeploymentSettings::Current();
    pages.storePage = "https://pages.example/store";
    pages.facebookPage = "http://pages.example/community";
    pages.termsPage = "file:///etc/passwd";
    pages.privacyPage = "javascript:alert(1)";
    DeploymentSettings::Install(pages);
    // Emptied first so the list compared below holds nothing but the addresses opened by these
    // four presses.
    platform::ClearRecordedUrls();
    for (const char* button : {"StoreButton", "FacebookButton", "TermsButton", "PolicyButton"})
        ASSERT_TRUE(world.Press(std::string(kSetting) + button)) << button;
    // Comparing whole vectors checks order and number too: both http and https pass, and the two
    // refused addresses leave no entry at all.
    EXPECT_EQ(platform::RecordedUrls(),
              (std::vector<std::string>{"https://pages.example/store", "http://pages.example/community"}));
    EXPECT_TRUE(world.Logged("the terms page address 'file:///etc/passwd' was refused"));
    EXPECT_TRUE(world.Logged("the privacy page address 'javascript:alert(1)' was refused"));
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list. A refused address is logged but does not count as an error.
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
    platform::ClearRecordedUrls();
}

TEST(LanguageList, OpensOverTheTitleAndTheBackKeyClosesIt) {
    ScreenWorld world;
    ToTitle(world);
    if (HasFatalFailure()) return;
    LanguageUIManager* language = LanguageUIManager::Instance();
    // The button shows the current language's flag.
    auto* flag = TitleUIManager::Instance()->Root()->FindChild("LanguageButton")->GetComponent<platform::Sprite>();
    EXPECT_EQ("btn_lang_eng", flag->spriteName);
    ASSERT_TRUE(world.Press("TitleUIManager/Title/LanguageButton"));
    EXPECT_EQ(UIManager::eUIState_Language, world.State());
    EXPECT_TRUE(language->IsOpen());
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    EXPECT_EQ(UIManager::eUIState_Language, UIManager::Instance()->BeforeState());
    EXPECT_FALSE(language->IsOpen());
    // The next back key on the title asks to quit.
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Quit, world.State());
    // Closes the quit question again, so the title's button can be pressed for the next part.
    world.BackKey();
    // The backdrop closes the list as well.
    ASSERT_TRUE(world.Press("TitleUIManager/Title/LanguageButton"));
    world.backend().HoldTouch({0, 800});  // the backdrop above the list
    world.Advance();
    world.backend().ReleaseTouch();
    world.Advance();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
    // A language number without a flag yields an empty sprite name instead of an arbitrary one.
    EXPECT_EQ("", LanguageUIManager::GetSpriteLang(static_cast<LanguageType>(7)));
}

TEST(LanguageList, ChoosingALanguageStoresItReloadsTheStringsAndRunsLoadingAgain) {
    ScreenWorld world;
    ToTitle(world);
    if (HasFatalFailure()) return;
    // Labels of the settings screen, in English (the title's are checked after each change).
    const std::vector<std::string> labels = {
        "SettingUIManager/Setting/Title",
        "SettingUIManager/Setting/SocialTitle",        "SettingUIManager/Setting/ConnectButton/Label",
        "SettingUIManager/Setting/SoundButton/Label",  "SettingUIManager/Setting/MusicVolume/Title",
        "SettingUIManager/Setting/StoreButton/Label",  "SettingUIManager/Setting/PolicyButton/Label",
        "SettingUIManager/Setting/PointerFollowButton/Label",
    };
    ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
    std::vector<std::string> english;
    // The English texts are taken before any change and kept in the order of the paths, so index i
    // means the same label in both lists at the end.
    for (const std::string& path : labels) english.push_back(LabelText(path));
    ASSERT_TRUE(world.Press("SettingUIManager/Setting/BackButton"));

    const struct {
        const char* item;
        LanguageType language;
        const char* play;  // the play button in that language
    } cases[] = {
        {"LangKor", LanguageType::KO, "플레이"},
        {"LangTh", LanguageType::TH, "เล่น"},
        {"LangTh", LanguageType::TH, "เล่น"},  // the language in use: reloaded and loaded again all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(world.Press("TitleUIManager/Title/LanguageButton"));
        ASSERT_EQ(UIManager::eUIState_Language, world.State());
        // Counted just before the choice, so the difference later covers this choice alone and not
        // the world's first loading or the previous rounds.
        const int loadsBefore = Loads(world);
        ASSERT_TRUE(world.Press(std::string("LanguageUIManager/Language/SelectLang/") + c.item));
        EXPECT_EQ(StoredNumber(world.DataDir() / "settings.db", "Language"), static_cast<int64_t>(c.language));
        EXPECT_EQ(GameInstance::Instance().languageType(), c.language);
        // Choosing a language starts loading again, so the title must be reached anew before its
        // labels and flag can be read.
        ToTitle(world);
        if (HasFatalFailure()) return;
        const int loadsAfter = Loads(world);
        // Exactly one more start is expected: none would mean the strings were not loaded again,
        // and two would mean that loading ran twice for one choice.
        EXPECT_EQ(loadsBefore + 1, loadsAfter);
        EXPECT_EQ(LabelText("TitleUIManager/Title/PlayButton/Label"), c.play);
        EXPECT_EQ(LanguageUIManager::GetSpriteLang(c.language),
                  TitleUIManager::Instance()->Root()->FindChild("LanguageButton")->GetComponent<platform::Sprite>()->spriteName);
    }
    ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
    // The last round leaves the game in Thai, so this compares Thai with English. An empty label
    // would also differ from the English one, which is why emptiness is checked separately.
    for (size_t i = 0; i < labels.size(); ++i) {
        const std::string now = LabelText(labels[i]);
        EXPECT_NE(english[i], now) << labels[i] << " did not change language";
        EXPECT_FALSE(now.empty()) << labels[i];
    }
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}
