/*
 * Builds the deployment settings by laying JSON files over the built-in defaults. Load sends each
 * file through ApplyFile to Apply, which writes just the keys the file names, so the order of the
 * calls in Load decides which layer wins. A refused value goes to Problem and the value from the
 * layer below stays. Load only returns its result; Install must be called before Current shows it.
 */
#include "net/DeploymentSettings.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/DataPaths.h"
#include "base/Log.h"
#include "platform/Resources.h"

namespace {

// Holds the one shared instance, made with the built-in defaults on first use. Install assigns
// into this same object, so a reference obtained from Current stays valid but sees the new values.
DeploymentSettings& CurrentSettings() {
    static DeploymentSettings settings;
    return settings;
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME/.config is used instead.
// The result is empty when neither variable helps, and Load then skips the user's layer.
std::filesystem::path UserConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".config";
    return {};
}

// A bad setting keeps the value below it and is said where a player or operator sees it; it is
// not a reason to stop the game.
void Problem(DeploymentSettings& settings, std::string text) {
    Log::Warning("[DeploymentSettings] {0}", text);
    std::cerr << "skyvolley: deployment settings: " << text << '\n';
    // The move comes last because the log and the standard error line still need the text.
    settings.problems.push_back(std::move(text));
}

// Reads one layer when the file exists; `required` makes a missing file a problem.
void ApplyFile(DeploymentSettings& settings, const std::filesystem::path& file, bool required) {
    // With an error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (required) Problem(settings, "the settings file " + file.string() + " does not exist");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Problem(settings, "cannot read the settings file " + file.string());
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    // A file is listed in sources once its text is a JSON object, even if some of its settings
    // were refused.
    if (DeploymentSettings::Apply(settings, text.str(), file.string())) settings.sources.push_back(file);
}

}  // namespace

// The match is exact and case-sensitive, so "Ready" is refused.
bool IsAdAvailabilityValue(std::string_view value) {
    return value == "ready" || value == "unavailable" || value == "failing";
}

// Parses into a local document first, so a text that is not a JSON object changes no setting.
// After that each key stands alone: a bad one is reported and skipped, the others still apply, and
// the result is true.
bool DeploymentSettings::Apply(DeploymentSettings& settings, std::string_view json, const std::string& source) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        // The library's text names the byte where the reading stopped; a number too large for any type
        // ("1e999") is an out-of-range error rather than a parse error.
        Problem(settings, source + " is not valid JSON (" + e.what() + "); its settings are not used");
        return false;
    }
    if (!document.is_object()) {
        Problem(settings, source + " is not a JSON object; its settings are not used");
        return false;
    }
    // Reports a value that is not a string and leaves `out` as it was, so what the caller put in
    // `out` beforehand decides what happens next.
    const auto text = [&](const std::string& key, const nlohmann::json& value, std::string& out) {
        if (!value.is_string()) return Problem(settings, source + ": \"" + key + "\" must be a text");
        out = value.get<std::string>();
    };
    // Maps each plain text key to the member it fills. The pointers lead into the caller's
    // `settings` and serve during this call only. A new text setting needs an entry here, or it is
    // reported as unknown.
    const std::map<std::string, std::string*> texts = {
        {"serverAddress", &settings.serverAddress},
        {"serverCaFile", &settings.serverCaFile},
        {"crossPromotionAddress", &settings.crossPromotionAddress},
        {"adPrimaryApplicationId", &settings.adPrimaryApplicationId},
        {"adPrimaryRewardedUnitId", &settings.adPrimaryRewardedUnitId},
        {"adFallbackGameId", &settings.adFallbackGameId},
        {"adFallbackPlacementId", &settings.adFallbackPlacementId},
        {"storePage", &settings.storePage},
        {"facebookPage", &settings.facebookPage},
        {"termsPage", &settings.termsPage},
        {"privacyPage", &settings.privacyPage},
        {"shareLink", &settings.shareLink},
    };
    for (const auto& [key, value] : document.items()) {
        if (const auto it = texts.find(key); it != texts.end()) {
            // Starts from the present value, so a value that is not text is assigned back
            // unchanged below.
            std::string out = *it->second;
            text(key, value, out);
            // Both servers are spoken to over verified TLS only.
            if ((key == "serverAddress" || key == "crossPromotionAddress") && !out.starts_with("https://")) {
                Problem(settings, source + ": \"" + key + "\" must be an https:// address");
                continue;
            }
            *it->second = out;
        } else if (key == "adsPrimary" || key == "adsFallback") {
            // Starts empty, unlike the text settings above, so a value that is not text also fails
            // the availability check and the old setting stays.
            std::string out;
            text(key, value, out);
            if (!IsAdAvailabilityValue(out)) {
                Problem(settings, source + ": \"" + key + "\" must be \"ready\", \"unavailable\" or \"failing\"");
                continue;
            }
            (key == "adsPrimary" ? settings.adsPrimary : settings.adsFallback) = out;
        } else if (key == "adBreakSeconds") {
            // The type is tested first because get would throw on a text. Both ends are allowed: 0
            // and 600 pass, 600.5 is refused.
            if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > 600) {
                Problem(settings, source + ": \"adBreakSeconds\" must be a number of seconds from 0 to 600");
                continue;
            }
            settings.adBreakSeconds = value.get<double>();
        } else if (key == "maxAnswerBytes") {
            // At least room for any answer the server gives (a few KB); at most what a frame can afford to hold.
            if (!value.is_number_integer() || value.get<int64_t>() < 4096 || value.get<int64_t>() > 64 * 1024 * 1024) {
                Problem(settings, source + ": \"maxAnswerBytes\" must be a whole number of bytes from 4096 to 67108864");
                continue;
            }
            // The range check above has ruled out negative numbers, so the cast to size_t keeps
            // the value. 1e6 is refused although it is whole, since JSON numbers with an exponent
            // are read as floating point.
            settings.maxAnswerBytes = static_cast<size_t>(value.get<int64_t>());
        } else if (key == "gameServicesIds") {
            if (!value.is_object()) {
                Problem(settings, source + ": \"gameServicesIds\" must be an object of key to id");
                continue;
            }
            // Merges id by id: a layer naming one key replaces that id and leaves the rest. Names
            // are not compared with the default keys, so an unfamiliar one is simply added.
            for (const auto& [name, id] : value.items()) {
                if (id.is_string()) settings.gameServicesIds[name] = id.get<std::string>();
                else Problem(settings, source + ": the game-services id \"" + name + "\" must be a text");
            }
        } else if (key.starts_with("_")) {
            // "_comment" and the like: notes for the people who edit the file.
        } else {
            Problem(settings, source + ": unknown setting \"" + key + "\"");
        }
    }
    return true;
}

