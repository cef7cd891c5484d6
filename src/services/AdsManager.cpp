/*
 * Shows rewarded ads through a primary network, or through a fall-back when the primary has
 * nothing ready, and passes the reward to the caller. ShowRewardAds pauses time and stores the
 * reward action in shared state. A network's report only raises an atomic flag; the hand-over
 * component takes that flag in its Update and runs the stored action. Start-up must come first,
 * because it creates the networks, the primary's event handlers and the hand-over object.
 * Shutdown, also reached when that object is destroyed, returns everything to the state before
 * start-up.
 */
#include "services/AdsManager.h"

#include <atomic>
#include <utility>

#include "base/Log.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkAPI.h"
#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/ServerSync.h"
#include "registry/GameInstance.h"
#include "services/HouseAdNetwork.h"

using platform::AdShowResult;

namespace {

// Kept in one struct so that Shutdown can reset it by assigning a fresh one. The reward flag lives
// outside and is reset separately.
struct AdsState {
    bool initialized = false;
    AdsManager::Hooks hooks;
    std::unique_ptr<platform::RewardedAdNetwork> primary;
    std::unique_ptr<platform::RewardedAdNetwork> fallback;
    // The ids, read from the deployment settings at start-up.
    std::string primaryApplicationId;
    std::string rewardedUnitId;
    std::string fallbackGameId;
    std::string rewardPlacemntId;
    // The reward action of the ad being shown; written on the main thread only.
    std::function<void()> finishedCallback;
    // Weak, because the scene owns the object. It also tells the current hand-over object from an
    // earlier one in OnDestroy.
    platform::WeakRef<platform::GameObject> handOver;
};

AdsState& State() {
    static AdsState state;
    return state;
}

// Set by a network's report (which may come from another thread on other platforms), taken by the hand-over.
std::atomic<bool> isRewardAdsFinished{false};

// Does nothing without a current engine, so callers need not check for one.
void SetTimeScale(float scale) {
    if (platform::Engine::TryCurrent()) platform::Time::SetTimeScale(scale);
}

void NotifyServer(int32_t adsType) {
    // The reward never waits for, or depends on, this notice.
    if (!GameInstance::IsTokenIssued()) return;
    AdsState& state = State();
    // The hook takes the place of the direct call, so one watched ad gives one notice.
    if (state.hooks.adsFinished) state.hooks.adsFinished(adsType);
    else NetworkAPI::AdsFinished(GameInstance::UserID(), adsType, true);
}

// The per-frame hand-over: the reward runs on the main thread, once, in the frame after the report.
class AdsRewardHandOver final : public platform::Component {
public:
    std::string TypeName() const override { return "AdsRewardHandOver"; }
    void Update() override {
        // Reads and clears in one step, so a report from another thread cannot slip in between and
        // be lost, and one report runs one reward.
        if (!isRewardAdsFinished.exchange(false)) return;
        // Comes before the callback so that a time scale set by the reward action itself is kept.
        SetTimeScale(1);
        // Moved out and cleared before the call: a reward action that calls ShowRewardAds stores a
        // new action, which clearing afterwards would wipe out.
        auto callback = std::move(State().finishedCallback);
        State().finishedCallback = {};
        if (callback) callback();
    }
    void OnDestroy() override {
        // An object that is no longer the recorded one must not take down a later start-up when it
        // is destroyed.
        if (State().handOver.Get() == &gameObject()) AdsManager::Shutdown();
    }
};

}  // namespace

// Either argument may be null; start-up then fills that place with a HouseAdNetwork.
void AdsManager::UseNetworks(std::unique_ptr<platform::RewardedAdNetwork> primary,
                             std::unique_ptr<platform::RewardedAdNetwork> fallback) {
    AdsState& state = State();
    if (state.initialized) {
        Log::Warning("[AdsManager] UseNetworks after start-up is ignored");
        return;
    }
    state.primary = std::move(primary);
    state.fallback = std::move(fallback);
}

