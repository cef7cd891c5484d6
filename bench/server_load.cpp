// volley-server under a bounded loopback load: N players at once, each with its own keep-alive TLS
// connection, fetch their record once and then upload it again and again for a fixed time.
// Reports requests per second, median and 99th-percentile latency, errors, and lost uploads
// (a player whose stored coins differ from the last upload the server acknowledged).
//
// Defaults are small so `make bench` stays quick; a real load run:
//   SV_LOAD_CLIENTS=50 SV_LOAD_SECONDS=20 ./build/bench_server_load
// SV_LOAD_DATABASE_URL=postgresql://… runs it on that (empty) PostgreSQL database instead of SQLite;
// tools/bench/server_cluster.sh measures the PostgreSQL nodes with wrk.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameServer.h"
#include "PostgresUserStore.h"
#include "common/LoopbackServer.h"
#include "SqliteUserStore.h"
#include "common/TempDir.h"

using namespace volleyserver;

namespace {

// An unset or empty variable gives the fallback. Anything else is at least 1: "20" gives 20, while
// "0", "-5" and "abc" (which atoi reads as 0) give 1.
int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::max(1, std::atoi(value)) : fallback;
}

// Written by one player's thread alone and read by the main thread after the join, so it needs no
// lock. Coins stay at -1 until an upload is acknowledged.
struct ClientResult {
    std::vector<double> latenciesMs;
    int errors = 0;
    int64_t lastAcknowledgedCoins = -1;
};

void ServerLoad(benchmark::State& state) {
    const int clients = EnvInt("SV_LOAD_CLIENTS", 50);
    const int seconds = EnvInt("SV_LOAD_SECONDS", 3);

    const TempDir folder("sv-load-");
    const std::filesystem::path& dir = folder.path();
    ServerOptions options = LoopbackServerOptions(dir);
    options.threads = 64;
    std::string problem;
    SkinCatalog catalog = SkinCatalog::Load(options.resourcesDir, problem);

    for (auto _ : state) {
        const char* databaseUrl = std::getenv("SV_LOAD_DATABASE_URL");
        std::unique_ptr<UserStore> store;
        if (databaseUrl && *databaseUrl) store = std::make_unique<PostgresUserStore>(databaseUrl, options.threads);
        else store = std::make_unique<SqliteUserStore>(dir / "load.db");
        GameServer server(options, std::move(store), catalog,
                          TokenIssuer(std::vector<unsigned char>(32, 7), 30), ServerClock());
        // The port is bound before the players start, as each of them connects to it.
        const int port = server.Bind();
        std::thread serving([&] { server.Listen(); });

        // Given its full size before any thread starts and never resized, so the reference each
        // player takes to its own element stays valid.
        std::vector<ClientResult> results(static_cast<size_t>(clients));
        std::atomic<bool> stop{false};
        std::vector<std::thread> players;
        for (int c = 0; c < clients; ++c) {
            // c is captured by value because the loop goes on changing it. The rest is captured by
            // reference and outlives the threads, which are joined below.
            players.emplace_back([&, c] {
                ClientResult& result = results[static_cast<size_t>(c)];
                httplib::SSLClient http("127.0.0.1", port);
                // The server's own certificate is the trust root, so verification stays on and
                // each connection goes through a full TLS check.
                http.set_ca_cert_path(options.certificateFile.c_str());
                http.enable_server_certificate_verification(true);
                http.set_keep_alive(true);
                http.set_connection_timeout(3, 0);
                http.set_read_timeout(3, 0);
                const std::string id = "load_" + std::to_string(c);
                auto token = http.Get(("/jwttoken/K815/" + id).c_str());
                // A player that gets no token, or no record below, counts one error and leaves. It
                // adds no latencies and is passed over by the check for lost uploads.
                if (!token || token->status != 200) {
                    ++result.errors;
                    return;
                }
                const httplib::Headers auth = {
                    {"Authorization", "Bearer " + nlohmann::json::parse(token->body)["ReturnValue"].get<std::string>()}};
                auto fetched = http.Get(("/user/K815/" + id + "/null/1/bench").c_str(), auth);
                if (!fetched || fetched->status != 200) {
                    ++result.errors;
                    return;
                }
                // The answer is JSON whose ReturnValue is a string that itself holds JSON, hence
                // the two parses. The ordered type sends the fields back in the order they came.
                nlohmann::ordered_json record =
                    nlohmann::ordered_json::parse(nlohmann::json::parse(fetched->body)["ReturnValue"].get<std::string>());
                const std::string path = "/user/K815/" + id + "/" + std::to_string(record["UserIndex"].get<int>());
                // Each upload carries a new coin value, so the number found in the store
                // afterwards tells which upload it came from. The stop flag is read between
                // requests, so a request in flight is finished.
                for (int64_t coins = 1; !stop.load(std::memory_order_relaxed); ++coins) {
                    record["CoinAmount"] = coins;
                    const auto start = std::chrono::steady_clock::now();
                    auto answer = http.Post(path.c_str(), auth, record.dump(), "application/json");
                    const double ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                    // Failed requests are recorded too, so the request count and the percentiles
                    // include them.
                    result.latenciesMs.push_back(ms);
                    if (answer && answer->status == 200) result.lastAcknowledgedCoins = coins;
                    else ++result.errors;
                }
            });
        }
        const auto began = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        // Elapsed time is taken after the join, so the last requests, finished after stop was set,
        // count in the time as well as in the total.
        for (auto& player : players) player.join();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        server.Stop();
        serving.join();

        std::vector<double> all;
        int errors = 0, lost = 0;
        for (int c = 0; c < clients; ++c) {
            const ClientResult& result = results[static_cast<size_t>(c)];
            all.insert(all.end(), result.latenciesMs.begin(), result.latenciesMs.end());
            errors += result.errors;
            // Read after the players and the serving thread have ended, so no upload can change
            // the record during the comparison.
            const auto stored = server.Store().Find("K815", "load_" + std::to_string(c));
            // Coins start at 1, so a value above 0 means at least one acknowledged upload. If 120
            // was the last one acknowledged, a stored 119 or no record at all counts as lost.
            if (result.lastAcknowledgedCoins > 0 && (!stored || stored->progress.CoinAmount != result.lastAcknowledgedCoins))
                ++lost;
        }
        std::sort(all.begin(), all.end());
        // Takes the sorted value at p times the count, rounded down and held inside the list: of
        // 250 latencies, p50 is at index 125 and p99 at 247. With no requests the result is 0.
        const auto percentile = [&](double p) {
            return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<size_t>(p * static_cast<double>(all.size())))];
        };
        state.counters["clients"] = clients;
        state.counters["seconds"] = seconds;
        state.counters["requests"] = static_cast<double>(all.size());
        state.counters["req_per_s"] = static_cast<double>(all.size()) / elapsed;
        state.counters["p50_ms"] = percentile(0.50);
        state.counters["p99_ms"] = percentile(0.99);
        state.counters["errors"] = errors;
        state.counters["lost_uploads"] = lost;
    }
}

// One iteration is a whole load run. Real time is used because the main thread mostly sleeps, so
// its CPU time would say little.
BENCHMARK(ServerLoad)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
