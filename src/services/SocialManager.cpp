/*
 * Moves the player between an account id and the device's guest id, and sends scores and
 * achievements only while an account is signed in. Authenticate and SignOut run the same steps:
 * change the user id, get a token for it, do the player data's login step, then refresh what
 * belonged to the earlier id and run the callback. A failed sign-in goes through SignOut, so it
 * ends as a guest. The state at the top is shared by both flows, and a counter there lets a newer
 * flow silence an older one, whose callback then never runs.
 */
#include "services/SocialManager.h"

#include <memory>
#include <utility>

#include "base/Log.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkAPI.h"
#include "player/DataManager.h"
#include "registry/GameInstance.h"
#include "services/AchievementManager.h"

namespace {
std::string g_id;
// Kept as a raw pointer and used by later calls, so the object must outlive them or be replaced
// through SetPlatform first.
GameServices* g_platform = nullptr;
SocialManager::Hooks g_hooks;
SignInResult g_lastSignIn;
// Each flow's answers belong to the flow that asked; a newer switch makes older answers stale.
uint64_t g_switch = 0;

bool ServerReachable() { return !g_hooks.serverReachable || g_hooks.serverReachable(); }

void AfterSwitchRefresh() {
    if (g_hooks.afterSwitch) g_hooks.afterSwitch();
    // The list belongs to the account signed in now (none for a guest).
    AchievementManager::Reset();
    AchievementManager::UpdateCurrentAchievementStatus(false);
}
}  // namespace

void SocialManager::Initialize() {
    g_id.clear();
    g_lastSignIn = SignInResult{};
    AchievementManager::Reset();
    Log::Notice("[SocialManager] Initialize");
}

// Replaces the whole set: a notice handler installed earlier through SetConnectNoticeHandler is
// lost unless the new set carries one.
void SocialManager::SetHooks(Hooks hooks) { g_hooks = std::move(hooks); }
void SocialManager::SetPlatform(GameServices* platform) { g_platform = platform; }
GameServices* SocialManager::Platform() { return g_platform; }
const std::string& SocialManager::ID() { return g_id; }
const SignInResult& SocialManager::LastSignInResult() { return g_lastSignIn; }

std::string SocialManager::LeaderboardId() {
    return DeploymentSettings::Current().GameServicesId("leaderboard_score_leaderboard");
}

void SocialManager::SetConnectNoticeHandler(std::function<void()> showConnectNotice) {
    g_hooks.showConnectNotice = std::move(showConnectNotice);
}

void SocialManager::SwitchUserId(const std::string& id) {
    // An unchanged id keeps its token, as when a guest's failed sign-in comes back to the same
    // guest id.
    if (id != GameInstance::UserID()) {
        // A token is the earlier id's: nothing may go out under the new id with it, even if the new
        // id's token request fails.
        NetworkAPI::SetJWTToken({});
        NetworkAPI::Client().SetTokenRenewalPath({});
        GameInstance::ClearTokenIssued();
    }
    GameInstance::SetUserID(id);
}

// May call `answer` before returning (server unreachable, or an account's token), so callers take
// their flow number and switch the user id first.
void SocialManager::RequestToken(const std::string& id, std::function<void(bool)> answer) {
    if (!ServerReachable()) {
        answer(false);
        return;
    }
    if (g_platform && g_platform->IsSignedIn() && g_platform->PlayerId() == id) {
        // An account's token comes from its sign-in, which just answered.
        answer(g_platform->InstallToken());
        return;
    }
    NetworkAPI::UpdateJWTToken(id, std::move(answer));
}

// A failed token does not stop the flow: `next` is still passed on, and only the network flag, the
// token mark and the offline notice differ. Callbacks therefore can't take their being called as
// proof that a token was issued.
void SocialManager::AfterToken(bool success, const std::string& oldId, std::function<void()> next) {
    DataManager* data = DataManager::Instance();
    if (data) data->bIsNetwork = success;
    if (success) {
        GameInstance::SetTokenIssued();
        if (data) data->RememberServerReached();
    } else {
        GameInstance::ClearTokenIssued();
        if (g_hooks.showOfflineNotice) g_hooks.showOfflineNotice();
    }
    if (!data) {
        if (next) next();
        return;
    }
    data->InitializeAfterAuthenticate(oldId, std::move(next));
}

