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

// Both prefixes end in a slash so that a button or label name can be appended directly. Callers
// wrap them in std::string first, because two plain char pointers cannot be joined with +.
constexpr const char* kSetting = "SettingUIManager/Setting/";
constexpr const char* kSignIn = "SignInUIManager/SignIn/Popup/";

// The server in a temporary folder, restartable on the same port and data (its certificate stays).
class Server {
public:
    // The default member initializers run before this body, so Start sees port_ as 0 and the
    // finished dir_, and begins without a fixed port.
    Server() : dir_(MakeTempDir("sv-gs-server-")) { Start(); }
    // The process has to end before its folder is removed, or it could still be using the files
    // there. The error_code overload keeps a failed removal from throwing out of a destructor.
    ~Server() {
        process_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // On the first call port_ is 0, so no port is asked for and the one the process reports is
    // remembered. Later calls pass that same port, which keeps a serverOrigin already handed to a
    // world valid. Call Stop first when a server is running: make_unique starts the new process
    // before the assignment destroys the old one, so two would compete for one port and folder.
    void Start() {
        std::vector<std::string> args = {"--clock", "2026-12-23T08:00:00Z"};
        if (port_ != 0) args.insert(args.end(), {"--port", std::to_string(port_)});
        process_ = std::make_unique<nettest::ServerProcess>(dir_.string(), args);
        port_ = process_->port();
    }
    // Only the process goes away. dir_ and port_ stay as they are, so a later Start serves the
    // same accounts at the same address, while until then requests to that address fail.
    void Stop() { process_.reset(); }
    // Every token issued so far is refused from now on.
    void ChangeTokenSecret() {
        // The secret is removed only while no process is running, and the new process then has to
        // work without the old one. The certificate file is left alone, so the CA path in a Launch
        // made earlier still matches.
        Stop();
        fs::remove(dir_ / "token-secret");
        Start();
    }
    // The origin is built from port_, so this is valid only once Start has stored the port, which
    // the constructor guarantees. Launches taken before and after a restart name the same server
    // and certificate.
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

// Gives up after a limit of 60 * 20 = 1,200 and reports that only through the return value, so
// callers have to assert on it. Otherwise a request still under way would look like a wrong result
// in the checks that follow.
bool Idle(ScreenWorld& world) {
    return world.AdvanceUntil([] { return NetworkAPI::Client().IsIdle(); }, 60 * 20);
}

// An ASSERT in a void helper leaves only the helper, not the test that called it. That is why
// callers check HasFatalFailure right after this one and the other helpers like it.
void ToSettings(ScreenWorld& world) {
    ToTitle(world);
    ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
    ASSERT_EQ(UIManager::eUIState_Setting, world.State());
}

// The connect entry, then the popup's `button` with what the player typed.
void SignInFromSettings(ScreenWorld& world, const std::string& name, const std::string& password,
                        const char* button = "SignInButton") {
    // The same button signs out once an account is connected, so this helper needs the settings
    // screen with the player signed out. The state check that follows confirms that the press
    // opened the popup.
    ASSERT_TRUE(world.Press(std::string(kSetting) + "ConnectButton"));
    ASSERT_EQ(UIManager::eUIState_SignIn, world.State());
    SignInUIManager::Instance()->SetFields(name, password);
    ASSERT_TRUE(world.Press(std::string(kSignIn) + button));
}

// Signed in (the login step done) or the popup showing a refusal.
bool SettledAfterSignIn(ScreenWorld& world) {
    // Both endings count as settled, so a caller still has to look at IsConnected or ShownError to
    // learn which one came. The first also holds while the account switch warning is up, since
    // only the sign-in popup must be gone. Each side needs an idle client, so the requests that
    // follow the sign-in are finished too.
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
    // The registration's reply is ignored and the sign-in decides the outcome. A refused sign-in
    // leaves session empty, so the wait runs to its limit, a failure naming the account is
    // recorded, and the caller gets an empty AccountSession instead of a crash.
    std::optional<AccountSession> session;
    NetworkAPI::RegisterAccount(name, password, [](std::optional<std::string>, int32_t, int32_t) {});
    NetworkAPI::SignInAccount(name, password, [&](std::optional<AccountSession> s, int32_t, int32_t) { session = s; }, true);
    EXPECT_TRUE(world.AdvanceUntil([&] { return session.has_value(); }, 60 * 20)) << name;
    return session.value_or(AccountSession{});
}

// Binary mode keeps the bytes as they are on disk. A file that does not exist gives an empty
// string, which matters for the write-ahead logs, as these may or may not be there.
std::string FileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result screen for a run that reached `stage` with `score` after `frames` of play.
void EndRun(ScreenWorld& world, int32_t stage, int64_t score, int32_t frames) {
    // No run is actually played: the three values are written straight into the manager and the
    // result screen is opened on top of them. They must be in place before Initialize, where the
    // screen takes over, and the single Advance lets that frame's work happen.
    GamePlayManager& gm = world.gm();
    GamePlayStaging::nGameStage(gm) = stage;
    GamePlayStaging::nNowScore(gm) = score;
    GamePlayStaging::nPlayFrames(gm) = frames;
    ResultUIManager::Instance()->Initialize();
    world.Advance();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The whole log is searched, so the counts add up over a test, as with the two
// score reports expected after a second run.
int CountLogged(const ScreenWorld& world, std::string_view text) {
    int n = 0;
    const std::string all = world.DumpLog();
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}

}  // namespace

// Walks one guest through each outcome of the popup in a fixed order: three refusals, a lock, a
// registration, then sign-out. The guest id is read at the start because both the cancelled
// attempts and the sign-out must lead back to exactly that id.
TEST(GameServices, RegisterRefusalsThenTheAccountIsTheUserIdAndSignOutReturnsToTheGuest) {
    Server server;
    ScreenWorld world(server.Online());
    ToSettings(world);
    if (HasFatalFailure()) return;
    const std::string guestId = GameInstance::UserID();
    RegisterDirectly(world, "taken_name", "a password 1");
    // RegisterDirectly leaves the token of taken_name installed. It is dropped here so that the
    // guest's next requests do not go out with another account's token.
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
    // Each pass must leave the popup closed and the player on the settings screen, because the
    // next SignInFromSettings starts from there. The two later rows depend on taken_name having
    // been registered above.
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

    // Repeated failures lock the name for a while; the popup names the wait the server gave.
    AccountError shownError = AccountError::WrongPassword;
    // Wrong guesses go on only while the answer is still WrongPassword, at most eight times. Any
    // other refusal ends the loop, and the assertion after it accepts only the lock, so both a
    // server that never locks and an unexpected error fail there.
    for (int tries = 0; tries < 8 && shownError == AccountError::WrongPassword; ++tries) {
        SignInFromSettings(world, "taken_name", "a guess " + std::to_string(tries), "SignInButton");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SettledAfterSignIn(world));
        shownError = SignInUIManager::Instance()->ShownError();
        ASSERT_TRUE(world.Press(std::string(kSignIn) + "CancelButton"));
        ASSERT_TRUE(Idle(world));
    }
    ASSERT_EQ(AccountError::TooManyAttempts, shownError);
    // The correct password is used on purpose: a refusal now can only come from the lock and not
    // from the password.
    SignInFromSettings(world, "taken_name", "a password 1", "SignInButton");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SettledAfterSignIn(world));
    const std::string shown = SignInUIManager::Instance()->MessageText();
    const std::string before = "Too many tries. Try again in ", after = " seconds.";
    // Both ends must match before the middle is cut out, or the lengths below would not add up.
    // This also requires the form in seconds, so the server's wait has to be under two minutes
    // here.
    ASSERT_TRUE(shown.starts_with(before) && shown.ends_with(after)) << "even the right password waits: " << shown;
    // With a text ending in "in 45 seconds." the whole is 40 characters, the front part 29 and the
    // end 9, which leaves the 2 characters "45". The exact number depends on the server, so only
    // its being made of digits is checked.
    const std::string wait = shown.substr(before.size(), shown.size() - before.size() - after.size());
    EXPECT_TRUE(!wait.empty() && wait.find_first_not_of("0123456789") == std::string::npos) << shown;
    EXPECT_FALSE(SocialManager::IsConnected());
    ASSERT_TRUE(world.Press(std::string(kSignIn) + "CancelButton"));
    ASSERT_TRUE(Idle(world));

