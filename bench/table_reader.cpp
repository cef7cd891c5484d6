// Table reading throughput on generated 10,000-row tables: a plane-like table with every cell kind
// (quoted cells with commas and doubled quotes, escapes, CR LF) and a string table with long
// multi-language texts.
#include <benchmark/benchmark.h>

#include <string>

#include "data/CSVReader.h"
#include "data/records/ConstStringDataSpec.h"
#include "data/records/CustomizeSpecPlane.h"

namespace {

constexpr int kRows = 10000;

// Builds the text in memory, so no file access enters the timing.
std::string PlaneTable() {
    std::string t =
        "UniqueID,MovementSpeed,ShootingSpeed,ShootingPower,PowerUpRatio,SpeedUpRatio,MagnetRange,ShieldCoolTime,"
        "CoinBonus,CostType,CostValue,Sprite,ShootSound,StartSound,GroupID,IsDefault,IsAdReward,IsVIP\r\n";
    for (int i = 0; i < kRows; ++i) {
        // The remainders vary the cells from row to row: row 0 has magnet range 1.2, shield time
        // 8, cost type 2 and TRUE, while row 1 has 0, an empty cell, Coin and false. The sprite
        // cell is quoted because it holds a comma, and its inner quotes are doubled.
        t += std::to_string(1000 + i) + "," + std::to_string(1 + i % 7) + ".25,0.0" + std::to_string(5 + i % 4) + "," +
             std::to_string(1 + i % 5) + ",1.5,0.75," + (i % 3 ? "0" : "1.2") + "," + (i % 4 ? "" : "8") + "," +
             std::to_string(i % 3) + "," + (i % 2 ? "Coin" : "2") + "," + std::to_string(500 * (i % 9)) +
             ",\"plane_" + std::to_string(i) + ", \"\"jet\"\"\",sfx_shot_" + std::to_string(i % 6) +
             ",Start\\cFly," + std::to_string(1 + i % 6) + "," + (i == 0 ? "TRUE" : "false") + ",false," +
             (i % 10 ? "false" : "true") + "\r\n";
    }
    return t;
}

std::string StringTable() {
    std::string t = "UniqueName,KO,EN,PT,ES,TW,CN,TH\n";
    for (int i = 0; i < kRows; ++i) {
        // The English cell holds a backslash and an n, not a real line break, and is quoted for
        // its comma. The Portuguese literal is split after \xA7 because the a that follows would
        // otherwise be read as another hex digit of the escape.
        t += "UI_Key_" + std::to_string(i) +
             ",\xEC\x8B\x9C\xEC\x9E\x91\xED\x95\x98\xEA\xB8\xB0 " + std::to_string(i) +
             ",\"Start, then fly\\nStage {0}\",Come\xC3\xA7" "ar a voar,Empezar a volar,\xE9\x96\x8B\xE5\xA7\x8B,"
             "\xE5\xBC\x80\xE5\xA7\x8B,\xE0\xB9\x80\xE0\xB8\xA3\xE0\xB8\xB4\xE0\xB9\x88\xE0\xB8\xA1\n";
    }
    return t;
}

// Each iteration constructs its own reader, so set-up and parsing are both timed. A missing result
// or a row count other than kRows marks the run as failed, so a table that was only partly read
// cannot pass for a fast one.
template <TableRecord T>
void ReadTable(benchmark::State& state, const std::string& table) {
    for (auto _ : state) {
        CSVReader<T> reader("bench.csv", table);
        auto records = reader.ReadCSV();
        if (!records || records->size() != kRows) state.SkipWithError("table did not read");
        benchmark::DoNotOptimize(records);
    }
    // The table's size times the iterations lets the library report bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(table.size()));
    state.counters["rows"] = kRows;
}

// The table is generated once per call, as an argument, before the timed loop begins.
void BM_ReadPlaneTable(benchmark::State& state) { ReadTable<CustomizeSpecPlane>(state, PlaneTable()); }
void BM_ReadStringTable(benchmark::State& state) { ReadTable<ConstStringDataSpec>(state, StringTable()); }

}  // namespace

BENCHMARK(BM_ReadPlaneTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStringTable)->Unit(benchmark::kMillisecond);
