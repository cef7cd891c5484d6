/*
 * Passes the player-data calls straight to their NetworkAPI counterparts, moving the callback
 * along where there is one; the reachability flag is not consulted here, so a caller that wants to
 * honour it has to ask first.
 */
#include "net/NetworkServerSync.h"

#include "net/NetworkAPI.h"

void NetworkServerSync::GetUserData(const std::string& beforeID, const std::string& id, int32_t market,
                                    const std::string& uuid, RecordCallback done) {
    NetworkAPI::GetUserData(beforeID, id, market, uuid, std::move(done));
}

void NetworkServerSync::UpdateUserData(const std::string& id, const UserData& record, ResultCallback done) {
    NetworkAPI::UpdateUserData(id, record, std::move(done));
}

void NetworkServerSync::AddSkin(const std::string& id, int32_t userIndex, int32_t skinId, ResultCallback done) {
    NetworkAPI::AddSkin(id, userIndex, skinId, std::move(done));
}

void NetworkServerSync::SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t boosterType, int32_t level,
                                        ResultCallback done) {
    NetworkAPI::SetBoosterLevel(id, userIndex, boosterType, level, std::move(done));
}

// No callback is taken, so the caller gets no word of whether the notice arrived.
void NetworkServerSync::AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds) {
    NetworkAPI::AdsFinished(id, adsType, isRewardAds);
}
