#pragma once
// Rewarded ads: the player chooses to watch a video for a reward (free coins, the offline reward twice,
// a revive, progress towards a plane or bullet). Two networks stand behind one call: the primary (ad network 1
// towards the server) and the fall-back (ad network 0). While an ad shows the game is paused (time scale 0).
// The reward reaches the caller exactly once, on the main thread, in the frame after the network reported it
// (a per-frame hand-over on the persistent object "AdsManager"). Every ad watched to the end is told to the
// game server when a token has been issued. All state is static.
//
//   AdsManager::ShowRewardAds([] { revive(); }, [] { showNoAdsNotice(); });
//
// A skipped, failed or closed-early ad runs neither callback: the caller's screen stays as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Ads.h"

class ServerSync;

class AdsManager {
public:
    // What the manager reaches outside itself. Each is optional.
    struct Hooks {
        // The device can reach a network (default: true).
        std::function<bool()> isNetworkReachable;
        // An ad of network `adsType` (1 primary, 0 fall-back) was watched to the end and a token has been
        // issued (default: NetworkAPI::AdsFinished(GameInstance::UserID(), adsType, true)).
        std::function<void(int32_t adsType)> adsFinished;
    };
    static constexpr int32_t PrimaryAdsType = 1;
    static constexpr int32_t FallbackAdsType = 0;

    // Start-up: initialises both networks with their ids (deployment settings), attaches the primary's event
    // handlers, starts loading its first video and starts the reward hand-over. Both networks are house-ad
    // breaks unless UseNetworks gave others first. Needs a current engine. A second call only replaces the hooks.
    static void InitializeFromAwake(Hooks hooks = {});
    // The same, with reachability and the server notice from the player data's server connection.
    static void InitializeFromAwake(ServerSync& server);

    // Shows one rewarded ad. `callback` runs once when the reward is earned (next frame, main thread);
    // `failCallback` runs at once when no ad can be shown (no network, or no network has an ad ready).
    static void ShowRewardAds(std::function<void()> callback, std::function<void()> failCallback = {});

    // The primary network's rewarded video: attach the event handlers, then load.
    static void RequestRewardedVideo();
    static void ReloadRewardedVideo();
    // The fall-back network's result.
    static void RewardAdFinished(platform::AdShowResult result);

    // An ad is on screen (the back key and other screens should leave it alone).
    static bool IsShowingAd();
    static bool IsInitialized();

    // Replaces the networks before InitializeFromAwake (another platform's networks).
    static void UseNetworks(std::unique_ptr<platform::RewardedAdNetwork> primary,
                            std::unique_ptr<platform::RewardedAdNetwork> fallback);
    // Forgets everything (the engine went away; tests). Called by the hand-over object's destruction.
    static void Shutdown();
};
