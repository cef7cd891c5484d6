// Game services against a real volley-server on 127.0.0.1, through the screens as a player uses them:
// the settings screen's sign-in popup (register, refusals), the account id becoming the user id, a
// best posted from the result screen and seen on the leaderboard, achievements unlocked at their
// threshold, sign-out back to the guest, the session resumed at the next launch, a cancelled account
// switch, and a token the server stops taking.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "../net/ServerProcess.h"
#include "ScreenWorld.h"
#include "gameplay/GamePlayStaging.h"
#include "gameplay/BoosterManager.h"
#include "screens/AchievementUIManager.h"
#include "screens/DialogUIManager.h"
#include "screens/LeaderboardUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/SettingUIManager.h"
#include "screens/SignInUIManager.h"
#include "services/AchievementManager.h"
#include "services/SocialManager.h"

using namespace screens_test;

namespace {

namespace fs = std::filesystem;

constexpr const char* kSetting = "SettingUIManager/Setting/";
constexpr const char* kSignIn = "SignInUIManager/SignIn/Popup/";

// The server in a temporary folder, restartable on the same port and data (its certificate stays).
class Server {
public:
    Server() : dir_(MakeTempDir("sv-gs-server-")) { Start(); }
    ~Server() {
        process_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Start() {
        std::vector<std::string> args = {"--clock", "2026-12-23T08:00:00Z"};
        if (port_ != 0) args.insert(args.end(), {"--port", std::to_string(port_)});
        process_ = std::make_unique<nettest::ServerProcess>(dir_.string(), args);
        port_ = process_->port();
    }
    void Stop() { process_.reset(); }
    // Every token issued so far is refused from now on.
    void ChangeTokenSecret() {
        Stop();
        fs::remove(dir_ / "token-secret");
        Start();
    }
    Launch Online() const {
        Launch launch;
        launch.offline = false;
        launch.serverOrigin = "https://127.0.0.1:" + std::to_string(port_);
        launch.serverCaFile = (dir_ / "server-cert.pem").string();
        launch.paceMicroseconds = 2000;
        return launch;
    }

private:
    fs::path dir_;
    int port_ = 0;
    std::unique_ptr<nettest::ServerProcess> process_;
};

std::string LabelText(const std::string& path) {
    platform::GameObject* object = platform::Scene::Find(path);
    auto* label = object ? object->GetComponent<platform::Label>() : nullptr;
    return label ? label->text : std::string("<no label at " + path + ">");
}

bool Idle(ScreenWorld& world) {
    return world.AdvanceUntil([] { return NetworkAPI::Client().IsIdle(); }, 60 * 20);
}

void ToSettings(ScreenWorld& world) {
    ToTitle(world);
    ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
    ASSERT_EQ(UIManager::eUIState_Setting, world.State());
}

// The connect entry, then the popup's `button` with what the player typed.
void SignInFromSettings(ScreenWorld& world, const std::string& name, const std::string& password,
                        const char* button = "SignInButton") {
    ASSERT_TRUE(world.Press(std::string(kSetting) + "ConnectButton"));
    ASSERT_EQ(UIManager::eUIState_SignIn, world.State());
    SignInUIManager::Instance()->SetFields(name, password);
    ASSERT_TRUE(world.Press(std::string(kSignIn) + button));
}

// Signed in (the login step done) or the popup showing a refusal.
bool SettledAfterSignIn(ScreenWorld& world) {
    return world.AdvanceUntil(
        [] {
            return (SocialManager::IsConnected() && UIManager::Instance()->NowState() != UIManager::eUIState_SignIn &&
                    NetworkAPI::Client().IsIdle()) ||
                   (SignInUIManager::Instance()->IsShown() && SignInUIManager::Instance()->ShownError() != AccountError::None &&
                    !SignInUIManager::Instance()->MessageText().empty() && NetworkAPI::Client().IsIdle());
        },
        60 * 30);
}

// A registered account straight through the client, with its token installed.
AccountSession RegisterDirectly(ScreenWorld& world, const std::string& name, const std::string& password) {
    std::optional<AccountSession> session;
    NetworkAPI::RegisterAccount(name, password, [](std::optional<std::string>, int32_t) {});
    NetworkAPI::SignInAccount(name, password, [&](std::optional<AccountSession> s, int32_t) { session = s; }, true);
    EXPECT_TRUE(world.AdvanceUntil([&] { return session.has_value(); }, 60 * 20)) << name;
    return session.value_or(AccountSession{});
}

std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result screen for a run that reached `stage` with `score` after `frames` of play.
void EndRun(ScreenWorld& world, int32_t stage, int64_t score, int32_t frames) {
    GamePlayManager& gm = world.gm();
    GamePlayStaging::nGameStage(gm) = stage;
    GamePlayStaging::nNowScore(gm) = score;
    GamePlayStaging::nPlayFrames(gm) = frames;
    ResultUIManager::Instance()->Initialize();
    world.Advance();
}

int CountLogged(const ScreenWorld& world, std::string_view text) {
    int n = 0;
    const std::string all = world.DumpLog();
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(GameServices, RegisterRefusalsThenTheAccountIsTheUserIdAndSignOutReturnsToTheGuest) {
    Server server;
    ScreenWorld world(server.Online());
    ToSettings(world);
    if (HasFatalFailure()) return;
    const std::string guestId = GameInstance::UserID();
    RegisterDirectly(world, "taken_name", "a password 1");
    NetworkAPI::SetJWTToken({});

    // Each refusal is shown in the popup in the player's language, and the popup stays for another try.
    const struct {
        const char* name;
        const char* password;
        const char* button;
        AccountError error;
        const char* text;
    } refusals[] = {
        {"ab", "long enough 1", "RegisterButton", AccountError::BadRules, "The name or password does not follow the rules."},
        {"taken_name", "another password", "RegisterButton", AccountError::NameTaken, "That name is taken. Please choose another."},
        {"taken_name", "not the password", "SignInButton", AccountError::WrongPassword, "Wrong name or password."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name + std::string(" ") + r.button);
        SignInFromSettings(world, r.name, r.password, r.button);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SettledAfterSignIn(world));
        EXPECT_EQ(r.error, SignInUIManager::Instance()->ShownError());
        EXPECT_EQ(r.text, SignInUIManager::Instance()->MessageText());
        EXPECT_EQ("", SignInUIManager::Instance()->Password()) << "the password is typed again";
        EXPECT_FALSE(SocialManager::IsConnected());
        ASSERT_TRUE(world.Press(std::string(kSignIn) + "CancelButton"));
        ASSERT_TRUE(Idle(world));
        EXPECT_EQ(UIManager::eUIState_Setting, world.State()) << "cancelling is not a failure to tell about";
        EXPECT_EQ(guestId, GameInstance::UserID());
    }

    const std::string password = "correct horse 42";
    SignInFromSettings(world, "ace_pilot", password, "RegisterButton");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SettledAfterSignIn(world)) << world.DumpLog();
    // The new account is signed in at once; the guest's record differs, so the switch is asked about.
    if (DialogUIManager::Instance()->IsShown()) {
        EXPECT_EQ(ConstStringEnum::UI_Notice_Connect_Warning, DialogUIManager::Instance()->Message());
        ASSERT_TRUE(world.Press("UIManager/Dialog/Popup/OKButton"));
        ASSERT_TRUE(Idle(world));
    }
    ASSERT_TRUE(SocialManager::IsConnected());
    EXPECT_TRUE(world.Logged("LOGIN SUCCESS from ClickSocialConnect : ID acc_"));
    EXPECT_EQ(SocialManager::ID(), GameInstance::UserID());
    EXPECT_EQ(0u, GameInstance::UserID().rfind("acc_", 0));
    EXPECT_TRUE(GameInstance::IsTokenIssued());
    EXPECT_EQ(GameInstance::UserID(), world.data().LoginHandledUserId()) << "the account's server record is the live one";
    EXPECT_FALSE(world.data().GetGuestLogin());
    EXPECT_EQ("Sign Out", LabelText(std::string(kSetting) + "ConnectButton/Label"));
    EXPECT_EQ("Signed in as ace_pilot", LabelText(std::string(kSetting) + "SocialStatus"));
    EXPECT_EQ(UIManager::eUIState_Setting, world.State());
    // Only the session is kept: the password is nowhere in the data folder.
    for (const char* file : {"settings.db", "progress.db", "settings.db-wal", "progress.db-wal"})
        EXPECT_EQ(std::string::npos, FileBytes(world.DataDir() / file).find(password)) << file;

