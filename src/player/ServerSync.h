#pragma once
// What the player data needs of the game server, as one small interface. The network layer
// implements it over its HTTP client; OfflineServerSync is the stand-in when there is none.
// Every callback runs later on the main thread (or at once for OfflineServerSync), exactly once.
// The status is the HTTP status of the answer (200 on success), or 0 when nothing was sent.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "player/UserData.h"

class ServerSync {
public:
    using RecordCallback = std::function<void(std::optional<UserData> record, int32_t status)>;
    using ResultCallback = std::function<void(bool success, int32_t status)>;

    virtual ~ServerSync() = default;

    // The device can reach a network at all (desktop: unless `--offline`).
    virtual bool IsNetworkReachable() const = 0;

    // GET the server copy of `id`'s record. `beforeID` is the id used before this login, empty at
    // start-up (sent as "null"); market is always 1; uuid is the device's unique identifier.
    virtual void GetUserData(const std::string& beforeID, const std::string& id, int32_t market,
                             const std::string& uuid, RecordCallback done) = 0;
    // POST the whole record for `id` (the path carries record.UserIndex).
    virtual void UpdateUserData(const std::string& id, const UserData& record, ResultCallback done) = 0;
    // Notices of one change. `userIndex` is the live record's index at the moment of the call.
    virtual void AddSkin(const std::string& id, int32_t userIndex, int32_t skinId, ResultCallback done = {}) = 0;
    virtual void SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t boosterType, int32_t level,
                                 ResultCallback done = {}) = 0;
    // A rewarded ad was shown by network `adsType` (0 or 1); only logged on failure.
    virtual void AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds) = 0;
};

// No server: nothing is sent; every callback answers at once with failure and status 0.
class OfflineServerSync final : public ServerSync {
public:
    bool IsNetworkReachable() const override { return false; }
    void GetUserData(const std::string& beforeID, const std::string& id, int32_t market, const std::string& uuid,
                     RecordCallback done) override;
    void UpdateUserData(const std::string& id, const UserData& record, ResultCallback done) override;
    void AddSkin(const std::string& id, int32_t userIndex, int32_t skinId, ResultCallback done = {}) override;
    void SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t boosterType, int32_t level,
                         ResultCallback done = {}) override;
    void AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds) override;
};
