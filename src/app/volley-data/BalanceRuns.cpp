/*
 * Checks single run lines and reduces a list of runs to quartiles and counts per stage. The limits
 * set while parsing carry the rest: a stage from 1 to kMaxBalanceStage can be used directly as an
 * index in CountStages and bounds the size of its tables.
 */
#include "BalanceRuns.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// A whole number field, at least `least`.
bool ReadWhole(const nlohmann::json& line, const char* key, int64_t least, int64_t& out, std::string& why,
               int64_t most = INT64_MAX) {
    const auto it = line.find(key);
    if (it == line.end()) {
        why = std::string("no \"") + key + "\"";
        return false;
    }
    // 3.0 and "3" are refused too, since neither is stored as a JSON integer.
    if (!it->is_number_integer() || it->get<int64_t>() < least) {
        why = std::string("\"") + key + "\" is " + it->dump() + ", not a whole number of " + std::to_string(least) +
              " or more";
        return false;
    }
    if (it->get<int64_t>() > most) {
        why = std::string("\"") + key + "\" is " + it->dump() + ", beyond " + std::to_string(most);
        return false;
    }
    out = it->get<int64_t>();
    return true;
}

}  // namespace

std::optional<BalanceRun> ParseBalanceRun(std::string_view text, std::string& why) {
    // The `false` turns exceptions off, so broken text comes back as a discarded value.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded()) {
        why = "not JSON";
        return std::nullopt;
    }
    if (!line.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    BalanceRun run;
    if (!ReadWhole(line, "stage", 1, run.stage, why, kMaxBalanceStage) || !ReadWhole(line, "score", 0, run.score, why) ||
        !ReadWhole(line, "coins", 0, run.coins, why) || !ReadWhole(line, "frames", 0, run.frames, why))
        return std::nullopt;
    // A missing list is fine and leaves `clears` empty, but one bad entry rejects the whole run.
    if (const auto clears = line.find("clears"); clears != line.end()) {
        if (!clears->is_array()) {
            why = "\"clears\" is " + clears->dump() + ", not a list of frames";
            return std::nullopt;
        }
        for (const nlohmann::json& frames : *clears) {
            if (!frames.is_number_integer() || frames.get<int64_t>() < 0) {
                why = "\"clears\" holds " + frames.dump() + ", not a whole number of frames";
                return std::nullopt;
            }
            run.clears.push_back(frames.get<int64_t>());
        }
    }
    // Optional, but a session that is present must be valid: null rejects the line.
    if (line.contains("session")) {
        int64_t session = 0;
        if (!ReadWhole(line, "session", 0, session, why)) return std::nullopt;
        run.session = session;
    }
    return run;
}

// Takes a copy because it sorts. `values` must not be empty, or `size() - 1` would wrap around.
Quartiles QuartilesOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto at = [&values](double p) {
        // Interpolates between neighbours: for 1, 2, 4, 8 the first quartile has h = 0.75, giving
        // 1 + 0.75 * 1 = 1.75, and the median has h = 1.5, giving 3.
        const double h = static_cast<double>(values.size() - 1) * p;
        const auto low = static_cast<size_t>(std::floor(h));
        // Keeps a single value from reading past the end.
        const size_t high = std::min(low + 1, values.size() - 1);
        return values[low] + (h - static_cast<double>(low)) * (values[high] - values[low]);
    };
    return {values.front(), at(0.25), at(0.5), at(0.75), values.back()};
}

StageCounts CountStages(const std::vector<BalanceRun>& runs) {
    int64_t highest = 0;
    for (const BalanceRun& run : runs) highest = std::max(highest, run.stage);
    StageCounts counts;
    // One extra slot lets the stage number be the index; slot 0 stays 0.
    counts.ended.assign(static_cast<size_t>(highest) + 1, 0);
    counts.reached.assign(static_cast<size_t>(highest) + 1, 0);
    for (const BalanceRun& run : runs) ++counts.ended[static_cast<size_t>(run.stage)];
    int64_t atOrLater = 0;
    // Going downwards, the running sum holds the runs that ended here or later: ended counts of 1,
    // 2, 1 give reached counts of 4, 3, 1.
    for (int64_t s = highest; s >= 1; --s) {
        atOrLater += counts.ended[static_cast<size_t>(s)];
        counts.reached[static_cast<size_t>(s)] = atOrLater;
    }
    return counts;
}
