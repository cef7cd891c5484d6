/*
 * Takes the game from start-up, or from a restart of the screens, to the title. Initialize signs
 * in with the platform account, or as a guest asks the server for a token, whose result goes
 * through OnToken. These routes meet in CompleteLoading, which starts a task that waits for the
 * cross-promotion check, fills in the player's data and opens the title. bIsLoading keeps the text
 * blinking meanwhile, and attempt_ lets the sign-in and token callbacks recognise that a newer
 * loading has replaced theirs.
 */
#include "screens/LoadingUIManager.h"

#include "base/Log.h"
#include "gameplay/BoosterManager.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkAPI.h"
#include "platform/Task.h"
#include "player/DataManager.h"
#include "player/UserDataManager.h"
#include "registry/GameInstance.h"
#include "screens/CoinUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/PlayUIManager.h"
#include "screens/ResultUIManager.h"
#include "screens/ScreenUtil.h"
#include "screens/TitleUIManager.h"
#include "screens/UIManager.h"
#include "services/AchievementManager.h"
#include "services/CrossPromotionManager.h"
#include "services/SocialManager.h"

namespace {
std::function<bool()>& Reachable() {
    // Created at the first call, so the answer can be installed before any LoadingUIManager
    // exists.
    static std::function<bool()> reachable;
    return reachable;
}

// Runs as a coroutine and looks at the check once a frame, so the loading text goes on blinking
// while it waits.
platform::Task CompletionTask(LoadingUIManager* self) {
    while (CrossPromotionManager::IsChecking()) co_await platform::NextFrame{};
    if (BoosterManager* boosters = BoosterManager::Instance()) boosters->Initialize();
    DataManager* data = DataManager::Instance();
    // The coin display gets the amount from the user data now, before its own Initialize at the
    // end.
    if (CoinUIManager* coin = CoinUIManager::Instance())
        if (const UserDataManager* user = UserDataManager::Instance()) coin->SetUserCoin(user->GetUserData().CoinAmount);
    if (data) data->CheckCurrentSkinAvailable();
    // Ends the blinking: StartLoadingUIText sets no further timer once this is false.
    self->bIsLoading = false;
    self->HideRoot();
    // The Loading state is left before the title's Initialize runs, so the title does not start on
    // top of it.
    UIManager::Instance()->LeaveState(UIManager::eUIState_Loading);
    Log::Notice("[LoadingUIManager] loading complete");
    TitleUIManager::Instance()->Initialize();
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Initialize();
}
}  // namespace

void LoadingUIManager::SetNetworkReachable(std::function<bool()> reachable) { Reachable() = std::move(reachable); }

bool LoadingUIManager::IsNetworkReachable() {
    // Start-up installs the answer; without it there is no server to reach.
    return Reachable() && Reachable()();
}

void LoadingUIManager::Awake() {
    objLoadingUI = &screens::LoadScreen("Loading", &gameObject(), false);
    objLoadingText = screens::Child(objLoadingUI, "LoadingText");
}

bool LoadingUIManager::IsShown() const { return screens::IsShown(objLoadingUI); }
void LoadingUIManager::HideRoot() { screens::Show(objLoadingUI, false); }

void LoadingUIManager::Initialize() {
    UIManager::Instance()->SetNowState(UIManager::eUIState_Loading);
    TitleUIManager::Instance()->ShowCommonTitle(true);
    if (CoinUIManager* coin = CoinUIManager::Instance()) coin->Hide();
    PlayUIManager::Instance()->HideRoot();
    ResultUIManager::Instance()->HideRoot();
    screens::Show(objLoadingUI, true);
    bIsLoading = true;
    // A restart may find the timer of the previous loading still pending. Without the cancel two
    // chains would toggle the text against each other.
    CancelInvoke("StartLoadingUIText");
    StartLoadingUIText();
    // Each callback below keeps its own copy of this number and does nothing when the member has
    // moved on.
    const uint64_t attempt = ++attempt_;
    Log::Notice("[LoadingUIManager] Initialize");

    platform::WeakRef<LoadingUIManager> self = WeakAs<LoadingUIManager>();
    DataManager* data = DataManager::Instance();
    // Either result of the sign-in ends in CompleteLoading, so a failure does not hold the player
    // on this screen. Without a DataManager the guest route is taken.
    if (data && !data->GetGuestLogin()) {
        // The account of the last launch, when its session is still good; otherwise the guest.
        SocialManager::Authenticate(
            "Initialize",
            [self, attempt] {
                LoadingUIManager* loading = self.Get();
                if (!loading || attempt != loading->attempt_) return;
                AchievementManager::UpdateCurrentAchievementStatus(true);
                loading->CompleteLoading();
            },
            [self, attempt] {
                LoadingUIManager* loading = self.Get();
                if (!loading || attempt != loading->attempt_) return;
                // A player who never signed in (or whose session ran out) is a guest without being told.
                if (!SocialManager::LastSignInResult().Quiet())
                    NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Fail_GooglePlay, 1,
                                                            ConstStringEnum::UI_Notice_Title);
                loading->CompleteLoading();
            });
        return;
    }
    // A guest is known by the device's identifier, which must be set before the token request
    // reads UserID.
    if (data) GameInstance::SetUserID(data->GetDeviceUniqueIdentifier());
    if (!IsNetworkReachable()) {
        // With no reachable server the request is skipped and handled as a failed one, so the same
        // offline rules apply.
        OnToken(false);
        return;
    }
    // The answer may outlive this screen (a restart): it checks that the screen is still there.
    NetworkAPI::UpdateJWTToken(GameInstance::UserID(), [self, attempt](bool success) {
        LoadingUIManager* loading = self.Get();
        if (loading && attempt == loading->attempt_) loading->OnToken(success);
    });
}

void LoadingUIManager::OnToken(bool success) {
    DataManager* data = DataManager::Instance();
    if (data) data->bIsNetwork = success;
    if (success) {
        GameInstance::SetTokenIssued();
        if (data) data->RememberServerReached();
    } else if (DeploymentSettings::Current().ServerAddressChosen() || (data && data->ServerReachedBefore())) {
        // Only a server the player set up, or one this game reached before, is missed: with the shipped
        // address and no server ever, the title's no-network icon is all the player needs.
        NoticeUIManager::Instance()->Initialize(ConstStringEnum::UI_Notice_Offline, 1, ConstStringEnum::UI_Notice_Title);
    }
    // Without a DataManager there is no player data to prepare, so loading finishes at once.
    if (!data) {
        CompleteLoading();
        return;
    }
    platform::WeakRef<LoadingUIManager> self = WeakAs<LoadingUIManager>();
    // Success and failure both come here; the loading completes only when the data reports that it
    // is ready.
    data->InitializeAfterAuthenticate("", [self] {
        if (LoadingUIManager* loading = self.Get()) loading->CompleteLoading();
    });
}

void LoadingUIManager::StartLoadingUIText() {
    // Each call flips the text's visibility, and the timer repeats it every 0.6 seconds while
    // loading lasts.
    screens::Show(objLoadingText, !screens::IsShown(objLoadingText));
    if (bIsLoading) Invoke("StartLoadingUIText", 0.6, [this] { StartLoadingUIText(); });
}

void LoadingUIManager::CompleteLoading() { StartTask(CompletionTask(this)); }