DeploymentSettings DeploymentSettings::Load(const std::filesystem::path& configFile) {
    DeploymentSettings settings;
    ApplyFile(settings, platform::Resources::Root() / "config" / "deployment.json", false);
    // Must stand between the shipped layer and the user's layers. Taken later, it would already
    // hold the user's address, and ServerAddressChosen would return false for a server the user
    // did choose.
    settings.shippedServerAddress = settings.serverAddress;
    if (const std::filesystem::path home = UserConfigHome(); !home.empty())
        ApplyFile(settings, home / "skyvolley" / "deployment.json", false);
    // Applied last so that it overrides the others, and required because the caller named this
    // file explicitly.
    if (!configFile.empty()) ApplyFile(settings, configFile, true);
    // An absent certificate is logged as a notice and not added to problems.
    if (!settings.CanReachServer())
        Log::Notice("[DeploymentSettings] the server certificate {0} is missing: playing offline",
                    settings.ServerCaPath().string());
    return settings;
}

std::filesystem::path DeploymentSettings::ServerCaPath() const {
    if (serverCaFile.empty()) return {};
    const std::filesystem::path file(serverCaFile);
    // The default "skyvolley-server/server-cert.pem" is relative and so lands under the user's
    // data folder.
    return file.is_absolute() ? file : DataPaths::UserDataHome() / file;
}

// Looks only for the certificate file and contacts no server. With no file named the system store
// is used, so there is nothing to look for.
bool DeploymentSettings::CanReachServer() const {
    if (serverCaFile.empty()) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(ServerCaPath(), ec);
}

const DeploymentSettings& DeploymentSettings::Current() { return CurrentSettings(); }

void DeploymentSettings::Install(DeploymentSettings settings) { CurrentSettings() = std::move(settings); }

// Yields 28 entries: seven single keys, and seven kinds with three grades each. "fever_time" with
// "_ii" becomes "achievement_fever_time_ii".
std::map<std::string, std::string> DeploymentSettings::DefaultGameServicesIds() {
    std::map<std::string, std::string> ids;
    for (const char* key : {"leaderboard_score_leaderboard", "achievement_first_flight", "achievement_passionate_pilot",
                            "achievement_talented_pilot", "achievement_valiant_flight", "achievement_epic_flight",
                            "achievement_legendary_pilot"})
        ids[key] = key;
    for (const char* kind : {"explore_stage", "fever_time", "power_up", "coin_collector", "plane_collector",
                             "bullet_collector", "boost_up"}) {
        for (const char* grade : {"_i", "_ii", "_iii"}) {
            const std::string key = std::string("achievement_") + kind + grade;
            ids[key] = key;
        }
    }
    return ids;
}

std::string DeploymentSettings::GameServicesId(const std::string& key) const {
    const auto it = gameServicesIds.find(key);
    // An unknown key and a key mapped to an empty id look the same to the caller. The lookup uses
    // find, so asking never adds a key.
    return it == gameServicesIds.end() ? std::string() : it->second;
}
