/*
 * Converts the user record to and from JSON text, repairs values outside the game's limits, and
 * packs the high score as Base64 text. FromJson fills a record through typed readers that throw on
 * a wrong type or range, so its caller gets a complete record or none. Members it does not
 * recognise are kept and written back by ToJson, so loading and saving does not lose them. Parsing
 * accepts values that fit their type but break the game's limits, such as a negative balance;
 * RepairUserData is a separate step that corrects those.
 */
#include "player/UserData.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

#include "base/Format.h"
#include "data/ClientConstants.h"

using ordered_json = nlohmann::ordered_json;

namespace {

constexpr int32_t kFirstBoosterType = 1;
constexpr int32_t kLastBoosterType = 6;

// The members ToJson writes from typed fields. An entry of the same name in Unknown is skipped
// there, so it cannot overwrite the typed value. A new typed member needs a place here, in ToJson
// and in FromJson.
constexpr const char* kKnownMembers[] = {"UserIndex",      "CsCode",           "CoinAmount",
                                         "NextRewardAdsTime", "RewardAdsCount", "LastPacketTime",
                                         "TodayFirstPacketTime", "TimeLimitedFreeSkin", "TodayFreeSkin",
                                         "SkinList",       "BoosterStatus",    "OtherdataBase64"};

// Carries the reason from a reader up to FromJson, which catches it and turns it into the error
// text.
struct ReadError {
    std::string message;
};

// Reads null as 0 and refuses what does not fit Int instead of cutting it down: 3000000000 is an
// error for int32_t but fine for int64_t. Numbers with a fraction, such as 1.5, are refused as
// well.
template <typename Int>
Int ReadInteger(const ordered_json& value, const char* member) {
    if (value.is_null()) return 0;
    // is_number_integer is also true for unsigned values, so this test must come first. A value
    // above the int64_t maximum, read as int64_t, would turn negative and could pass the range
    // check below.
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
            throw ReadError{Format("{0} is out of range", member)};
        }
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        const int64_t v = value.get<int64_t>();
        if (v < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
            v > static_cast<int64_t>(std::numeric_limits<Int>::max())) {
            throw ReadError{Format("{0} is out of range", member)};
        }
        return static_cast<Int>(v);
    }
    throw ReadError{Format("{0} is not an integer", member)};
}

std::string ReadString(const ordered_json& value, const char* member) {
    if (value.is_null()) return {};
    if (!value.is_string()) throw ReadError{Format("{0} is not a string", member)};
    return value.get<std::string>();
}

// Null stays nullopt, which keeps "no time" distinct from the time 0. A missing Seconds or Nanos
// keeps the struct's default, and other keys are ignored.
std::optional<RecordTimestamp> ReadTimestamp(const ordered_json& value, const char* member) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) throw ReadError{Format("{0} is not a timestamp object", member)};
    RecordTimestamp stamp;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "Seconds") stamp.Seconds = ReadInteger<int64_t>(it.value(), member);
        else if (it.key() == "Nanos") stamp.Nanos = ReadInteger<int32_t>(it.value(), member);
    }
    // Nanos counts forward from Seconds, also for times before 1970, so it is never negative and
    // stays below one full second.
    if (stamp.Nanos < 0 || stamp.Nanos > 999'999'999) throw ReadError{Format("{0} has Nanos out of range", member)};
    return stamp;
}

ordered_json WriteTimestamp(const std::optional<RecordTimestamp>& stamp) {
    if (!stamp) return nullptr;
    ordered_json out = ordered_json::object();
    out["Seconds"] = stamp->Seconds;
    out["Nanos"] = stamp->Nanos;
    return out;
}

