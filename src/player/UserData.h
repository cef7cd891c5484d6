#pragma once
// The user record: the part of the player's progress the game server also keeps. The device saves
// it and exchanges it with the server only in its JSON form:
//   {"UserIndex":0,"CsCode":"","CoinAmount":0,"NextRewardAdsTime":null,"RewardAdsCount":0,
//    "LastPacketTime":{"Seconds":1766476800,"Nanos":0},"TodayFirstPacketTime":null,
//    "TimeLimitedFreeSkin":0,"TodayFreeSkin":0,"SkinList":[1001,10001],"BoosterStatus":{"2":3},
//    "OtherdataBase64":""}
// Members are written in that order without white space; reading takes any order, gives a missing
// (or null) member its default, and keeps members it does not know so that they are written back.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/CalendarClock.h"

// A point in time as the record stores it: seconds since 1970-01-01 00:00:00 UTC and nanoseconds.
struct RecordTimestamp {
    int64_t Seconds = 0;
    int32_t Nanos = 0;  // 0 to 999,999,999

    static RecordTimestamp From(CalendarTime time);
    CalendarTime ToTime() const;
    bool operator==(const RecordTimestamp&) const = default;
};

struct UserData {
    int32_t UserIndex = 0;                             // server: the record's number, part of user paths
    std::string CsCode;                                // server: stored and sent back, never shown
    int64_t CoinAmount = 0;                            // coin balance
    std::optional<RecordTimestamp> NextRewardAdsTime;  // earliest next free-coin ad; absent = now
    int32_t RewardAdsCount = 0;                        // watched rewarded ads not yet spent
    std::optional<RecordTimestamp> LastPacketTime;     // last local save (server-corrected clock)
    std::optional<RecordTimestamp> TodayFirstPacketTime;  // server: first contact today
    int32_t TimeLimitedFreeSkin = 0;                   // server: skin free during the gift window
    int32_t TodayFreeSkin = 0;                         // server: skin free today
    std::vector<int32_t> SkinList;                     // owned plane and bullet ids, in order bought
    std::map<int32_t, int32_t> BoosterStatus;          // booster type (1-6) -> level (1-20)
    std::string OtherdataBase64;                       // OtherUserData, encoded
    // Members this version does not know, kept in their order so a newer server loses nothing.
    nlohmann::ordered_json Unknown = nlohmann::ordered_json::object();

    std::string ToJson() const;
    // nullopt when the text is not a JSON object of this shape; `error` then says why.
    static std::optional<UserData> FromJson(std::string_view text, std::string* error = nullptr);

    bool HasSkin(int32_t id) const;
    bool operator==(const UserData& other) const { return ToJson() == other.ToJson(); }
};

// What repairing a record changed, one text per fix (empty = the record was sound).
using RecordRepairs = std::vector<std::string>;

// Makes a record safe to play with: the default plane and bullet owned, each skin once, only the
// six booster types, levels within 1 to 20 (an entry at 0 or below means "not bought" and goes), the
// coin balance within 0 to ClientConstants::MaxCoinAmount and the ad count not negative.
RecordRepairs RepairUserData(UserData& record);

// The small block of further player data carried inside the record as Base64 text.
class OtherUserData {
public:
    OtherUserData() = default;
    // An empty value, text that is not Base64, or text that is not the expected object gives the
    // default (HighScore 0).
    explicit OtherUserData(std::string_view encoded);

    int64_t HighScore = 0;

    // {"HighScore":<n>} as UTF-8, standard Base64 with padding.
    std::string GetEncodedOtherUserData() const;
};

std::string EncodeBase64(std::string_view bytes);
std::optional<std::string> DecodeBase64(std::string_view text);
