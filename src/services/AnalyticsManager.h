#pragma once
// Analytics: what the player does, as named events. Event names are plain texts, some with a number in
// them; they carry no parameters. Each event is one JSON line appended to analytics.jsonl in the data folder,
//   {"t":"2026-12-23T08:00:00Z","event":"PlayStart_Adventure"}
// written and flushed at once, so a designer can read a session while it runs or after it ends.
//
// Events are sent only once start-up found the sink ready (the file opens for appending); before that, or
// when it cannot open, they are dropped (and the game plays on the same).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Every event name. The ones with "{0}" / "{0:D3}" take a number (D3: at least three digits, 7 -> "007");
// use the AnalyticsManager helpers below, which also apply each event's limits.
namespace AnalyticsEventType {
inline constexpr std::string_view App_Restart = "App_Restart";
inline constexpr std::string_view PlayStart_Adventure = "PlayStart_Adventure";
inline constexpr std::string_view PlayCount = "PlayCount_{0:D3}";
inline constexpr std::string_view StageClear_Adventure = "StageClear_Adventure_{0:D3}";
inline constexpr std::string_view GameOver_Adventure = "GameOver_Adventure_{0:D3}";
inline constexpr std::string_view Retry_Adventure = "Retry_Adventure_{0:D3}";
inline constexpr std::string_view Select_Title = "Select_Title";
inline constexpr std::string_view Select_Share = "Select_Share";
inline constexpr std::string_view Select_Leaderboard_Result = "Select_Leaderboard_Result";
inline constexpr std::string_view Select_Leaderboard_Settings = "Select_Leaderboard_Settings";
inline constexpr std::string_view Select_Back = "Select_Back";
inline constexpr std::string_view Select_Customize = "Select_Customize";
inline constexpr std::string_view Equip_Plane = "Equip_Plane_{0}";
inline constexpr std::string_view Equip_Bullet = "Equip_Bullet_{0}";
inline constexpr std::string_view Equip_Music = "Equip_Music_{0}";
inline constexpr std::string_view Unlock_Plane = "Unlock_Plane_{0}";
inline constexpr std::string_view Unlock_Bullet = "Unlock_Bullet_{0}";
inline constexpr std::string_view Upgrade_Booster = "Level_Booster_{0}_{1:D3}";
inline constexpr std::string_view Ad_FreeCoin_100 = "Ad_FreeCoin_100";
inline constexpr std::string_view Ad_OfflineReward_x2 = "Ad_OfflineReward_x2";
inline constexpr std::string_view Claim_OfflineReward_x1 = "Claim_OfflineReward_x1";
inline constexpr std::string_view Play_Pause = "Play_Pause";
inline constexpr std::string_view Play_Continue_Cancel = "Play_Continue_Cancel";
inline constexpr std::string_view Play_Continue_Revive = "Play_Continue_Revive";
}  // namespace AnalyticsEventType

class AnalyticsManager {
public:
    // The day's counts beyond these send nothing.
    static constexpr int32_t MaxPlayCountEvents = 50;
    static constexpr int32_t MaxGameOverEvents = 20;
    static constexpr int32_t MaxRetryEvents = 20;
    // Building stage 2 .. 101 reports the stage before it as cleared.
    static constexpr int32_t FirstStageClearBuilt = 2;
    static constexpr int32_t LastStageClearBuilt = 101;

    // Start-up (after the data folder is known): opens the sink, DataPaths::File("analytics.jsonl") unless
    // `file` names another; sending is enabled only when it opened. Logs which way it went. A second call
    // reopens.
    static void InitializeFromAwake(const std::filesystem::path& file = {});
    // Stops sending and closes the file.
    static void Shutdown();
    static bool IsReady();
    static const std::filesystem::path& File();

    // Sends the event named `id` (a plain name: a constant above without a number, or a formatted one).
    // Dropped silently when not ready.
    static void SendEvent(std::string_view id);

    // The numbered events, by their rules.
    // A run started and today's run count (already increased) is `todayPlayCount`: "PlayCount_007" up to 50.
    static void SendPlayCount(int32_t todayPlayCount);
    // Stage `builtStage` was built: "StageClear_Adventure_{builtStage - 1}" for stages 2 to 101.
    static void SendStageClear(int32_t builtStage);
    // The result screen opened; today's game-over count (already increased): up to 20.
    static void SendGameOver(int32_t todayGameOverCount);
    // The retry button; today's retry count (already increased): up to 20.
    static void SendRetry(int32_t todayRetryCount);
    static void SendEquipPlane(int32_t planeId);
    static void SendEquipBullet(int32_t bulletId);
    static void SendEquipMusic(int32_t musicId);
    static void SendUnlockPlane(int32_t planeId);
    static void SendUnlockBullet(int32_t bulletId);
    // A booster upgrade succeeded: the booster row's UniqueID and the new level ("Level_Booster_3_005").
    static void SendUpgradeBooster(int32_t boosterUniqueId, int32_t newLevel);
};
