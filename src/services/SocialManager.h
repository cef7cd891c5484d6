#pragma once
// Game services: sign-in (the account's id becomes the user id on the game server), sign-out back to
// the guest id, the best-score leaderboard and the achievement screens. The platform underneath is a
// GameServices (volley-server's accounts), which start-up installs; without one every player is a
// guest and sign-in fails at once. Holds only static state.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "services/GameServices.h"

class SocialManager {
public:
    // What the game services reach above them; start-up installs them. Each may be empty.
    struct Hooks {
        // Our own leaderboard and achievement screens (signed in only).
        std::function<void()> showLeaderboard;
        std::function<void()> showAchievements;
        // A guest asked for either of them: the connect notice.
        std::function<void()> showConnectNotice;
        // A token request after a switch failed: the offline notice.
        std::function<void()> showOfflineNotice;
        // Whether the game server can be asked at all (default: yes).
        std::function<bool()> serverReachable;
        // After every switch of the user id (sign-in or sign-out, with its login step done): what was
        // worked out for the earlier id is worked out again (boosters' levels, the selected skins).
        std::function<void()> afterSwitch;
    };

    // Start-up: no signed-in player. Hooks and the platform stay as installed.
    static void Initialize();
    static void SetHooks(Hooks hooks);
    // The platform (nullptr: none, every sign-in fails). Not owned.
    static void SetPlatform(GameServices* platform);
    static GameServices* Platform();

    // Signs in; `methodName` names the caller in the log ("Initialize" at start-up resumes a session
    // remembered from the last launch and never asks; "ClickSocialConnect" asks for name and password).
    static void Authenticate(std::string_view methodName, std::function<void()> successCallback = {},
                             std::function<void()> failCallback = {});
    // Back to the guest id, with a fresh token and the login step for it; `callback` runs at the end.
    static void SignOut(std::function<void()> callback = {});
    // Only when signed in; a guest's score goes nowhere. `run` lets the server judge the score.
    static void ReportScore(int64_t score, ServicesRun run = {});
    // The leaderboard / achievement screen needs a signed-in player: a guest gets the connect notice.
    static void ShowLeaderboardUI();
    static void ShowAchievementUI();
    // 100 percent progress for the achievement, when signed in.
    static void UnlockAchievement(const std::string& achievementId);
    static void SetConnectNoticeHandler(std::function<void()> showConnectNotice);

    // The signed-in player's game-services id; empty for a guest.
    static const std::string& ID();
    static bool IsConnected() { return !ID().empty(); }
    // The last sign-in's outcome (the fail callbacks read whether there is anything to tell the player).
    static const SignInResult& LastSignInResult();
    // The leaderboard's id (the deployment setting of "leaderboard_score_leaderboard").
    static std::string LeaderboardId();

private:
    // The user id becomes `id`: the token of the earlier id goes with it.
    static void SwitchUserId(const std::string& id);
    // The token for the current user id: an account's from its sign-in, a guest's from the server.
    static void RequestToken(const std::string& id, std::function<void(bool)> answer);
    // Step 3 of both flows: the token's answer, then the login step of the player data.
    static void AfterToken(bool success, const std::string& oldId, std::function<void()> next);
};
