/*
 * Converts player progress between JSON and memory and folds an upload into the stored copy.
 * Uploads enter through ReadProgress and stored copies through ParseStoredProgress; both end in
 * FromJson, where the presence of a catalog selects the stricter checks. Writing goes through
 * ProgressJson for the storage form and the full record alike, so both share one field format.
 * MergeUpload applies no limits of its own and counts on an upload that has already been
 * validated.
 */
#include "Record.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "player/UserData.h"

namespace volleyserver {

using Json = nlohmann::ordered_json;

namespace {

// Accepts whole numbers within low and high, both included; 5.0 is a floating-point value in JSON
// and is refused. `out` may already hold an out-of-range number when this returns false, so
// callers must use it only after true.
bool ReadInt(const Json& value, int64_t low, int64_t high, int64_t& out) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // An unsigned value above INT64_MAX would turn negative in the conversion below and could
        // then pass a range that allows negatives.
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return false;
        out = value.get<int64_t>();
        return out >= low && out <= high;
    }
    return false;
}

// Null clears the timestamp, while an object sets it with missing or null parts taken as 0, so
// {"Seconds":5} gives 5 seconds and 0 nanos. `out` is left untouched on failure.
bool ReadTimestamp(const Json& value, std::optional<Timestamp>& out) {
    if (value.is_null()) {
        out.reset();
        return true;
    }
    if (!value.is_object()) return false;
    Timestamp stamp;
    int64_t seconds = 0, nanos = 0;
    if (const auto it = value.find("Seconds"); it != value.end() && !it->is_null()) {
        if (!ReadInt(*it, -62135596800, 253402300799, seconds)) return false;  // years 1 to 9999
    }
    if (const auto it = value.find("Nanos"); it != value.end() && !it->is_null()) {
        if (!ReadInt(*it, 0, 999'999'999, nanos)) return false;
    }
    stamp.Seconds = seconds;
    stamp.Nanos = static_cast<int32_t>(nanos);
    out = stamp;
    return true;
}

Json WriteTimestamp(const std::optional<Timestamp>& stamp) {
    if (!stamp) return nullptr;
    Json value = Json::object();
    value["Seconds"] = stamp->Seconds;
    value["Nanos"] = stamp->Nanos;
    return value;
}

Json ProgressJson(const Progress& progress) {
    Json boosters = Json::object();
    // Keys are turned into text because the library writes a map with integer keys as an array of
    // pairs, not as the object FromJson expects.
    for (const auto& [type, level] : progress.BoosterStatus) boosters[std::to_string(type)] = level;
    Json value = Json::object();
    value["CoinAmount"] = progress.CoinAmount;
    value["NextRewardAdsTime"] = WriteTimestamp(progress.NextRewardAdsTime);
    value["RewardAdsCount"] = progress.RewardAdsCount;
    value["LastPacketTime"] = WriteTimestamp(progress.LastPacketTime);
    value["SkinList"] = progress.SkinList;
    value["BoosterStatus"] = boosters;
    value["OtherdataBase64"] = progress.OtherdataBase64;
    return value;
}

// `catalog` is given for uploads (checked strictly) and absent for the server's own stored copies.
std::optional<Progress> FromJson(const Json& document, const SkinCatalog* catalog, std::string& error) {
    if (!document.is_object()) {
        error = "the record is not a JSON object";
        return std::nullopt;
    }
    // Fields that are missing or null keep the defaults of Progress and raise no error. The first
    // bad field ends the reading, so a partly filled Progress is never returned.
    Progress progress;
    int64_t number = 0;
    if (const auto it = document.find("CoinAmount"); it != document.end() && !it->is_null()) {
        if (!ReadInt(*it, 0, INT64_MAX, number)) {
            error = "CoinAmount must be a whole number of at least 0";
            return std::nullopt;
        }
        if (number > MaxCoinAmount) {
            // An upload above the ceiling is refused; a stored balance from before the ceiling is lowered to it.
            if (catalog) {
                error = "CoinAmount must be at most " + std::to_string(MaxCoinAmount);
                return std::nullopt;
            }
            number = MaxCoinAmount;
        }
        progress.CoinAmount = number;
    }
    if (const auto it = document.find("RewardAdsCount"); it != document.end() && !it->is_null()) {
        if (!ReadInt(*it, 0, INT32_MAX, number)) {
            error = "RewardAdsCount must be a whole number of at least 0";
            return std::nullopt;
        }
        progress.RewardAdsCount = static_cast<int32_t>(number);
    }
    for (const auto& [name, field] : {std::pair{"NextRewardAdsTime", &progress.NextRewardAdsTime},
                                      std::pair{"LastPacketTime", &progress.LastPacketTime}}) {
        // No null check is needed here, unlike for the other fields, because ReadTimestamp itself
        // takes null as "no time".
        if (const auto it = document.find(name); it != document.end() && !ReadTimestamp(*it, *field)) {
            error = std::string(name) + " must be null or {\"Seconds\":…,\"Nanos\":…}";
            return std::nullopt;
        }
    }
    if (const auto it = document.find("SkinList"); it != document.end() && !it->is_null()) {
        // The limit counts entries before duplicates are removed.
        if (!it->is_array() || it->size() > MaxSkins) {
            error = "SkinList must be an array of skin ids";
            return std::nullopt;
        }
        for (const Json& item : *it) {
            // The range check runs before the cast, so the catalog is asked about the true id and
            // not a truncated one. Without a catalog, any id that fits 32 bits is kept.
            if (!ReadInt(item, INT32_MIN, INT32_MAX, number) || (catalog && !catalog->IsKnown(static_cast<int32_t>(number)))) {
                error = "SkinList holds an unknown skin id " + item.dump();
                return std::nullopt;
            }
            const auto id = static_cast<int32_t>(number);
            // Repeats collapse to their first position: [1001, 10001, 1001] is stored as 1001,
            // 10001.
            if (std::find(progress.SkinList.begin(), progress.SkinList.end(), id) == progress.SkinList.end())
                progress.SkinList.push_back(id);
        }
    }
    if (const auto it = document.find("BoosterStatus"); it != document.end() && !it->is_null()) {
        if (!it->is_object()) {
            error = "BoosterStatus must be an object of booster type to level";
            return std::nullopt;
        }
        for (const auto& [key, level] : it->items()) {
            int type = 0;
            try {
                size_t used = 0;
                type = std::stoi(key, &used);
                // stoi stops at the first non-digit, so "3x" yields 3 with one of two characters
                // used. Such keys, and those that make stoi throw, become 0, which lies below
                // MinBoosterType and is refused below.
                if (used != key.size()) type = 0;
            } catch (...) {
                type = 0;
            }
            // Comparing the number's text with the key refuses other spellings such as "03" or
            // "+3", so two different keys cannot set the same booster type.
            if (type < MinBoosterType || type > MaxBoosterType || std::to_string(type) != key) {
                error = "BoosterStatus holds an unknown booster type " + key;
                return std::nullopt;
            }
            if (!ReadInt(level, 1, MaxBoosterLevel, number)) {
                error = "BoosterStatus level of type " + key + " must be 1 to 20";
                return std::nullopt;
            }
            progress.BoosterStatus[type] = static_cast<int32_t>(number);
        }
    }
    if (const auto it = document.find("OtherdataBase64"); it != document.end() && !it->is_null()) {
        // The limit applies to the encoded text; whether it decodes is not checked here.
        if (!it->is_string() || it->get_ref<const std::string&>().size() > MaxOtherDataChars) {
            error = "OtherdataBase64 must be a short text";
            return std::nullopt;
        }
        progress.OtherdataBase64 = it->get<std::string>();
    }
    return progress;
}

}  // namespace