void SocialManager::Authenticate(std::string_view methodName, std::function<void()> successCallback,
                                 std::function<void()> failCallback) {
    // Copied because the platform may answer after the caller's characters behind the view are
    // gone.
    const std::string method(methodName);
    // At start-up a remembered session is resumed; the player is asked only when they asked to sign in.
    const bool ask = method != "Initialize";
    if (!g_platform) {
        // No server to sign in to: said when the player asked, not at every start-up.
        g_lastSignIn = SignInResult{};
        g_lastSignIn.error = "no game services on this device";
        g_lastSignIn.reason = ask ? AccountError::Offline : AccountError::NoSession;
        SignOut(std::move(failCallback));
        Log::Notice("LOGIN FAILED from {0} : ERROR {1}", method, g_lastSignIn.error);
        return;
    }
    g_platform->SignIn(ask, [method, successCallback = std::move(successCallback),
                             failCallback = std::move(failCallback)](const SignInResult& result) mutable {
        g_lastSignIn = result;
        if (!result.success) {
            // Drops an account that was signed in before this attempt too. failCallback waits for
            // the guest's token answer and login step.
            SignOut(std::move(failCallback));
            Log::Notice("LOGIN FAILED from {0} : ERROR {1}", method, result.error);
            return;
        }
        // From here IsConnected is true, although the token and the login step are still to come.
        g_id = result.playerId;
        Log::Notice("LOGIN SUCCESS from {0} : ID {1}", method, g_id);
        // Read before SwitchUserId overwrites it; the login step needs the earlier id.
        const std::string oldId = GameInstance::UserID();
        const uint64_t flow = ++g_switch;
        SwitchUserId(g_id);
        // A first id is no switch: "" to "A1" gives false, "G7" to "A1" true, and "A1" to "A1"
        // false.
        const bool switched = !oldId.empty() && oldId != g_id;
        RequestToken(g_id, [oldId, flow, switched, successCallback = std::move(successCallback)](bool ok) mutable {
            if (flow != g_switch) return;
            AfterToken(ok, oldId, [flow, switched, successCallback = std::move(successCallback)] {
                // Checked again because another switch can start while the login step runs. If
                // flow 1 is waiting here and a sign-out makes the counter 2, flow 1 stops and
                // leaves the guest mark and the callbacks alone.
                if (flow != g_switch) return;
                if (DataManager* data = DataManager::Instance()) data->ClearGuestLogin();
                if (switched) AfterSwitchRefresh();
                if (successCallback) successCallback();
            });
        });
    });
}

void SocialManager::SignOut(std::function<void()> callback) {
    if (g_platform) g_platform->SignOut();
    DataManager* data = DataManager::Instance();
    if (data) data->SetGuestLogin();
    // Must be read before g_id is cleared on the next line.
    const bool wasConnected = !g_id.empty();
    g_id.clear();
    const std::string oldId = GameInstance::UserID();
    // Without player data the guest id is empty, and the flow goes on with that.
    const std::string guestId = data ? data->GetDeviceUniqueIdentifier() : std::string();
    const uint64_t flow = ++g_switch;
    SwitchUserId(guestId);
    // Leaving an account always counts as a switch. A guest "G7" whose sign-in failed returns to
    // "G7" without a refresh.
    const bool switched = wasConnected || (!oldId.empty() && oldId != guestId);
    Log::Notice("[SocialManager] SignOut: playing as the guest {0}", guestId);
    RequestToken(guestId, [oldId, flow, switched, callback = std::move(callback)](bool ok) mutable {
        if (flow != g_switch) return;
        AfterToken(ok, oldId, [flow, switched, callback = std::move(callback)] {
            if (flow != g_switch) return;
            if (switched) AfterSwitchRefresh();
            if (callback) callback();
        });
    });
}

void SocialManager::ReportScore(int64_t score, ServicesRun run) {
    // Both are tested because SetPlatform leaves g_id alone, so a connected id doesn't prove that
    // a platform is installed.
    if (!IsConnected() || !g_platform) {
        Log::Notice("[SocialManager] ReportScore {0}: not signed in, not posted", score);
        return;
    }
    const std::string board = LeaderboardId();
    if (board.empty()) {
        Log::Warning("[SocialManager] ReportScore {0}: no leaderboard id is set", score);
        return;
    }
    g_platform->PostScore(board, score, run, [](bool success) { Log::Notice(success ? "ReportScore Success" : "ReportScore Failed"); });
}

void SocialManager::ShowLeaderboardUI() {
    if (IsConnected() && g_hooks.showLeaderboard) {
        g_hooks.showLeaderboard();
        return;
    }
    Log::Notice("[SocialManager] ShowLeaderboardUI: not signed in");
    if (g_hooks.showConnectNotice) g_hooks.showConnectNotice();
}

void SocialManager::ShowAchievementUI() {
    if (IsConnected() && g_hooks.showAchievements) {
        g_hooks.showAchievements();
        return;
    }
    Log::Notice("[SocialManager] ShowAchievementUI: not signed in");
    if (g_hooks.showConnectNotice) g_hooks.showConnectNotice();
}

void SocialManager::UnlockAchievement(const std::string& achievementId) {
    if (!IsConnected() || !g_platform) {
        Log::Notice("[SocialManager] UnlockAchievement {0}: not signed in", achievementId);
        return;
    }
    Log::Notice("[SocialManager] UnlockAchievement {0}", achievementId);
    // The id is captured by value, since the answer may arrive after the caller's string is gone.
    g_platform->SetAchievementSteps(achievementId, 100, [achievementId](bool success) {
        if (!success) Log::Warning("[SocialManager] UnlockAchievement {0} failed", achievementId);
    });
}