bool IsKnownMember(const std::string& name) {
    for (const char* known : kKnownMembers)
        if (name == known) return true;
    return false;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

RecordTimestamp RecordTimestamp::From(CalendarTime time) {
    // Floor rounds towards the past, which keeps Nanos non-negative: 1.5 s before the epoch
    // becomes Seconds -2 and Nanos 500,000,000, and ToTime adds them back to -1.5 s. Plain
    // truncation would give -1 and -500,000,000, which ReadTimestamp refuses.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    RecordTimestamp stamp;
    stamp.Seconds = seconds.time_since_epoch().count();
    stamp.Nanos = static_cast<int32_t>((time - seconds).count());
    return stamp;
}

CalendarTime RecordTimestamp::ToTime() const {
    return CalendarTime{std::chrono::seconds{Seconds}} + std::chrono::nanoseconds{Nanos};
}

std::string UserData::ToJson() const {
    ordered_json out = ordered_json::object();
    out["UserIndex"] = UserIndex;
    out["CsCode"] = CsCode;
    out["CoinAmount"] = CoinAmount;
    out["NextRewardAdsTime"] = WriteTimestamp(NextRewardAdsTime);
    out["RewardAdsCount"] = RewardAdsCount;
    out["LastPacketTime"] = WriteTimestamp(LastPacketTime);
    out["TodayFirstPacketTime"] = WriteTimestamp(TodayFirstPacketTime);
    out["TimeLimitedFreeSkin"] = TimeLimitedFreeSkin;
    out["TodayFreeSkin"] = TodayFreeSkin;
    out["SkinList"] = SkinList;
    ordered_json boosters = ordered_json::object();
    // JSON keys are text, so type 3 at level 5 is written as "3": 5. FromJson turns the key back
    // into a number.
    for (const auto& [type, level] : BoosterStatus) boosters[std::to_string(type)] = level;
    out["BoosterStatus"] = std::move(boosters);
    out["OtherdataBase64"] = OtherdataBase64;
    if (Unknown.is_object()) {
        for (auto it = Unknown.begin(); it != Unknown.end(); ++it) {
            if (!IsKnownMember(it.key())) out[it.key()] = it.value();
        }
    }
    // Invalid UTF-8 in a kept string is replaced rather than failing the save.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<UserData> UserData::FromJson(std::string_view text, std::string* error) {
    auto failWith = [error](std::string message) -> std::optional<UserData> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    // The last argument turns parse exceptions off; malformed text then gives a discarded value,
    // tested next.
    ordered_json root = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) return failWith("not JSON");
    if (!root.is_object()) return failWith("not a JSON object");

    UserData record;
    try {
        // Members may come in any order. One that is absent leaves the field as a new UserData has
        // it, and a name that matches no branch ends up in Unknown.
        for (auto it = root.begin(); it != root.end(); ++it) {
            const std::string& name = it.key();
            const ordered_json& value = it.value();
            if (name == "UserIndex") record.UserIndex = ReadInteger<int32_t>(value, "UserIndex");
            else if (name == "CsCode") record.CsCode = ReadString(value, "CsCode");
            else if (name == "CoinAmount") record.CoinAmount = ReadInteger<int64_t>(value, "CoinAmount");
            else if (name == "NextRewardAdsTime") record.NextRewardAdsTime = ReadTimestamp(value, "NextRewardAdsTime");
            else if (name == "RewardAdsCount") record.RewardAdsCount = ReadInteger<int32_t>(value, "RewardAdsCount");
            else if (name == "LastPacketTime") record.LastPacketTime = ReadTimestamp(value, "LastPacketTime");
            else if (name == "TodayFirstPacketTime") {
                record.TodayFirstPacketTime = ReadTimestamp(value, "TodayFirstPacketTime");
            } else if (name == "TimeLimitedFreeSkin") {
                record.TimeLimitedFreeSkin = ReadInteger<int32_t>(value, "TimeLimitedFreeSkin");
            } else if (name == "TodayFreeSkin") record.TodayFreeSkin = ReadInteger<int32_t>(value, "TodayFreeSkin");
            else if (name == "SkinList") {
                if (value.is_null()) continue;
                if (!value.is_array()) throw ReadError{"SkinList is not an array"};
                for (const ordered_json& id : value) record.SkinList.push_back(ReadInteger<int32_t>(id, "SkinList"));
            } else if (name == "BoosterStatus") {
                if (value.is_null()) continue;
                if (!value.is_object()) throw ReadError{"BoosterStatus is not an object"};
                for (auto entry = value.begin(); entry != value.end(); ++entry) {
                    const std::string& key = entry.key();
                    int32_t type = 0;
                    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), type);
                    // from_chars stops at the first character that is not part of the number, so
                    // "3x" yields 3 with end before the x. Comparing end with the end of the key
                    // refuses such text; ec catches keys without digits and numbers too large for
                    // int32_t.
                    if (ec != std::errc{} || end != key.data() + key.size() || key.empty()) {
                        throw ReadError{Format("BoosterStatus key \"{0}\" is not a number", key)};
                    }
                    record.BoosterStatus[type] = ReadInteger<int32_t>(entry.value(), "BoosterStatus");
                }
            } else if (name == "OtherdataBase64") record.OtherdataBase64 = ReadString(value, "OtherdataBase64");
            else record.Unknown[name] = value;
        }
    } catch (const ReadError& e) {
        // The partly filled record is dropped here, so one bad member rejects the whole text.
        return failWith(e.message);
    }
    return record;
}

bool UserData::HasSkin(int32_t id) const {
    return std::find(SkinList.begin(), SkinList.end(), id) != SkinList.end();
}