void AdsManager::InitializeFromAwake(Hooks hooks) {
    AdsState& state = State();
    state.hooks = std::move(hooks);
    if (state.initialized) return;

    const DeploymentSettings& settings = DeploymentSettings::Current();
    state.primaryApplicationId = settings.adPrimaryApplicationId;
    state.rewardedUnitId = settings.adPrimaryRewardedUnitId;
    state.fallbackGameId = settings.adFallbackGameId;
    state.rewardPlacemntId = settings.adFallbackPlacementId;
    // The primary loads one video per show on request; the fall-back prepares its placement by itself.
    if (!state.primary)
        state.primary = std::make_unique<HouseAdNetwork>("primary", ParseHouseAdAvailability(settings.adsPrimary),
                                                         settings.adBreakSeconds, false);
    if (!state.fallback)
        state.fallback = std::make_unique<HouseAdNetwork>("fallback", ParseHouseAdAvailability(settings.adsFallback),
                                                          settings.adBreakSeconds, true);
    // Raised before the networks are started, so from here on UseNetworks can no longer swap them.
    state.initialized = true;

    state.fallback->Initialize(state.fallbackGameId);
    state.primary->Initialize(state.primaryApplicationId);
    RequestRewardedVideo();

    platform::GameObject& object = platform::Scene::CreateObject("AdsManager");
    // The object has to survive scene changes: its destruction would run Shutdown and end ads for
    // the rest of the session.
    platform::Scene::DontDestroyOnLoad(object);
    object.AddComponent<AdsRewardHandOver>();
    state.handOver = object.Weak();
    Log::Notice("[AdsManager] InitializeFromAwake: primary {0} \"{1}\", fallback {2} \"{3}\"", settings.adsPrimary,
                state.rewardedUnitId, settings.adsFallback, state.rewardPlacemntId);
}

// The hooks keep a reference to `server`, so it must outlive them, until Shutdown or another
// InitializeFromAwake replaces them.
void AdsManager::InitializeFromAwake(ServerSync& server) {
    Hooks hooks;
    hooks.isNetworkReachable = [&server] { return server.IsNetworkReachable(); };
    hooks.adsFinished = [&server](int32_t adsType) { server.AdsFinished(GameInstance::UserID(), adsType, true); };
    InitializeFromAwake(std::move(hooks));
}

void AdsManager::RequestRewardedVideo() {
    AdsState& state = State();
    if (!state.primary) return;
    platform::RewardedAdEvents events;
    events.loaded = [] { Log::Notice("[AdsManager] HandleRewardBasedVideoLoaded"); };
    events.failedToLoad = [](const std::string& message) {
        Log::Notice("[AdsManager] HandleRewardBasedVideoFailedToLoad : {0}", message);
    };
    events.opening = [] { Log::Notice("[AdsManager] HandleRewardBasedVideoOpened"); };
    events.started = [] { Log::Notice("[AdsManager] HandleRewardBasedVideoStarted"); };
    // Only raises the flag and leaves the reward action to AdsRewardHandOver. An ad closed early
    // gives just the closed event, which restarts time without a reward.
    events.rewarded = [] {
        Log::Notice("[AdsManager] HandleRewardBasedVideoRewarded");
        isRewardAdsFinished = true;
        SetTimeScale(1);
        NotifyServer(PrimaryAdsType);
    };
    events.closed = [] {
        Log::Notice("[AdsManager] HandleRewardBasedVideoClosed");
        SetTimeScale(1);
        // The next video loads as soon as one has been shown.
        ReloadRewardedVideo();
    };
    events.leftApplication = [] { Log::Notice("[AdsManager] HandleRewardBasedVideoLeftApplication"); };
    // Handlers go in before the load, so that the first video's result is reported too.
    state.primary->SetEvents(std::move(events));
    ReloadRewardedVideo();
}

