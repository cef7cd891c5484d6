#pragma once
// Settings that belong to a deployment, not to the code: where the game server is and which
// certificate it is trusted by, the cross-promotion server, ad network and game-services ids,
// outside pages and the share link. Read in layers, each naming only the keys it changes:
//   built-in defaults < resources/config/deployment.json < $XDG_CONFIG_HOME/skyvolley/deployment.json
//   < the file given with `--config FILE`.
// Relative file paths are taken from the user's data folder ($XDG_DATA_HOME or ~/.local/share).
// Nothing secret lives here or in the code.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/ClientConstants.h"

struct DeploymentSettings {
    // The product code in every server path (also the cross-promotion "pid").
    static constexpr const char* ProductCode = ClientConstants::ProductCode;

    std::string serverAddress = "https://localhost:8443";  // https origin of the game server
    // PEM file of the certificates that the game server's certificate must chain to. Empty = the
    // system's trust store. The default is the certificate a local volley-server makes.
    std::string serverCaFile = "skyvolley-server/server-cert.pem";
    std::string crossPromotionAddress = "https://localhost:8443";  // origin of the promotion server
    // The server address the game ships with (the built-in one, or what resources/config names): a
    // player who keeps it has not set up a server of their own.
    std::string shippedServerAddress = "https://localhost:8443";
    bool ServerAddressChosen() const { return serverAddress != shippedServerAddress; }

    // Rewarded ads: the primary network (ad network 1) and the fall-back network (ad network 0).
    std::string adPrimaryApplicationId = "skyvolley-desktop-primary";
    std::string adPrimaryRewardedUnitId = "skyvolley-desktop-primary-rewarded";
    std::string adFallbackGameId = "skyvolley-desktop-fallback";
    std::string adFallbackPlacementId = "rewardedVideo";
    double adBreakSeconds = 5;           // how long the desktop stand-in ad plays, real seconds
    std::string adsPrimary = "ready";    // "ready", "unavailable" or "failing"
    std::string adsFallback = "ready";   // likewise

    // Game-services ids by their keys ("leaderboard_score_leaderboard", "achievement_first_flight", ...).
    // The game services are volley-server's, which knows each leaderboard and achievement by its key, so
    // by default every key is its own id. A key mapped to "" has no id (its achievement is never unlocked).
    std::map<std::string, std::string> gameServicesIds = DefaultGameServicesIds();

    // Outside pages, opened in the browser.
    std::string storePage;
    std::string facebookPage;
    std::string termsPage;
    std::string privacyPage;
    std::string shareLink;  // follows the share text

    // The largest answer body the game keeps from a server; a longer answer fails like a lost connection.
    size_t maxAnswerBytes = 1024 * 1024;

    // Filled by Load: which files were read, and what was wrong in them (also logged).
    std::vector<std::filesystem::path> sources;
    std::vector<std::string> problems;

    // The CA file as a path (relative ones from the user's data folder); empty = system store.
    std::filesystem::path ServerCaPath() const;
    // False when a CA file is named but absent: the game then plays offline.
    bool CanReachServer() const;

    // Reads the layers; `configFile` empty = no `--config`. Never throws: a missing or broken
    // layer is reported in `problems` (log warning and standard error) and the layers below it stay.
    static DeploymentSettings Load(const std::filesystem::path& configFile = {});
    // Applies one JSON text over `settings`; returns false when the text is not a JSON object.
    static bool Apply(DeploymentSettings& settings, std::string_view json, const std::string& source);

    // The settings in use (built-in defaults until Install).
    static const DeploymentSettings& Current();
    static void Install(DeploymentSettings settings);

    // Every key the game uses, each mapped to itself.
    static std::map<std::string, std::string> DefaultGameServicesIds();
    // The game-services id of a key, or empty.
    std::string GameServicesId(const std::string& key) const;
};

// The ad keys' allowed values.
bool IsAdAvailabilityValue(std::string_view value);
