/*
 * Answers each offline request inside the call itself, so a caller must be ready for its callback
 * to run before the request returns. An empty callback is skipped, and AdsFinished has nothing to
 * answer.
 */
#include "player/ServerSync.h"

void OfflineServerSync::GetUserData(const std::string&, const std::string&, int32_t, const std::string&,
                                    RecordCallback done) {
    if (done) done(std::nullopt, 0);
}

void OfflineServerSync::UpdateUserData(const std::string&, const UserData&, ResultCallback done) {
    if (done) done(false, 0);
}

void OfflineServerSync::AddSkin(const std::string&, int32_t, int32_t, ResultCallback done) {
    if (done) done(false, 0);
}

void OfflineServerSync::SetBoosterLevel(const std::string&, int32_t, int32_t, int32_t, ResultCallback done) {
    if (done) done(false, 0);
}

void OfflineServerSync::AdsFinished(const std::string&, int32_t, bool) {}