    // Kept in a variable because its exact bytes are searched for in the data folder after the
    // sign-in. The write-ahead logs are included there, since a recent write may not have reached
    // the main database file yet.
    const std::string password = "correct horse 42";
    SignInFromSettings(world, "ace_pilot", password, "RegisterButton");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(SettledAfterSignIn(world)) << world.DumpLog();
    // The new account is signed in at once; the guest's record differs, so the switch is asked about.
    if (DialogUIManager::Instance()->IsShown()) {
        // The warning is answered with OK, which lets the switch go ahead. Until then the
        // account's sign-in is not final, so the checks on the user id and the labels have to come
        // after this.
        EXPECT_EQ(ConstStringEnum::UI_Notice_Connect_Warning, DialogUIManager::Instance()->Message());
        ASSERT_TRUE(world.Press("UIManager/Dialog/Popup/OKButton"));
        ASSERT_TRUE(Idle(world));
    }
    ASSERT_TRUE(SocialManager::IsConnected());
    EXPECT_TRUE(world.Logged("LOGIN SUCCESS from ClickSocialConnect : ID acc_"));
    EXPECT_EQ(SocialManager::ID(), GameInstance::UserID());
    // rfind with position 0 can match only at the very start, so a result of 0 means that the id
    // begins with acc_.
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

