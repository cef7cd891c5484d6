#pragma once
// The player data's view of the game server, over NetworkAPI: what DataManager and
// UserDataManager call to fetch, upload and notify. Reachability is the device's (desktop: the
// network counts as reachable unless the game was started with `--offline`).
#include "player/ServerSync.h"

class NetworkServerSync final : public ServerSync {
public:
    explicit NetworkServerSync(bool networkReachable = true) : networkReachable_(networkReachable) {}

    void SetNetworkReachable(bool reachable) { networkReachable_ = reachable; }
    bool IsNetworkReachable() const override { return networkReachable_; }

    void GetUserData(const std::string& beforeID, const std::string& id, int32_t market, const std::string& uuid,
                     RecordCallback done) override;
    void UpdateUserData(const std::string& id, const UserData& record, ResultCallback done) override;
    void AddSkin(const std::string& id, int32_t userIndex, int32_t skinId, ResultCallback done = {}) override;
    void SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t boosterType, int32_t level,
                         ResultCallback done = {}) override;
    void AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds) override;

private:
    bool networkReachable_;
};
