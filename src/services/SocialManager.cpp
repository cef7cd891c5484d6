#include "services/SocialManager.h"

#include <utility>

#include "base/Log.h"

namespace {
std::string g_id;  // always empty: no game-services account here
std::function<void()> g_connectNotice;
}  // namespace

void SocialManager::Initialize() {
    g_id.clear();
    Log::Notice("[SocialManager] Initialize: no game services, playing as a guest");
}

void SocialManager::Authenticate(std::string_view methodName, std::function<void()> successCallback,
                                 std::function<void()> failCallback) {
    (void)successCallback;
    Log::Notice("[SocialManager] LOGIN FAILED from {0} : ERROR no game services on this device", methodName);
    if (failCallback) failCallback();
}

void SocialManager::SignOut(std::function<void()> callback) {
    g_id.clear();
    Log::Notice("[SocialManager] SignOut: playing as a guest");
    if (callback) callback();
}

void SocialManager::ReportScore(int64_t score) {
    Log::Notice("[SocialManager] ReportScore {0}: not signed in, not posted", score);
}

void SocialManager::ShowLeaderboardUI() {
    Log::Notice("[SocialManager] ShowLeaderboardUI: not signed in");
    if (g_connectNotice) g_connectNotice();
}

void SocialManager::ShowAchievementUI() {
    Log::Notice("[SocialManager] ShowAchievementUI: not signed in");
    if (g_connectNotice) g_connectNotice();
}

void SocialManager::UnlockAchievement(std::string_view achievementId) {
    Log::Notice("[SocialManager] UnlockAchievement {0}: not signed in", achievementId);
}

void SocialManager::SetConnectNoticeHandler(std::function<void()> showConnectNotice) {
    g_connectNotice = std::move(showConnectNotice);
}

const std::string& SocialManager::ID() { return g_id; }