    // The button now reads "Sign Out", so this press ends the session instead of opening the
    // popup. The guest needs a token of its own, which is why the checks wait for the client to
    // become idle.
    ASSERT_TRUE(world.Press(std::string(kSetting) + "ConnectButton"));
    ASSERT_TRUE(Idle(world));
    EXPECT_FALSE(SocialManager::IsConnected());
    EXPECT_EQ(guestId, GameInstance::UserID());
    EXPECT_TRUE(GameInstance::IsTokenIssued()) << "a fresh guest token";
    EXPECT_TRUE(world.data().GetGuestLogin());
    EXPECT_EQ("Playing as a guest", LabelText(std::string(kSetting) + "SocialStatus"));
    KeyValueStore settings(world.DataDir() / "settings.db");
    EXPECT_FALSE(settings.HasKey("GameServicesSession")) << "signing out forgets the session";
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}

// Three launches share one data folder, each in its own scope, so that one world is gone before
// the next opens the same files. The server lives through all of them and changes its token secret
// only before the third.
TEST(GameServices, TheNextLaunchResumesTheSessionAndAPlayerWithoutOneIsAGuestUntold) {
    Server server;
    // The folder is created here and handed to each world, since it has to outlast them. It is
    // removed at the end of the test, after the last world has closed.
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
        if (DialogUIManager::Instance()->IsShown()) {
            ASSERT_TRUE(world.Press("UIManager/Dialog/Popup/OKButton"));
        }
        ASSERT_TRUE(Idle(world));
        ASSERT_TRUE(SocialManager::IsConnected());
        // Copied out of the scope because the next launch must come back with this very id, and
        // the third must not.
        accountId = SocialManager::ID();
    }
    {
        ScreenWorld world(server.Online(), data);
        ToTitle(world);
        if (HasFatalFailure()) return;
        // The words "from Initialize" tell the start-up sign-in apart from the one made through
        // the popup, which logs "from ClickSocialConnect".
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
        // The id remembered from the first launch must not survive the refusal, or the player
        // would go on under the account's id without being signed in.
        EXPECT_NE(accountId, GameInstance::UserID());
        EXPECT_TRUE(world.Logged("LOGIN FAILED from Initialize"));
        EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "an ended session is not a failure to tell about";
        KeyValueStore settings(world.DataDir() / "settings.db");
        // With the refused session erased, a later launch has nothing left to resume and starts as
        // a guest straight away.
        EXPECT_FALSE(settings.HasKey("GameServicesSession"));
    }
    std::error_code ec;
    fs::remove_all(data, ec);
}

