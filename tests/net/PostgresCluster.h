#pragma once
// A real PostgreSQL cluster for the tests: its own data folder and socket folder in a temporary
// folder, on a free port of 127.0.0.1, trusting local connections as the role "volley". As root
// the server programs run as the "postgres" user (PostgreSQL refuses to run as root).
//
// initdb is the slow part, so it runs once per build folder into a template that each test
// process copies. A watchdog process stops the cluster and removes its folder when the test
// process ends, however it ends.
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/TempDir.h"

namespace nettest {

// Where initdb and pg_ctl live: `pg_config --bindir` when it names a folder holding them, else the
// newest /usr/lib/postgresql/*/bin. Empty when PostgreSQL's server programs are not installed.
inline std::filesystem::path PostgresBinDir() {
    namespace fs = std::filesystem;
    const auto usable = [](const fs::path& dir) { return fs::exists(dir / "initdb") && fs::exists(dir / "pg_ctl"); };
    if (FILE* pipe = popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        std::string dir = read ? line : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
        if (!dir.empty() && usable(dir)) return dir;
    }
    fs::path best;
    int bestVersion = -1;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        const int version = std::atoi(name.c_str());  // "15"; 0 for anything else
        if (usable(entry.path() / "bin") && version > bestVersion) {
            best = entry.path() / "bin";
            bestVersion = version;
        }
    }
    return best;
}

class PostgresCluster {
public:
    explicit PostgresCluster(const std::filesystem::path& bin) : bin_(bin), root_(MakeTempDir("sv-pg-")) {
        namespace fs = std::filesystem;
        asRoot_ = geteuid() == 0;
        if (asRoot_) {
            if (!getpwnam("postgres")) throw std::runtime_error("running as root, but there is no postgres user");
            fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
            Shell("chown postgres " + root_.string());
        }
        const fs::path data = root_ / "data";
        CopyTemplate(data);
        for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
            const int port = FreePort();
            const std::string options = "-p " + std::to_string(port) + " -k " + root_.string() +
                                        " -c listen_addresses=127.0.0.1 -c max_connections=300 -c fsync=off"
                                        " -c full_page_writes=off -c synchronous_commit=off";
            if (Shell(AsOwner(bin_ / "pg_ctl") + " -D " + data.string() + " -w -s -l " + (root_ / "log").string() +
                      " -o '" + options + "' start") == 0)
                port_ = port;
        }
        if (port_ == 0) throw std::runtime_error("PostgreSQL did not start; see " + (root_ / "log").string());
        StartWatchdog(data);
    }
    ~PostgresCluster() {
        // The watchdog sees the pipe close, stops the server and removes the folder.
        close(watchdogPipe_);
        waitpid(watchdog_, nullptr, 0);
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    int port() const { return port_; }
    std::string Url(const std::string& database) const {
        return "postgresql://volley@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }
    // A new, empty database; returns its URL.
    std::string NewDatabase() {
        const std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
        Execute("CREATE DATABASE " + name);
        return Url(name);
    }
    // Runs SQL on the maintenance database; throws with the server's message when it fails.
    void Execute(const std::string& sql) const { ExecuteOn(Url("postgres"), sql); }
    static void ExecuteOn(const std::string& url, const std::string& sql) {
        PGconn* connection = PQconnectdb(url.c_str());
        PGresult* result = PQstatus(connection) == CONNECTION_OK ? PQexec(connection, sql.c_str()) : nullptr;
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        const std::string message = PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(sql + ": " + message);
    }

private:
    static int Shell(const std::string& command) {
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string AsOwner(const std::filesystem::path& program) const {
        return (asRoot_ ? "runuser -u postgres -- " : "") + program.string();
    }

    // initdb once per build folder (under a lock, as test processes run in parallel), then a copy.
    void CopyTemplate(const std::filesystem::path& data) {
        namespace fs = std::filesystem;
        const fs::path cache = fs::path(SV_BUILD_DIR) / ("pg-template-" + bin_.parent_path().filename().string());
        const int lock = open((cache.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + cache.string());
        if (!fs::exists(cache / "PG_VERSION")) {
            const fs::path fresh = root_ / "template";
            const int made = Shell(AsOwner(bin_ / "initdb") + " -D " + fresh.string() +
                                   " -A trust -U volley -E UTF8 --no-locale -N");
            if (made != 0 || Shell("rm -rf " + cache.string() + " && cp -a " + fresh.string() + " " + cache.string()) != 0) {
                close(lock);
                throw std::runtime_error("initdb failed in " + fresh.string());
            }
            fs::remove_all(fresh);
        }
        const int copied = Shell("cp -a " + cache.string() + " " + data.string());
        close(lock);
        if (copied != 0) throw std::runtime_error("cannot copy the cluster template " + cache.string());
    }

    static int FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        close(fd);
        return port;
    }

    void StartWatchdog(const std::filesystem::path& data) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
        const std::string stop = AsOwner(bin_ / "pg_ctl") + " -D " + data.string() + " -m immediate -s stop";
        const std::string remove = "rm -rf " + root_.string();
        watchdog_ = fork();
        if (watchdog_ == 0) {
            close(ends[1]);
            char byte;
            while (read(ends[0], &byte, 1) > 0) {
            }
            Shell(stop);
            Shell(remove);
            _exit(0);
        }
        close(ends[0]);
        watchdogPipe_ = ends[1];
        // Programs the tests start must not hold the pipe open.
        fcntl(watchdogPipe_, F_SETFD, FD_CLOEXEC);
    }

    std::filesystem::path bin_;
    std::filesystem::path root_;
    bool asRoot_ = false;
    int port_ = 0;
    int databases_ = 0;
    pid_t watchdog_ = -1;
    int watchdogPipe_ = -1;
};

// The test process's one cluster, started on first use. nullptr when PostgreSQL is not installed;
// throws when it is installed but cannot be started (a real failure, not a reason to skip).
inline PostgresCluster* SharedPostgres() {
    static const std::filesystem::path bin = PostgresBinDir();
    if (bin.empty()) return nullptr;
    static std::unique_ptr<PostgresCluster> cluster = std::make_unique<PostgresCluster>(bin);
    return cluster.get();
}

constexpr const char* NoPostgresMessage =
    "PostgreSQL is not installed (no initdb and pg_ctl from pg_config --bindir or /usr/lib/postgresql/*/bin); "
    "scripts/setup installs it";

}  // namespace nettest
