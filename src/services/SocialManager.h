#pragma once
// Game services (sign-in, the best-score leaderboard, achievements). This machine has no game-services
// account, so the player is always a guest: sign-in reports failure, the leaderboard and achievement
// screens are not there, scores and unlocks go nowhere. Every call writes one log line.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class SocialManager {
public:
    // Start-up: no signed-in player.
    static void Initialize();
    // Signs in: with no game services, `failCallback` runs at once. `methodName` names the caller in the log
    // ("Initialize", "ClickSocialConnect").
    static void Authenticate(std::string_view methodName, std::function<void()> successCallback = {},
                             std::function<void()> failCallback = {});
    // Back to the guest: `callback` runs at once.
    static void SignOut(std::function<void()> callback = {});
    // Only when signed in; a guest's score goes nowhere.
    static void ReportScore(int64_t score);
    // The leaderboard / achievement screen needs a signed-in player: a guest gets the connect notice, through
    // the handler the screens set (none: only the log line).
    static void ShowLeaderboardUI();
    static void ShowAchievementUI();
    static void UnlockAchievement(std::string_view achievementId);
    static void SetConnectNoticeHandler(std::function<void()> showConnectNotice);

    // The signed-in player's game-services id; empty for a guest.
    static const std::string& ID();
    static bool IsConnected() { return !ID().empty(); }
};