namespace {
// A guest at the settings screen who registers and signs in as `name` (the switch confirmed).
void SignedIn(ScreenWorld& world, const std::string& name) {
    // Works both from a fresh world and from the settings screen. The name must still be free on
    // this server, since the register button is used, and every account made here gets the same
    // password, which the expired-token test types again later.
    if (world.State() != UIManager::eUIState_Setting) ToSettings(world);
    if (::testing::Test::HasFatalFailure()) return;
    SignInFromSettings(world, name, "a good password", "RegisterButton");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(SettledAfterSignIn(world)) << world.DumpLog();
    if (DialogUIManager::Instance()->IsShown()) {
        ASSERT_TRUE(world.Press("UIManager/Dialog/Popup/OKButton"));
    }
    ASSERT_TRUE(Idle(world));
    ASSERT_TRUE(SocialManager::IsConnected());
}

// Asks the server itself and not the list held by AchievementManager, so a test sees what was
// really stored. It uses the current user id and therefore needs a signed-in account. On a timeout
// it records a failure and returns an empty set.
std::set<std::string> CompletedOnServer(ScreenWorld& world) {
    std::optional<std::vector<AchievementState>> list;
    NetworkAPI::GetAchievements(GameInstance::UserID(), [&](std::optional<std::vector<AchievementState>> l, int32_t) { list = l; });
    EXPECT_TRUE(world.AdvanceUntil([&] { return list.has_value(); }, 60 * 20));
    std::set<std::string> done;
    for (const AchievementState& a : list.value_or(std::vector<AchievementState>{}))
        if (a.completed) done.insert(a.id);
    return done;
}
}  // namespace

TEST(GameServices, ABestFromTheResultScreenIsRankedAndTheFirstRunUnlocksItsAchievement) {
    Server server;
    ScreenWorld world(server.Online());
    ToTitle(world);
    if (HasFatalFailure()) return;
    // Another player already on the board.
    const AccountSession other = RegisterDirectly(world, "bravo", "bravo password");
    // The score goes out under the token that RegisterDirectly has just installed for bravo, so it
    // has to be posted before that token is cleared below.
    std::optional<LeaderboardRank> posted;
    NetworkAPI::PostLeaderboardScore(SocialManager::LeaderboardId(), other.id, 3000, 3, 60 * 240,
                                     [&](std::optional<LeaderboardRank> r, int32_t) { posted = r; });
    ASSERT_TRUE(world.AdvanceUntil([&] { return posted.has_value(); }, 60 * 20));
    NetworkAPI::SetJWTToken({});
    SignedIn(world, "alpha");
    if (HasFatalFailure()) return;
    // The list must be there before the run ends, because a threshold reached without a loaded
    // list unlocks nothing and the first flight would be missed.
    ASSERT_TRUE(world.AdvanceUntil([] { return AchievementManager::currentAchievementList().has_value(); }, 60 * 10))
        << "the list of the account signed in is loaded after the switch";
    EXPECT_EQ(0, AchievementManager::CurrentAchievedCount());
    ASSERT_TRUE(world.Press(std::string(kSetting) + "BackButton"));

    // The first run's end: a new best (posted), one run played (the first-flight achievement's threshold).
    EndRun(world, 4, 5000, 60 * 300);
    ASSERT_TRUE(Idle(world));
    EXPECT_EQ(1, CountLogged(world, "ReportScore Success"));
    const std::set<std::string> done = CompletedOnServer(world);
    EXPECT_EQ(std::set<std::string>{"achievement_first_flight"}, done) << "5,000 points and stage 4 reach no other threshold";
    ASSERT_TRUE(world.AdvanceUntil([] { return AchievementManager::CurrentAchievedCount() == 1; }, 60 * 10))
        << "the list is loaded again after the unlock";
    // A score equal to the best is posted again.
    ASSERT_TRUE(world.Press("ResultUIManager/Result/HomeButton"));
    // The stage and length differ from the first run but the score is again 5,000, so the second
    // report is due to the equal score alone.
    EndRun(world, 2, 5000, 60 * 200);
    ASSERT_TRUE(Idle(world));
    EXPECT_EQ(2, CountLogged(world, "ReportScore Success"));

    // The result screen's leaderboard button: both players, best first, and the player's own rank.
    ASSERT_TRUE(world.Press("ResultUIManager/Result/RankButton"));
    ASSERT_EQ(UIManager::eUIState_Leaderboard, world.State());
    ASSERT_TRUE(world.AdvanceUntil([] { return LeaderboardUIManager::Instance()->Loaded(); }, 60 * 20));
    // These rows count from 0 while the labels on screen count from 1, so rows[1] and Row2 are
    // both bravo, with 3,000 points behind alpha's 5,000.
    const auto& rows = LeaderboardUIManager::Instance()->Rows();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("alpha", rows[0].name);
    EXPECT_EQ(5000, rows[0].score);
    EXPECT_EQ(1, rows[0].rank);
    EXPECT_EQ("bravo", rows[1].name);
    EXPECT_EQ(2, rows[1].rank);
    ASSERT_TRUE(LeaderboardUIManager::Instance()->Own().has_value());
    EXPECT_EQ(1, LeaderboardUIManager::Instance()->Own()->rank);
    EXPECT_EQ("Your rank: 1 with 5,000", LabelText("LeaderboardUIManager/Leaderboard/Popup/Mine"));
    EXPECT_EQ("bravo", LabelText("LeaderboardUIManager/Leaderboard/Popup/Rows/Row2/Name"));
    EXPECT_EQ("3,000", LabelText("LeaderboardUIManager/Leaderboard/Popup/Rows/Row2/Score"));
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Result, world.State());

    // The settings screen's achievements: every row of the table, the first flight completed.
    ASSERT_TRUE(world.Press("ResultUIManager/Result/HomeButton"));
    ASSERT_TRUE(world.Press("TitleUIManager/Title/SettingButton"));
    ASSERT_TRUE(world.Press(std::string(kSetting) + "AchievementButton"));
    ASSERT_EQ(UIManager::eUIState_Achievement, world.State());
    ASSERT_TRUE(Idle(world));
    const auto shown = AchievementUIManager::Instance()->ShownRows();
    ASSERT_EQ(27u, shown.size());
    // Comparing the two truth values checks both directions at once: the first flight has to be
    // completed and each other row must not be.
    for (const auto& row : shown) EXPECT_EQ(row.id == "achievement_first_flight", row.completed) << row.id;
    EXPECT_EQ("1 of 27 completed", LabelText("AchievementUIManager/Achievement/Popup/Count"));
    EXPECT_EQ("Runs played: 1", LabelText("AchievementUIManager/Achievement/Popup/Rows/Row1/Text"));
    EXPECT_EQ("Completed", LabelText("AchievementUIManager/Achievement/Popup/Rows/Row1/State"));
    EXPECT_EQ("Not yet", LabelText("AchievementUIManager/Achievement/Popup/Rows/Row2/State"));
    world.BackKey();
    EXPECT_EQ(UIManager::eUIState_Setting, world.State());
    EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
}

