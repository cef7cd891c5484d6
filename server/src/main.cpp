// volley-server: the reference game server. See server/README.md.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "Certificates.h"
#include "GameServer.h"
#include "PgConnection.h"
#include "PostgresUserStore.h"
#include "ServerOptions.h"
#include "SqliteUserStore.h"
#include "base/InstalledData.h"
#include "sv_install_dirs.h"
#include "sv_version.h"

using namespace volleyserver;

namespace {

// The default certificate pair is made on first start, so the game's default settings, which
// trust this file, work without any setup.
void EnsureCertificate(const ServerOptions& options) {
    if (std::filesystem::exists(options.certificateFile) && std::filesystem::exists(options.keyFile)) return;
    if (!options.generateCertificate)
        throw std::runtime_error("the certificate " + options.certificateFile.string() + " or its key " +
                                 options.keyFile.string() + " does not exist");
    CertificateRequest request;  // localhost and 127.0.0.1
    WriteCertificateFiles(MakeCertificate(request), options.certificateFile, options.keyFile);
    std::cerr << "volley-server: made a self-signed certificate for localhost and 127.0.0.1: "
              << options.certificateFile.string() << '\n';
}

std::unique_ptr<UserStore> OpenStore(const ServerOptions& options) {
    if (options.databaseUrl.empty()) return std::make_unique<SqliteUserStore>(options.databaseFile);
    return std::make_unique<PostgresUserStore>(options.databaseUrl, options.databaseConnections);
}

// `--migrate-to URL`: the SQLite store is read whole and written in one transaction, so a copy
// that fails leaves the target empty and can simply be run again. Stop the server first.
int MigrateTo(const ServerOptions& options) {
    if (!std::filesystem::exists(options.databaseFile))
        throw std::runtime_error("there is no SQLite store at " + options.databaseFile.string());
    SqliteUserStore from(options.databaseFile);
    const StoreSnapshot snapshot = from.Snapshot();
    PostgresUserStore to(options.migrateTo, 1);
    to.Import(snapshot);
    std::printf("copied %zu players, %zu ad views, %zu accounts, %zu scores and %zu achievement progresses from %s into %s\n",
                snapshot.users.size(), snapshot.adViews.size(), snapshot.accounts.size(), snapshot.scores.size(),
                snapshot.achievements.size(), options.databaseFile.c_str(), RedactedUrl(options.migrateTo).c_str());
    return 0;
}

int Run(const ServerOptions& options) {
    // SIGTERM and SIGINT are taken by one thread with sigwait, so shutting down is ordinary code:
    // stop accepting, let the handlers in progress finish, then close the store. They are blocked
    // from the first moment, so a signal during start-up waits for the server instead of killing
    // it halfway through writing its files.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::filesystem::create_directories(options.dataDir);
    EnsureCertificate(options);
    TokenIssuer tokens(LoadOrCreateSecret(options.tokenSecretFile), options.tokenValidDays);

    std::string problem;
    SkinCatalog catalog = SkinCatalog::Load(options.resourcesDir, problem);
    if (!catalog.HasTables())
        std::cerr << "volley-server: no plane and bullet tables (" << problem
                  << "); any plane or bullet id in range is accepted and no daily offers are made\n";

    ServerClock clock = options.clockStart ? ServerClock(*options.clockStart) : ServerClock();
    GameServer server(options, OpenStore(options), std::move(catalog), std::move(tokens), clock);
    if (!server.IsValid()) throw std::runtime_error("cannot load the certificate " + options.certificateFile.string());

    std::atomic<bool> listening{true};
    std::thread waiter([&] {
        int received = 0;
        sigwait(&signals, &received);
        // A stop asked for before the server is accepting would be lost: repeat it until serving ends.
        while (listening.load()) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    const int port = server.Bind();
    bool served = false;
    if (port > 0) {
        std::printf("listening on https://%s:%d\n", options.bindAddress.c_str(), port);
        std::fflush(stdout);
        served = server.Listen();
    } else {
        std::cerr << "volley-server: cannot listen on " << options.bindAddress << ':' << options.port << '\n';
    }
    listening = false;
    pthread_kill(waiter.native_handle(), SIGTERM);  // wakes the waiter if the server ended on its own
    waiter.join();
    return port > 0 && served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = ParseServerOptions(argc, argv);
    if (parsed.showHelp) {
        std::fputs(ServerUsage(), stdout);
        return 0;
    }
    if (parsed.showVersion) {
        std::puts("volley-server " SV_VERSION_TEXT);
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "volley-server: " << parsed.error << '\n' << ServerUsage();
        return 2;
    }
    ServerOptions options = parsed.options;
    if (options.resourcesDir.empty()) {
        // The plane and bullet tables of the data set installed beside the program (or, run from the
        // build folder, the source tree's). Without them the server still serves, less strictly.
        const DataSetLocation found =
            FindDataSet({RunningProgram(argv[0]), SV_DATA_FROM_TOOLS, SV_BUILD_TREE, SV_SOURCE_DATA});
        options.resourcesDir = found.found;
        if (found.found.empty()) {
            std::cerr << "volley-server: " << found.MissingMessage() << '\n';
            // Named, so the tables' absence is reported against a real place, not the current folder.
            if (!found.tried.empty()) options.resourcesDir = found.tried.front();
        }
    }
    try {
        if (!options.migrateTo.empty()) return MigrateTo(options);
        const int status = Run(options);
        std::cerr << "volley-server: stopped\n";
        return status;
    } catch (const std::exception& error) {
        std::cerr << "volley-server: " << error.what() << '\n';
        return 1;
    }
}
