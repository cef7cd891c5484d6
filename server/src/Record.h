#pragma once
// The user record as the server keeps it, and the JSON form it exchanges with the game:
// {"UserIndex":1,"CsCode":"…","CoinAmount":0,"NextRewardAdsTime":null,"RewardAdsCount":0,
//  "LastPacketTime":{"Seconds":…,"Nanos":…},"TodayFirstPacketTime":…,"TimeLimitedFreeSkin":0,
//  "TodayFreeSkin":0,"SkinList":[1001,10001],"BoosterStatus":{"2":3},"OtherdataBase64":""}
// The game writes the progress fields; the server alone writes the index, the code and the daily
// offers, and ignores them in uploads.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SkinCatalog.h"
#include "data/ClientConstants.h"
#include "player/UserData.h"

namespace volleyserver {

// The record's own timestamp form, as the game stores it.
using Timestamp = RecordTimestamp;

// What the game writes.
struct Progress {
    int64_t CoinAmount = 0;
    std::optional<Timestamp> NextRewardAdsTime;
    int32_t RewardAdsCount = 0;
    std::optional<Timestamp> LastPacketTime;
    std::vector<int32_t> SkinList;
    std::map<int32_t, int32_t> BoosterStatus;
    std::string OtherdataBase64;
    bool operator==(const Progress&) const = default;
};

// What the server writes.
struct ServerFields {
    int32_t UserIndex = 0;
    std::string CsCode;
    std::optional<Timestamp> TodayFirstPacketTime;
    int32_t TimeLimitedFreeSkin = 0;
    int32_t TodayFreeSkin = 0;
    std::string OfferDay;  // the UTC day the three daily fields belong to; not sent
};

constexpr int32_t MinBoosterType = 1;
constexpr int32_t MaxBoosterType = 6;
constexpr int32_t MaxBoosterLevel = ClientConstants::BoosterMaxLevel;
constexpr size_t MaxOtherDataChars = 4096;
constexpr size_t MaxSkins = 1000;
// The largest balance an upload may carry (the game stops adding coins there too).
constexpr int64_t MaxCoinAmount = ClientConstants::MaxCoinAmount;

// The progress part of an uploaded record, validated: coins from 0 to MaxCoinAmount, ad count not negative, every skin
// known, booster types 1 to 6 with levels 1 to 20, timestamps well formed. nullopt with `error`
// (a message for the player's log) when the body is not such a record.
std::optional<Progress> ReadProgress(std::string_view json, const SkinCatalog& catalog, std::string& error);

// The stored progress as JSON (the storage column) and back.
std::string WriteProgress(const Progress& progress);
std::optional<Progress> ParseStoredProgress(std::string_view json);

// The whole record in the game's JSON form.
std::string WriteRecord(const ServerFields& server, const Progress& progress);

// Takes an upload into the stored progress. Coins, ad count and the two timestamps are the game's
// latest word; skins and booster levels only grow (a late or stale upload cannot take back a skin
// bought through a notice); the high score in the other-data block never drops.
void MergeUpload(Progress& stored, const Progress& upload);

// The "HighScore" of an other-data block, or 0 when it does not decode.
int64_t DecodeHighScore(std::string_view base64);

}  // namespace volleyserver
