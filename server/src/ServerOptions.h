#pragma once
// volley-server's settings: built-in defaults, then the config file (`--config FILE`, JSON), then
// the command line. Relative paths in the config file are taken from the data folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ServerClock.h"
#include "data/ClientConstants.h"

namespace volleyserver {

struct ServerOptions {
    std::filesystem::path dataDir;          // default: skyvolley-server/ in the user's data folder
    std::string bindAddress = "127.0.0.1";  // "0.0.0.0" serves other machines too
    int port = 8443;                        // 0 = any free port (printed when ready)
    std::filesystem::path certificateFile;  // PEM; default server-cert.pem in the data folder
    std::filesystem::path keyFile;          // PEM; default server-key.pem in the data folder
    bool generateCertificate = true;        // make a self-signed pair when the default files are absent
    std::filesystem::path tokenSecretFile;  // default token-secret in the data folder
    std::filesystem::path databaseFile;     // default volley-server.db in the data folder
    std::string databaseUrl;                // a PostgreSQL URI: use that database instead of the file
    std::filesystem::path resourcesDir;     // the game's tables (planes and bullets); empty: the program's own
    size_t maxBodyBytes = 64 * 1024;        // larger request bodies are refused with 413
    int tokenValidDays = 30;
    bool accessLog = false;                 // one line per request on standard output
    int threads = 512;                      // connection threads at most; each open connection holds one
    std::optional<ServerTime> clockStart;   // `--clock`: the calendar's start
    std::string migrateTo;                  // `--migrate-to URL`: copy the SQLite store there and exit
    std::vector<std::string> products = {ClientConstants::ProductCode};
    // Connection limits (server/README.md, "Limits"): an address with this many connections that have sent
    // a request gets 503 on the next; a connection is closed after this long without the next byte of a
    // request (headers or body) and after this long idle between requests; a connection that sends nothing
    // at all is not taken from the kernel for deferAcceptSeconds.
    int maxConnectionsPerAddress = 32;
    int readTimeoutSeconds = 5;
    int keepAliveSeconds = 2;
    int deferAcceptSeconds = 5;
    // PostgreSQL connections per node at most. Not `threads`: most connection threads are waiting on their
    // players, and PostgreSQL's own connection limit (100 by default) is shared by every node.
    int databaseConnections = 32;
    // The cross-promotions offered (see Promotions.h); default promotions.json in the data folder,
    // absent: nothing is promoted.
    std::filesystem::path promotionsFile;
    // The one leaderboard the server keeps (the game's deployment setting names the same id).
    std::string leaderboardId = "leaderboard_score_leaderboard";
};

struct ParsedOptions {
    ServerOptions options;
    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // not empty: a usage error (exit 2)
};

ParsedOptions ParseServerOptions(int argc, const char* const argv[]);
const char* ServerUsage();

}  // namespace volleyserver