std::optional<Progress> ReadProgress(std::string_view json, const SkinCatalog& catalog, std::string& error) {
    const Json document = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a parse failure shows up as a discarded value. It is caught here to
    // give the player's log a clearer message than FromJson would.
    if (document.is_discarded()) {
        error = "the body is not JSON";
        return std::nullopt;
    }
    return FromJson(document, &catalog, error);
}

std::string WriteProgress(const Progress& progress) { return ProgressJson(progress).dump(); }

// The error text is dropped, so callers learn only that reading failed. A broken document needs no
// check of its own, since a discarded value is not an object and FromJson refuses it.
std::optional<Progress> ParseStoredProgress(std::string_view json) {
    const Json document = Json::parse(json, nullptr, false);
    std::string error;
    return FromJson(document, nullptr, error);
}

std::string WriteRecord(const ServerFields& server, const Progress& progress) {
    // The const lookups below need every key to exist, so a progress field removed or renamed in
    // ProgressJson must be changed here too. The ordered JSON type keeps the order of assignment
    // in the output.
    const Json body = ProgressJson(progress);
    Json record = Json::object();
    record["UserIndex"] = server.UserIndex;
    record["CsCode"] = server.CsCode;
    record["CoinAmount"] = body["CoinAmount"];
    record["NextRewardAdsTime"] = body["NextRewardAdsTime"];
    record["RewardAdsCount"] = body["RewardAdsCount"];
    record["LastPacketTime"] = body["LastPacketTime"];
    record["TodayFirstPacketTime"] = WriteTimestamp(server.TodayFirstPacketTime);
    record["TimeLimitedFreeSkin"] = server.TimeLimitedFreeSkin;
    record["TodayFreeSkin"] = server.TodayFreeSkin;
    record["SkinList"] = body["SkinList"];
    record["BoosterStatus"] = body["BoosterStatus"];
    record["OtherdataBase64"] = body["OtherdataBase64"];
    // Invalid UTF-8 is replaced in the output; the default handler would throw instead.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

int64_t DecodeHighScore(std::string_view base64) {
    // Read as the game reads it, so both agree on which of two records holds the better score.
    return OtherUserData(base64).HighScore;
}

void MergeUpload(Progress& stored, const Progress& upload) {
    // These four are copied as they stand, defaults included: an upload without CoinAmount sets
    // the balance to 0, and one without a timestamp clears the stored one.
    stored.CoinAmount = upload.CoinAmount;
    stored.RewardAdsCount = upload.RewardAdsCount;
    stored.NextRewardAdsTime = upload.NextRewardAdsTime;
    stored.LastPacketTime = upload.LastPacketTime;
    // Stored skins keep their order and new ones are appended.
    for (int32_t id : upload.SkinList)
        if (std::find(stored.SkinList.begin(), stored.SkinList.end(), id) == stored.SkinList.end())
            stored.SkinList.push_back(id);
    for (const auto& [type, level] : upload.BoosterStatus) {
        // A type not stored yet starts at 0, so the uploaded level wins. Stored {2:3} with
        // uploaded {2:1, 4:2} gives {2:3, 4:2}.
        int32_t& kept = stored.BoosterStatus[type];
        kept = std::max(kept, level);
    }
    // The block is replaced or kept as a whole. An equal score takes the upload, so other changes
    // in the block still arrive; with 500 stored and 300 uploaded, the stored block stays. An
    // upload that does not decode counts as 0 and cannot displace a positive score.
    if (DecodeHighScore(upload.OtherdataBase64) >= DecodeHighScore(stored.OtherdataBase64))
        stored.OtherdataBase64 = upload.OtherdataBase64;
}

}  // namespace volleyserver