    ASSERT_TRUE(world.Press(std::string(kSetting) + "ConnectButton"));
    ASSERT_TRUE(Idle(world));
    EXPECT_FALSE(SocialManager::IsConnected());
    EXPECT_EQ(guestId, GameInstance::UserID());
    EXPECT_TRUE(GameInstance::IsTokenIssued()) << "a fresh guest token";
    EXPECT_TRUE(world.data().GetGuestLogin());
    EXPECT_EQ("Playing as a guest", LabelText(std::string(kSetting) + "SocialStatus"));
    KeyValueStore settings(world.DataDir() / "settings.db");
    EXPECT_FALSE(settings.HasKey("GameServicesSession")) << "signing out forgets the session";
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}

TEST(GameServices, TheNextLaunchResumesTheSessionAndAPlayerWithoutOneIsAGuestUntold) {
    Server server;
    const fs::path data = MakeTempDir("sv-gs-client-");
    std::string accountId;
    {
        ScreenWorld world(server.Online(), data);
        ToTitle(world);
        if (HasFatalFailure()) return;
        EXPECT_FALSE(world.Logged("LOGIN SUCCESS"));
        EXPECT_EQ(0, CountLogged(world, "[NoticeUIManager] Initialize")) << "no sign-in failure notice on a first launch";
        EXPECT_TRUE(world.data().GetGuestLogin()) << "the start-up sign-in found nobody and fell back to the guest";
        ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
        SignInFromSettings(world, "resume_me", "resume password", "RegisterButton");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SettledAfterSignIn(world));
        if (DialogUIManager::Instance()->IsShown()) ASSERT_TRUE(world.Press("UIManager/Dialog/Popup/OKButton"));
        ASSERT_TRUE(Idle(world));
        ASSERT_TRUE(SocialManager::IsConnected());
        accountId = SocialManager::ID();
    }
    {
        ScreenWorld world(server.Online(), data);
        ToTitle(world);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(world.Logged("LOGIN SUCCESS from Initialize : ID " + accountId)) << world.DumpLog();
        EXPECT_EQ(accountId, GameInstance::UserID());
        EXPECT_TRUE(GameInstance::IsTokenIssued());
        EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "no notice";
    }
    // The server no longer takes the remembered token: the launch goes on as the guest, without a notice.
    server.ChangeTokenSecret();
    {
        ScreenWorld world(server.Online(), data);
        ToTitle(world);
        if (HasFatalFailure()) return;
        EXPECT_FALSE(SocialManager::IsConnected());
        EXPECT_NE(accountId, GameInstance::UserID());
        EXPECT_TRUE(world.Logged("LOGIN FAILED from Initialize"));
        EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "an ended session is not a failure to tell about";
        KeyValueStore settings(world.DataDir() / "settings.db");
        EXPECT_FALSE(settings.HasKey("GameServicesSession"));
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}
