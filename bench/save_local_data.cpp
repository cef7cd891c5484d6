// One SaveLocalData: two transactions (settings and progress) on real SQLite files with
// synchronous=FULL, so the figure includes the fsyncs; a coin pick-up's save, which skips them; and a
// save while another connection holds the progress store's write lock, which must not hold up the
// frame (it is kept in memory and tried again later).
// Each repetition is one save, so the median and p99 below are those of single saves. Set TMPDIR
// to a folder on a real disk: a tmpfs makes every sync free.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "player/DataManager.h"
#include "player/ServerSync.h"
#include "player/UserDataManager.h"

namespace {

struct SaveFixture {
    SaveFixture() : userData(server, [] { return std::string("bench-device"); }), data(userData, server) {
        data.InitializeOnAwake(dir.path());
        // A player well into the game: many skins, every booster bought, a long music list.
        UserData record = userData.GetUserData();
        for (int32_t id = 1002; id < 1040; ++id) record.SkinList.push_back(id);
        for (int32_t id = 10002; id < 10030; ++id) record.SkinList.push_back(id);
        for (int32_t type = 1; type <= 6; ++type) record.BoosterStatus[type] = 12;
        record.CoinAmount = 1234567;
        userData.UpdateUserDataFromLocal(record);
        data.SelectBGMList = {101, 102, 103, 104, 105};
    }
    TempDir dir{"sv-bench-"};  // first made, last removed: the stores close before their folder goes
    OfflineServerSync server;
    UserDataManager userData;
    DataManager data;
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void BM_SaveLocalData(benchmark::State& state) {
    static SaveFixture fixture;
    int32_t n = 0;
    for (auto _ : state) {
        fixture.data.nAdvPlayCount = ++n;
        fixture.data.SaveLocalData();
    }
}

// A coin picked up in play: the same save, without waiting for the disk.
void BM_CoinPickUpSave(benchmark::State& state) {
    static SaveFixture fixture;
    for (auto _ : state) fixture.data.AddCoin(1, false);
}

// Another program keeps the write lock for the whole benchmark: every save fails to start its
// transaction and is kept.
void BM_SaveWhileLocked(benchmark::State& state) {
    static SaveFixture fixture;
    static sqlite3* other = [] {
        sqlite3* db = nullptr;
        if (sqlite3_open((fixture.dir / "progress.db").c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        return db;
    }();
    (void)other;
    int32_t n = 0;
    for (auto _ : state) {
        fixture.data.nAdvPlayCount = ++n;
        fixture.data.SaveLocalData();
    }
    if (!fixture.data.HasUnsavedProgress()) state.SkipWithError("the save was not held back by the lock");
}

void SingleSaves(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(400)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p99", [](const std::vector<double>& v) { return Percentile(v, 0.99); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return Percentile(v, 1.0); });
}

}  // namespace

BENCHMARK(BM_SaveLocalData)->Apply(SingleSaves);
BENCHMARK(BM_CoinPickUpSave)->Apply(SingleSaves);
BENCHMARK(BM_SaveWhileLocked)->Apply(SingleSaves);