// The rows are built by hand, so the thresholds and missing ids do not depend on the game's own
// table. Each check compares the server's list, which shows what was really unlocked.
TEST(GameServices, UnlockingWaitsForTheListAndStopsAtTheFirstRowWithoutAnId) {
    Server server;
    ScreenWorld world(server.Online());
    SignedIn(world, "charlie");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(world.AdvanceUntil([] { return AchievementManager::currentAchievementList().has_value(); }, 60 * 10));
    // A fresh spec is made on each call. The condition type is the same for all rows, so the
    // outcome of a case rests on its thresholds, its ids and the value reported.
    const auto row = [](int32_t threshold, const char* id) {
        auto spec = std::make_shared<AchievementSpec>();
        spec->ConditionType = AchievementType::AdventureStage;
        spec->ConditionValue = threshold;
        spec->GoogleAchievementID = id;
        return spec;
    };
    // Before any list is loaded (a switch forgets it) a reached threshold unlocks nothing.
    AchievementManager::Reset();
    // The threshold of 1 is well below the reported 5, so only the missing list can hold the
    // unlock back. The same call is repeated after the load and then succeeds, which shows that
    // the early one was not queued for later.
    AchievementManager::ReportAchievements({row(1, "achievement_boost_up_i")}, 5);
    ASSERT_TRUE(Idle(world));
    EXPECT_TRUE(CompletedOnServer(world).empty());
    AchievementManager::UpdateCurrentAchievementStatus(false);
    ASSERT_TRUE(world.AdvanceUntil([] { return AchievementManager::currentAchievementList().has_value(); }, 60 * 10));
    AchievementManager::ReportAchievements({row(1, "achievement_boost_up_i")}, 5);
    ASSERT_TRUE(Idle(world));
    EXPECT_EQ(std::set<std::string>{"achievement_boost_up_i"}, CompletedOnServer(world)) << "the next update after the load";

    // All cases run on one account, so an id unlocked by an earlier case cannot be expected again.
    // In the second case 60 reaches 10 and unlocks that row, the row at 30 has no id and ends the
    // pass, and the row at 60 stays locked although its threshold is reached.
    const struct {
        const char* name;
        SpecList<AchievementSpec> rows;
        int64_t value;
        std::set<std::string> unlocked;
    } cases[] = {
        {"below every threshold", {row(10, "achievement_explore_stage_i"), row(30, "achievement_explore_stage_ii")}, 9, {}},
        {"an empty id stops the later rows",
         {row(10, "achievement_explore_stage_i"), row(30, ""), row(60, "achievement_explore_stage_iii")},
         60,
         {"achievement_explore_stage_i"}},
        {"an empty id last stops nothing before it",
         {row(1, "achievement_fever_time_i"), row(2, "achievement_fever_time_ii"), row(3, "")},
         3,
         {"achievement_fever_time_i", "achievement_fever_time_ii"}},
        {"an empty id first stops everything", {row(0, ""), row(1, "achievement_coin_collector_i")}, 5, {}},
        {"only the thresholds reached", {row(10, "achievement_power_up_i"), row(20, "achievement_power_up_ii")}, 15,
         {"achievement_power_up_i"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlocks pile up on the account from case to case, so the set from before is subtracted.
        // In the third case stage i is already there from the second, and only the two fever time
        // ids count as added.
        const std::set<std::string> before = CompletedOnServer(world);
        AchievementManager::ReportAchievements(c.rows, c.value);
        ASSERT_TRUE(Idle(world));
        std::set<std::string> added;
        for (const std::string& id : CompletedOnServer(world))
            if (!before.count(id)) added.insert(id);
        EXPECT_EQ(c.unlocked, added);
    }
}

namespace {
// A guest with a server record and unconfirmed local coins signs in to a new account, whose record
// differs: the switch warning is up.
struct SwitchSetup {
    // Stays 0 when the helper stops early. A real record has an index above 0, which is checked as
    // soon as the index is read.
    int32_t guestIndex = 0;
    std::string guestId;
};
// Because this returns a value, ASSERT macros cannot be used in its body, so it relies on EXPECT
// and on explicit returns after the helpers. The caller must check for fatal failures before using
// the result.
SwitchSetup UpToTheSwitchWarning(ScreenWorld& world, const std::string& name) {
    SwitchSetup setup;
    ToSettings(world);
    if (::testing::Test::HasFatalFailure()) return setup;
    setup.guestId = GameInstance::UserID();
    setup.guestIndex = UserDataManager::Instance()->GetUserData().UserIndex;
    EXPECT_GT(setup.guestIndex, 0);
    // These 250 coins are sent to the server, and the wait for an idle client lets that finish
    // first. The 100 added afterwards with false stay local, so the server knows 250 while the
    // device holds 350.
    world.data().AddCoin(250, true);
    EXPECT_TRUE(Idle(world));
    // Coins of a run: saved here, not yet on the server.
    world.data().AddCoin(100, false);
    EXPECT_TRUE(world.data().HasUnsyncedChanges());
    SignInFromSettings(world, name, "a good password", "RegisterButton");
    if (::testing::Test::HasFatalFailure()) return setup;
    EXPECT_TRUE(world.AdvanceUntil([] { return DialogUIManager::Instance()->IsShown(); }, 60 * 30)) << world.DumpLog();
    EXPECT_EQ(ConstStringEnum::UI_Notice_Connect_Warning, DialogUIManager::Instance()->Message());
    EXPECT_NE(setup.guestIndex, UserDataManager::Instance()->GetUserData().UserIndex) << "the account's record is on show";
    return setup;
}
}  // namespace

TEST(GameServices, CancellingTheSwitchPutsBackTheGuestsRecordWhetherItsFetchWorksOrFails) {
    // Each pass gets its own server and world, so the second starts from a new guest and is not
    // affected by the coins or the account of the first.
    for (const bool fetchFails : {false, true}) {
        SCOPED_TRACE(fetchFails ? "the guest's fetch fails" : "the guest's fetch works");
        Server server;
        ScreenWorld world(server.Online());
        const SwitchSetup setup = UpToTheSwitchWarning(world, "echo");
        if (HasFatalFailure()) return;
        // The server is stopped only once the warning is up. The account's sign-in and record have
        // therefore arrived, and what fails is the work of going back to the guest.
        if (fetchFails) server.Stop();
        ASSERT_TRUE(world.Press("UIManager/Dialog/Popup/CancelButton"));
        // The limit of 3,600 is three times that of Idle, which leaves requests to a stopped
        // server more time to fail.
        ASSERT_TRUE(world.AdvanceUntil([] { return NetworkAPI::Client().IsIdle(); }, 60 * 60));
        world.Advance(5);
        EXPECT_FALSE(SocialManager::IsConnected());
        EXPECT_EQ(setup.guestId, GameInstance::UserID());
        const UserData& live = UserDataManager::Instance()->GetUserData();
        EXPECT_EQ(setup.guestIndex, live.UserIndex) << "the guest's record, not the account's under the guest id";
        // The server had confirmed 250 and the run added 100. A plain reload of the server's copy
        // would show 250, so 350 proves that the local coins were kept.
        EXPECT_EQ(350, live.CoinAmount) << "with the coins the server had not confirmed";
        // The record on disk is checked as well as the live one, because a wrong record saved
        // there would come back at the next launch.
        const std::optional<UserData> stored = StoredRecord(world.DataDir());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(setup.guestIndex, stored->UserIndex);
        EXPECT_EQ(350, stored->CoinAmount);
        if (fetchFails) {
            // The account's token is gone with its id; no token came for the guest.
            EXPECT_FALSE(GameInstance::IsTokenIssued());
            EXPECT_FALSE(NetworkAPI::HasJWTToken());
            EXPECT_TRUE(world.data().HasUnsyncedChanges()) << "still to be uploaded, for the guest";
            // Unsent changes carry the id they belong to. It has to be the guest's, or the coins
            // could later be uploaded to the account that was just turned down.
            EXPECT_EQ(setup.guestId, world.data().UnsyncedUserId());
        } else {
            EXPECT_TRUE(GameInstance::IsTokenIssued());
            // The order matters: had the server's copy of 250 been taken before the upload, the
            // extra 100 would have been lost.
            EXPECT_FALSE(world.data().HasUnsyncedChanges()) << "uploaded for the guest before its server copy came";
        }
    }
}

TEST(GameServices, AFailedTokenRequestAfterASwitchLeavesNoTokenForTheNewId) {
    Server server;
    ScreenWorld world(server.Online());
    SignedIn(world, "foxtrot");
    if (HasFatalFailure()) return;
    const std::string accountId = GameInstance::UserID();
    ASSERT_TRUE(NetworkAPI::HasJWTToken());
    // Stopped while the account is signed in, so the sign-out below still changes the user id but
    // the guest's token request cannot succeed.
    server.Stop();
    ASSERT_TRUE(world.Press(std::string(kSetting) + "ConnectButton"));
    ASSERT_TRUE(world.AdvanceUntil([] { return NetworkAPI::Client().IsIdle(); }, 60 * 60));
    EXPECT_NE(accountId, GameInstance::UserID());
    EXPECT_FALSE(GameInstance::IsTokenIssued());
    EXPECT_FALSE(NetworkAPI::HasJWTToken()) << "the account's token must not go out for the guest";
    EXPECT_FALSE(world.data().bIsNetwork);
    // Nothing is uploaded for the guest with what is left.
    world.data().AddCoin(10, true);
    // Checked without advancing a frame, so a request started by AddCoin would still be under way
    // and would show up here as a busy client.
    EXPECT_TRUE(NetworkAPI::Client().IsIdle());
}

TEST(GameServices, EverySwitchWorksTheBoostersSkinsAndAchievementListOutAgain) {
    Server server;
    ScreenWorld world(server.Online());
    ToSettings(world);
    if (HasFatalFailure()) return;
    // The guest's record: a booster at level 3 and a second plane, selected.
    world.data().AddCoin(50000, true);
    // Each call raises booster 1 by one level, giving the 3 that is read below as ItemScoreBonus.
    // The coins added just before pay for the upgrades.
    for (int i = 0; i < 3; ++i) world.data().UpgradeBoosterLevel(1);
    world.data().AddUnlockPlane(1002);
    world.data().ChangePlane(1002);
    ASSERT_TRUE(Idle(world));
    BoosterManager* boosters = BoosterManager::Instance();
    ASSERT_NE(nullptr, boosters);
    // Called by hand only this once, to take the levels from the guest's changed record. After the
    // switches below the test does not call it, so the new levels have to come from the switch
    // itself.
    boosters->Initialize();
    ASSERT_EQ(3, boosters->GetBoosterLevel(BoosterEffectType::ItemScoreBonus));

    SignedIn(world, "golf");  // the switch confirmed: the account's own, empty record
    if (HasFatalFailure()) return;
    EXPECT_EQ(0, boosters->GetBoosterLevel(BoosterEffectType::ItemScoreBonus)) << "the levels of the account's record";
    EXPECT_EQ(1001, world.data().nSelectPlaneId) << "a plane the account does not own is not kept selected";
    ASSERT_TRUE(world.AdvanceUntil([] { return AchievementManager::currentAchievementList().has_value(); }, 60 * 10));

    ASSERT_TRUE(world.Press(std::string(kSetting) + "ConnectButton"));  // sign out
    ASSERT_TRUE(Idle(world));
    world.Advance(2);
    EXPECT_EQ(3, boosters->GetBoosterLevel(BoosterEffectType::ItemScoreBonus)) << "the guest's levels again";
    // The list was loaded for the account a few lines above, so finding none here shows that the
    // sign-out dropped it.
    EXPECT_FALSE(AchievementManager::currentAchievementList().has_value()) << "a guest has no achievement list";
}

TEST(GameServices, ATokenTheServerNoLongerTakesAsksThePlayerToSignInAgain) {
    Server server;
    ScreenWorld world(server.Online());
    SignedIn(world, "hotel");
    if (HasFatalFailure()) return;
    const std::string accountId = GameInstance::UserID();
    ASSERT_TRUE(world.Press(std::string(kSetting) + "BackButton"));
    server.ChangeTokenSecret();
    // The result screen tries to post the score with the token that has just become invalid. That
    // refusal is what opens the sign-in popup, without any button being pressed.
    EndRun(world, 3, 4000, 60 * 200);
    ASSERT_TRUE(world.AdvanceUntil([] { return SignInUIManager::Instance()->IsShown(); }, 60 * 30)) << world.DumpLog();
    ASSERT_TRUE(Idle(world));
    EXPECT_TRUE(world.Logged("ReportScore Failed"));
    EXPECT_EQ(AccountError::Expired, SignInUIManager::Instance()->ShownError());
    EXPECT_EQ("Your sign-in has expired. Sign in again to keep playing with your account.", SignInUIManager::Instance()->MessageText());
    // Must be the password that SignedIn registers with, since this time the sign-in button is
    // used on the existing account.
    SignInUIManager::Instance()->SetFields("hotel", "a good password");
    ASSERT_TRUE(world.Press(std::string(kSignIn) + "SignInButton"));
    ASSERT_TRUE(SettledAfterSignIn(world));
    EXPECT_TRUE(SocialManager::IsConnected());
    EXPECT_EQ(accountId, GameInstance::UserID());
    EXPECT_FALSE(DialogUIManager::Instance()->IsShown()) << "the same account: no switch to ask about";
    // Reported directly, without the result screen. The first attempt failed, so exactly one
    // success in the whole log means that this report was the one accepted.
    SocialManager::ReportScore(4000, ServicesRun{3, 60 * 200});
    ASSERT_TRUE(Idle(world));
    EXPECT_EQ(1, CountLogged(world, "ReportScore Success")) << "the new token is taken";
}

// A lock's wait as the popup tells it: seconds while short, then whole minutes rounded up (a player told
// "2 minutes" must not be refused again when coming back on time); no named wait is "a few minutes".
TEST(GameServices, ALockIsToldInSecondsOrInMinutesRoundedUp) {
    ScreenWorld world;
    world.WaitForTitle();
    // The pairs sit on both sides of each change: 119 is the last value told in seconds and 120
    // the first in minutes. One second more, 121, already becomes 3 minutes, while 3600 divides
    // evenly and stays at 60.
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {30, "Too many tries. Try again in 30 seconds."},
        {119, "Too many tries. Try again in 119 seconds."},
        {120, "Too many tries. Try again in 2 minutes."},
        {121, "Too many tries. Try again in 3 minutes."},
        {3600, "Too many tries. Try again in 60 minutes."},
        {0, "Too many tries. Try again in a few minutes."},
    };
    for (const auto& c : cases) {
        // A new result for each case, so nothing carries over and the text depends only on the
        // reason and the wait set here.
        SignInResult refusal;
        refusal.reason = AccountError::TooManyAttempts;
        refusal.retrySeconds = c.seconds;
        EXPECT_EQ(c.text, SignInUIManager::RefusalMessage(refusal)) << c.seconds;
    }
}
