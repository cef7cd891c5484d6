/*
 * Builds the server's settings from the command line and an optional JSON file. The arguments are
 * first only collected; then the config file is applied over the built-in defaults, and the
 * collected values go over that, so the command line wins wherever `--config` stands in it. File
 * paths are completed last, because they depend on the final data folder. The first problem ends
 * the work with a text in `error`, and the options are then only partly filled in.
 */
#include "ServerOptions.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/DataPaths.h"

namespace volleyserver {

namespace {

// Accepts the text only when the whole of it is one number within the range: "80x", "" and " 80"
// all fail. `out` may already be changed when the range check fails, so use it only after true.
bool ParseInt(std::string_view text, long long low, long long high, long long& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

// Applies the config file; returns an error text or empty.
std::string ApplyConfig(const std::filesystem::path& file, ServerOptions& options, bool& certificateNamed) {
    std::ifstream in(file);
    if (!in) return "cannot read the config file " + file.string();
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON gives a discarded value instead of a throw. That
    // value is not an object either, so the next check covers both cases.
    const nlohmann::json config = nlohmann::json::parse(text.str(), nullptr, false);
    if (!config.is_object()) return "the config file " + file.string() + " is not a JSON object";
    // Takes a non-empty string only; otherwise `out` keeps its earlier value and the caller
    // reports the key.
    const auto path = [&](const nlohmann::json& value, std::filesystem::path& out) {
        if (!value.is_string() || value.get<std::string>().empty()) return false;
        out = value.get<std::string>();
        return true;
    };
    // The range is checked on the wide type before the cast, so a number too large for the target
    // field is refused, not wrapped. A fraction such as 5.0 is not an integer here and fails too.
    const auto integer = [&](const nlohmann::json& value, long long low, long long high, auto& out) {
        if (!value.is_number_integer()) return false;
        const long long v = value.get<long long>();
        if (v < low || v > high) return false;
        out = static_cast<std::remove_reference_t<decltype(out)>>(v);
        return true;
    };
    // Each key must be known and its value valid. Keys handled before a bad one have already
    // changed `options`, so after an error the result must not be used.
    for (const auto& [key, value] : config.items()) {
        bool ok = true;
        if (key == "dataDir") ok = path(value, options.dataDir);
        else if (key == "bindAddress") {
            // The type test comes first because get<std::string>() throws on a value that is not a
            // string.
            ok = value.is_string() && !value.get<std::string>().empty();
            if (ok) options.bindAddress = value.get<std::string>();
        } else if (key == "port") ok = integer(value, 0, 65535, options.port);
        else if (key == "certificateFile") ok = certificateNamed = path(value, options.certificateFile);
        else if (key == "keyFile") ok = path(value, options.keyFile);
        else if (key == "tokenSecretFile") ok = path(value, options.tokenSecretFile);
        else if (key == "databaseFile") ok = path(value, options.databaseFile);
        else if (key == "databaseUrl") {
            ok = value.is_string() && !value.get<std::string>().empty();
            if (ok) options.databaseUrl = value.get<std::string>();
        } else if (key == "resourcesDir") ok = path(value, options.resourcesDir);
        else if (key == "promotionsFile") ok = path(value, options.promotionsFile);
        else if (key == "maxBodyBytes") ok = integer(value, 1024, 64ll * 1024 * 1024, options.maxBodyBytes);
        else if (key == "tokenValidDays") ok = integer(value, 1, 3650, options.tokenValidDays);
        else if (key == "threads") ok = integer(value, 1, 4096, options.threads);
        else if (key == "accessLog") {
            ok = value.is_boolean();
            if (ok) options.accessLog = value.get<bool>();
        }
        else if (key == "maxConnectionsPerAddress") ok = integer(value, 1, 4096, options.maxConnectionsPerAddress);
        else if (key == "readTimeoutSeconds") ok = integer(value, 1, 60, options.readTimeoutSeconds);
        else if (key == "keepAliveSeconds") ok = integer(value, 1, 60, options.keepAliveSeconds);
        else if (key == "deferAcceptSeconds") ok = integer(value, 0, 60, options.deferAcceptSeconds);
        else if (key == "databaseConnections") ok = integer(value, 1, 1024, options.databaseConnections);
        else if (key == "leaderboardId") {
            // It is a path segment: the characters the game never needs to encode.
            ok = value.is_string() && !value.get<std::string>().empty() && value.get<std::string>().size() <= 128;
            // One character outside the allowed set turns `ok` false, and the && keeps it false
            // for the rest of the loop.
            if (ok)
                for (char c : value.get<std::string>())
                    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                                c == '_' || c == '.' || c == '~');
            if (ok) options.leaderboardId = value.get<std::string>();
        }
        else return "unknown key \"" + key + "\" in " + file.string();
        if (!ok) return "bad value for \"" + key + "\" in " + file.string();
    }
    return {};
}

}  // namespace

// The JSON keys listed here are the ones ApplyConfig accepts, so a key added there belongs in this
// text as well.
const char* ServerUsage() {
    return "usage: volley-server [options]\n"
           "  --help            show this text\n"
           "  --config FILE     settings file (JSON): port, bindAddress, dataDir, certificateFile, keyFile,\n"
           "                    tokenSecretFile, databaseFile, databaseUrl, resourcesDir, maxBodyBytes,\n"
           "                    tokenValidDays, threads, accessLog, maxConnectionsPerAddress,\n"
           "                    readTimeoutSeconds, keepAliveSeconds, deferAcceptSeconds,\n"
           "                    databaseConnections, promotionsFile, leaderboardId\n"
           "  --data-dir DIR    where the store, token secret and certificate live\n"
           "                    (default: skyvolley-server/ in $XDG_DATA_HOME or ~/.local/share)\n"
           "  --port N          port to listen on (default 8443; 0 picks a free one)\n"
           "  --clock ISO-TIME  start the server's calendar at this time (tests)\n"
           "  --migrate-to URL  copy the SQLite store (databaseFile) into the empty PostgreSQL database\n"
           "                    at URL, then exit\n"
           "  --version         print the version\n";
}

// Fills in the settings, or sets `error`, `showHelp` or `showVersion`. Callers have to look at
// those three first: in these cases the function returns early and the paths may still be empty or
// relative.
ParsedOptions ParseServerOptions(int argc, const char* const argv[]) {
    ParsedOptions parsed;
    ServerOptions& options = parsed.options;
    std::optional<std::string> configFile, dataDir, port, clock, migrateTo;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the value, whatever it looks like: in `--port --clock` the
        // port becomes "--clock" and fails later as a number. When an option is repeated, the last
        // value counts.
        const auto value = [&](std::optional<std::string>& out) {
            if (i + 1 >= argc) {
                parsed.error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Returns before any config file is opened, so the help can be shown even when that file
        // is broken. An error in an earlier argument still comes first.
        if (arg == "--help" || arg == "-h") {
            parsed.showHelp = true;
            return parsed;
        }
        if (arg == "--version") {
            parsed.showVersion = true;
            return parsed;
        }
        if (arg == "--config") {
            if (!value(configFile)) return parsed;
        } else if (arg == "--data-dir") {
            if (!value(dataDir)) return parsed;
        } else if (arg == "--port") {
            if (!value(port)) return parsed;
        } else if (arg == "--clock") {
            if (!value(clock)) return parsed;
        } else if (arg == "--migrate-to") {
            if (!value(migrateTo)) return parsed;
        } else {
            parsed.error = "unknown option " + std::string(arg);
            return parsed;
        }
    }
    bool certificateNamed = false;
    if (configFile) {
        parsed.error = ApplyConfig(*configFile, options, certificateNamed);
        if (!parsed.error.empty()) return parsed;
    }
    // This has to come before the paths are completed below: they are joined to the final data
    // folder, whether it came from the command line, the config file or the default.
    if (dataDir) options.dataDir = *dataDir;
    // The same folder the game looks in for the server's certificate.
    if (options.dataDir.empty()) options.dataDir = DataPaths::UserDataHome() / "skyvolley-server";
    if (port) {
        long long number = 0;
        if (!ParseInt(*port, 0, 65535, number)) {
            parsed.error = "--port needs a number from 0 to 65535";
            return parsed;
        }
        options.port = static_cast<int>(number);
    }
    if (clock) {
        // ParseUtc gives nullopt for text it cannot read, which is also how `clockStart` says that
        // no clock was asked for; hence the check straight after.
        options.clockStart = ParseUtc(*clock);
        if (!options.clockStart) {
            parsed.error = "--clock needs an ISO 8601 time such as 2026-12-23T08:00:00Z";
            return parsed;
        }
    }
    if (migrateTo) {
        // An empty `migrateTo` is the same as the option not being given, so an empty value is
        // refused here instead of being silently ignored.
        if (migrateTo->empty()) {
            parsed.error = "--migrate-to needs a PostgreSQL URL";
            return parsed;
        }
        options.migrateTo = *migrateTo;
    }
    // Gives an unset path its default name and puts relative ones under the data folder. With the
    // data folder /srv/v, "certs/a.pem" becomes /srv/v/certs/a.pem, while an absolute path is left
    // alone.
    const auto inData = [&](std::filesystem::path& file, const char* name) {
        if (file.empty()) file = name;
        if (file.is_relative()) file = options.dataDir / file;
    };
    // A certificate named in the config must exist; only the default pair is made on demand.
    options.generateCertificate = !certificateNamed;
    inData(options.certificateFile, "server-cert.pem");
    inData(options.keyFile, "server-key.pem");
    inData(options.tokenSecretFile, "token-secret");
    inData(options.databaseFile, "volley-server.db");
    inData(options.promotionsFile, "promotions.json");
    // Left empty, the program finds the data set installed with it.
    if (!options.resourcesDir.empty() && options.resourcesDir.is_relative())
        options.resourcesDir = options.dataDir / options.resourcesDir;
    return parsed;
}

}  // namespace volleyserver