// Changes the record in place and returns one message per correction, so an empty result means
// nothing was altered. A second run on the repaired record finds nothing to do.
RecordRepairs RepairUserData(UserData& record) {
    RecordRepairs repairs;
    std::set<int32_t> seen;
    std::vector<int32_t> skins;
    skins.reserve(record.SkinList.size() + 2);
    for (int32_t id : record.SkinList) {
        // insert reports false for an id already seen, so the first occurrence keeps its place: 5,
        // 7, 5 becomes 5, 7. The same set then shows which default skins are absent.
        if (seen.insert(id).second) skins.push_back(id);
        else repairs.push_back(Format("skin {0} listed twice", id));
    }
    for (int32_t id : {ClientConstants::DefaultPlaneUniqueID, ClientConstants::DefaultBulletUniqueID}) {
        if (seen.insert(id).second) {
            skins.push_back(id);
            repairs.push_back(Format("default skin {0} added", id));
        }
    }
    record.SkinList = std::move(skins);

    // A balance or ad count out of range (a hand-edited store, an old server) is brought into it.
    if (record.CoinAmount < 0) {
        repairs.push_back(Format("negative coin balance {0} set to 0", record.CoinAmount));
        record.CoinAmount = 0;
    } else if (record.CoinAmount > ClientConstants::MaxCoinAmount) {
        repairs.push_back(
            Format("coin balance {0} lowered to {1}", record.CoinAmount, ClientConstants::MaxCoinAmount));
        record.CoinAmount = ClientConstants::MaxCoinAmount;
    }
    if (record.RewardAdsCount < 0) {
        repairs.push_back(Format("negative ad count {0} set to 0", record.RewardAdsCount));
        record.RewardAdsCount = 0;
    }

    // erase returns the next entry, so the iterator is advanced by hand only where an entry stays.
    // The messages are built before the erase because level refers into the entry being removed.
    for (auto it = record.BoosterStatus.begin(); it != record.BoosterStatus.end();) {
        const int32_t type = it->first;
        int32_t& level = it->second;
        if (type < kFirstBoosterType || type > kLastBoosterType) {
            repairs.push_back(Format("booster type {0} dropped", type));
            it = record.BoosterStatus.erase(it);
        } else if (level < 1) {
            repairs.push_back(Format("booster {0} at level {1} dropped", type, level));
            it = record.BoosterStatus.erase(it);
        } else {
            if (level > ClientConstants::BoosterMaxLevel) {
                repairs.push_back(
                    Format("booster {0} level {1} lowered to {2}", type, level, ClientConstants::BoosterMaxLevel));
                // level is a reference into the map, so this changes the record itself.
                level = ClientConstants::BoosterMaxLevel;
            }
            ++it;
        }
    }
    return repairs;
}

// Every early return leaves HighScore at its default: empty text, bad Base64, bytes that are not a
// JSON object, or no such member. A HighScore that is not an integer is ignored too, so the caller
// sees no error.
OtherUserData::OtherUserData(std::string_view encoded) {
    if (encoded.empty()) return;
    const std::optional<std::string> bytes = DecodeBase64(encoded);
    if (!bytes) return;
    const nlohmann::json object = nlohmann::json::parse(*bytes, nullptr, false);
    if (!object.is_object()) return;
    const auto it = object.find("HighScore");
    if (it == object.end()) return;
    if (it->is_number_integer()) HighScore = it->get<int64_t>();
}

std::string OtherUserData::GetEncodedOtherUserData() const {
    nlohmann::json object = nlohmann::json::object();
    object["HighScore"] = HighScore;
    return EncodeBase64(object.dump());
}

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts matter where char is signed: a byte such as 0xFF would otherwise
        // extend its sign over the other bits. "Man" is 0x4D616E, split into 19, 22, 5 and 46,
        // which gives "TWFu".
        const uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += kBase64Alphabet[n & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte left fills two characters, the second padded with zero bits: "M" gives 19 and
        // 16, so "TQ==".
        const uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        // Two bytes left fill three characters: "Ma" gives 19, 22 and 4, so "TWE=".
        const uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    // Padding is required, so unpadded text whose length is not a multiple of four is refused.
    // Empty text passes and decodes to an empty string, not to a failure.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the last group. An '=' anywhere else
            // goes to Base64Value, gets -1 and fails the decode.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
            } else {
                if (padding > 0) return std::nullopt;  // data after padding
                v[k] = Base64Value(c);
                if (v[k] < 0) return std::nullopt;
            }
        }
        // Padded places count as 0 here, and each one then withholds an output byte. "TQ==" gives
        // 19, 16, 0, 0, so n is 0x4D0000, and with padding 2 only "M" is written.
        const uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xff);
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xff);
        if (padding < 1) out += static_cast<char>(n & 0xff);
    }
    return out;
}
