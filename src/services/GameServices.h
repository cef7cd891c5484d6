#pragma once
// The game-services platform as SocialManager and AchievementManager use it: sign-in with a result,
// sign-out, the signed-in player, posting a score, setting an achievement's progress, loading the
// player's achievements and the leaderboard. ServerGameServices provides it over volley-server.
// Every callback runs later on the main thread, exactly once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Why a sign-in (or a register) did not succeed; the popup shows each in the player's language.
enum class AccountError : uint8_t {
    None,
    Cancelled,        // the player closed the sign-in popup
    NoSession,        // start-up: nobody signed in on this device before (or they signed out)
    Offline,          // the server could not be reached
    WrongPassword,    // wrong name or password (the server does not say which)
    TooManyAttempts,  // refused for a while; `retrySeconds` says how long
    NameTaken,        // register: the name belongs to another account
    BadRules,         // the name or password breaks the rules
    Expired,          // the remembered session's token was refused
};

struct SignInResult {
    bool success = false;
    std::string error;     // the platform's error text (logged)
    std::string playerId;  // the account id on success
    AccountError reason = AccountError::None;
    int32_t retrySeconds = 0;  // TooManyAttempts: the wait the server named (0 = not named)
    // Nothing went wrong that the player needs telling: no session to resume, or the popup was closed.
    bool Quiet() const { return reason == AccountError::Cancelled || reason == AccountError::NoSession || reason == AccountError::Expired; }
};

// One achievement of the signed-in player.
struct ServicesAchievement {
    std::string id;
    bool completed = false;
};

// One row of the leaderboard, and a player's own standing.
struct ServicesRankRow {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
};
struct ServicesRank {
    int64_t rank = 0;
    int64_t score = 0;
};

// What one run adds to a posted score, so the server can judge whether such a run could reach it.
struct ServicesRun {
    int32_t stage = 0;
    int32_t frames = 0;  // frames of play at 60 per second
};

class GameServices {
public:
    virtual ~GameServices() = default;

    // Sign-in. A session remembered from an earlier launch is resumed when the server still takes its
    // token; otherwise, when `ask`, the player is asked for a name and password (the sign-in popup), else
    // it fails with NoSession.
    virtual void SignIn(bool ask, std::function<void(const SignInResult&)> done) = 0;
    virtual void SignOut() = 0;
    virtual bool IsSignedIn() const = 0;
    virtual const std::string& PlayerId() const = 0;
    virtual const std::string& PlayerName() const = 0;
    // Puts the signed-in player's server token in use for the requests that follow (an account's token
    // comes from its sign-in, never from the guest token path). False when there is none.
    virtual bool InstallToken() = 0;

    virtual void PostScore(const std::string& board, int64_t score, ServicesRun run, std::function<void(bool)> done) = 0;
    // `steps` 0..100 percent; 100 completes the achievement.
    virtual void SetAchievementSteps(const std::string& id, int32_t steps, std::function<void(bool)> done) = 0;
    // The player's achievements (none when the request failed).
    virtual void LoadAchievements(std::function<void(std::optional<std::vector<ServicesAchievement>>)> done) = 0;
    // The best `top` rows of a board and the signed-in player's own standing (none when they have no score there).
    virtual void LoadLeaderboard(const std::string& board, int32_t top,
                                 std::function<void(std::optional<std::vector<ServicesRankRow>>, std::optional<ServicesRank>)> done) = 0;
};