// Separate from RequestRewardedVideo so that the closed handler can load the next video without
// replacing the handlers, one of which is running at that moment.
void AdsManager::ReloadRewardedVideo() {
    AdsState& state = State();
    if (state.primary) state.primary->Load(state.rewardedUnitId);
}

void AdsManager::ShowRewardAds(std::function<void()> callback, std::function<void()> failCallback) {
    AdsState& state = State();
    if (!state.initialized) {
        Log::Warning("[AdsManager] ShowRewardAds before start-up");
        if (failCallback) failCallback();
        return;
    }
    if (IsShowingAd()) {
        // A second tap while a break is on screen: the first ad keeps its reward; nothing stacks on top.
        Log::Warning("[AdsManager] ShowRewardAds while an ad is showing is ignored");
        return;
    }
    // Tested before time is stopped, so this early return has no pause to undo.
    if (state.hooks.isNetworkReachable && !state.hooks.isNetworkReachable()) {
        Log::Notice("[AdsManager] ShowRewardAds: no network");
        if (failCallback) failCallback();
        return;
    }
    // The pause and the stored action must come before Show. Should a network report from inside
    // Show, pausing afterwards would freeze the game with no ad left to release it.
    SetTimeScale(0);
    // Also replaces an action left behind by an earlier ad that ended without a reward.
    state.finishedCallback = std::move(callback);
    // The primary answers through the events attached at start-up, while the fall-back answers
    // through the function passed to its Show.
    if (state.primary->IsReady(state.rewardedUnitId)) {
        state.primary->Show(state.rewardedUnitId);
        return;
    }
    if (state.fallback->IsReady(state.rewardPlacemntId)) {
        state.fallback->Show(state.rewardPlacemntId, [](AdShowResult result) { RewardAdFinished(result); });
        return;
    }
    // Neither network had an ad: the pause and the stored action are undone before failCallback,
    // which may then pause or ask for an ad again.
    SetTimeScale(1);
    state.finishedCallback = {};
    Log::Notice("[AdsManager] Rewarded Ads not ready");
    if (failCallback) failCallback();
}

// Time restarts whatever the result, but only Finished raises the flag. After Skipped or Failed
// the stored action stays unused until the next ShowRewardAds overwrites it.
void AdsManager::RewardAdFinished(AdShowResult result) {
    SetTimeScale(1);
    switch (result) {
        case AdShowResult::Finished:
            Log::Notice("[AdsManager] RewardAdFinished : Finished");
            isRewardAdsFinished = true;
            NotifyServer(FallbackAdsType);
            break;
        case AdShowResult::Skipped:
        case AdShowResult::Failed:
            Log::Notice("[AdsManager] RewardAdFinished : {0}", platform::AdShowResultName(result));
            break;
    }
}

bool AdsManager::IsShowingAd() {
    // Both pointers are null before start-up and after Shutdown, hence the checks.
    const AdsState& state = State();
    return (state.primary && state.primary->IsShowing()) || (state.fallback && state.fallback->IsShowing());
}

bool AdsManager::IsInitialized() { return State().initialized; }

void AdsManager::Shutdown() {
    AdsState& state = State();
    platform::GameObject* object = state.handOver.Get();
    // Dropped before Destroy, so the OnDestroy that follows finds no match and does not enter
    // Shutdown again.
    state.handOver.Reset();
    if (object && !object->isDestroying() && platform::Engine::TryCurrent()) platform::Scene::Destroy(*object);
    // The networks go last: taking a break down reports nothing back.
    auto primary = std::move(state.primary);
    // Held in locals, the networks outlive the reset below and are destroyed on return, when the
    // shared state is already blank.
    auto fallback = std::move(state.fallback);
    state = AdsState{};
    // A report left over from before would otherwise set off the hand-over's first Update after a
    // new start-up.
    isRewardAdsFinished = false;
}
