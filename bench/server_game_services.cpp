// The costs of game services on the server: one password hash (what every sign-in and registration
// pays), and the leaderboard's rank and top queries on a board of N best scores in the SQLite store.
// SV_RANK_DATABASE_URL=postgresql://… (an empty database) measures the PostgreSQL store instead.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "Accounts.h"
#include "PostgresUserStore.h"
#include "SqliteUserStore.h"
#include "common/TempDir.h"

using namespace volleyserver;

namespace {

// Used as it stands in SQLite, where each size has its own file. In PostgreSQL the row count is
// appended, as in leaderboard_score_leaderboard1000.
constexpr const char* Board = "leaderboard_score_leaderboard";

void HashPassword(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PasswordHash::Make("correct horse battery"));
}
BENCHMARK(HashPassword)->Unit(benchmark::kMillisecond);

// The stored hash is made once before the loop, so only the comparison is timed.
void CheckPassword(benchmark::State& state) {
    const PasswordHash stored = PasswordHash::Make("correct horse battery");
    for (auto _ : state) benchmark::DoNotOptimize(stored.Matches("correct horse battery"));
}
BENCHMARK(CheckPassword)->Unit(benchmark::kMillisecond);

// The large base keeps ids at one length for the sizes used here: 0 gives acc_1000000000 and 99999
// gives acc_1000099999.
std::string AccountId(int64_t i) { return "acc_" + std::to_string(1000000000 + i); }

// A board of `rows` accounts with scores rows-1 … 0 (account i has rank i + 1), made once per size.
class Boards {
public:
    // Looking up a new size creates an empty slot, which is filled once and then reused. The
    // library may call a benchmark function several times while it settles the iteration count,
    // and this keeps it from building the board again. The reference stays good because slots are
    // never erased.
    UserStore& Store(int64_t rows) {
        auto& slot = stores_[rows];
        if (!slot) slot = Make(rows);
        return *slot;
    }

private:
    std::unique_ptr<UserStore> Make(int64_t rows) {
        if (const char* url = std::getenv("SV_RANK_DATABASE_URL"); url && *url) {
            // One board per size in the same database: the sizes are told apart by the board name.
            auto store = std::make_unique<PostgresUserStore>(url, 2);
            Fill(*store, rows);
            return store;
        }
        const std::string file = dir_ / ("board-" + std::to_string(rows) + ".db");
        // The temporary is destroyed at the end of this statement, so the store has let go of the
        // file before the raw connection opens it.
        SqliteUserStore{file};  // the schema
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // One transaction around all the inserts. Without it SQLite would commit each row by
        // itself, which makes filling 100000 rows very slow.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* account = nullptr;
        sqlite3_stmt* score = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO accounts (product, account_id, name, name_key, hash_iterations, hash_salt,"
                           " password_hash, created_at) VALUES ('K815', ?1, ?1, ?1, 1, 'AA', 'AA', 0)",
                           -1, &account, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO scores (product, board, account_id, score, stage, frames, posted_at)"
                           " VALUES ('K815', ?1, ?2, ?3, 1, 60, ?4)",
                           -1, &score, nullptr);
        for (int64_t i = 0; i < rows; ++i) {
            const std::string id = AccountId(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, as id lives for one pass of the loop.
            // Board is a constant that outlives the statement, so SQLITE_STATIC is enough for it.
            sqlite3_bind_text(account, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(account);
            sqlite3_reset(account);
            sqlite3_bind_text(score, 1, Board, -1, SQLITE_STATIC);
            sqlite3_bind_text(score, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            // With 1000 rows, account 0 gets 999 and account 999 gets 0. Scores are distinct, so
            // no rank depends on how ties are broken.
            sqlite3_bind_int64(score, 3, rows - 1 - i);
            sqlite3_bind_int64(score, 4, i);
            sqlite3_step(score);
            sqlite3_reset(score);
        }
        // Statements are finalized before the close, since sqlite3_close refuses a connection that
        // still has some.
        sqlite3_finalize(account);
        sqlite3_finalize(score);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return std::make_unique<SqliteUserStore>(file);
    }
    static void Fill(UserStore& store, int64_t rows) {
        for (int64_t i = 0; i < rows; ++i) {
            StoredAccount account;
            account.product = "K815";
            // Sizes share one database here, so the row count keeps the ids of the small board
            // apart from those of the large one. The longest, such as acc_1000099999_100000, has
            // 21 characters, so the cut to 24 below leaves names unique.
            account.accountId = AccountId(i) + "_" + std::to_string(rows);
            account.name = account.nameKey = account.accountId.substr(0, 24);
            account.password.salt = account.password.hash = std::string(32, 'x');
            store.AddAccount(account);
            store.PostScore(StoredScore{"K815", Board + std::to_string(rows), account.accountId, rows - 1 - i, 1, 60, i});
        }
    }

    // Declared before the stores, so they close before their folder is removed.
    TempDir dir_;
    std::map<int64_t, std::unique_ptr<UserStore>> stores_;
};

// Made on first use and kept until the program exits, so the three leaderboard benchmarks share
// the same filled boards.
Boards& SharedBoards() {
    static Boards boards;
    return boards;
}

// This and IdOf must build the same names as Make and Fill, under the same test of the environment
// variable; otherwise the queries would look for a board or player that was never stored.
std::string BoardOf(int64_t rows) {
    const char* url = std::getenv("SV_RANK_DATABASE_URL");
    return url && *url ? Board + std::to_string(rows) : std::string(Board);
}
std::string IdOf(int64_t i, int64_t rows) {
    const char* url = std::getenv("SV_RANK_DATABASE_URL");
    return url && *url ? AccountId(i) + "_" + std::to_string(rows) : AccountId(i);
}

// The rank of the last player: the most rows ahead to count.
void RankOfTheLast(benchmark::State& state) {
    const int64_t rows = state.range(0);
    UserStore& store = SharedBoards().Store(rows);
    // Index rows - 1 holds score 0, so its expected rank equals rows. The check in the loop
    // therefore also shows that the board was filled completely.
    const std::string board = BoardOf(rows), id = IdOf(rows - 1, rows);
    for (auto _ : state) {
        const auto standing = store.FindStanding("K815", board, id);
        if (!standing || standing->rank != rows) state.SkipWithError("wrong rank");
    }
}
BENCHMARK(RankOfTheLast)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void RankInTheMiddle(benchmark::State& state) {
    const int64_t rows = state.range(0);
    UserStore& store = SharedBoards().Store(rows);
    // Account rows / 2 has about half the board ahead of it: index 500 of 1000 is at rank 501.
    const std::string board = BoardOf(rows), id = IdOf(rows / 2, rows);
    for (auto _ : state) benchmark::DoNotOptimize(store.FindStanding("K815", board, id));
}
BENCHMARK(RankInTheMiddle)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void TopFifty(benchmark::State& state) {
    const int64_t rows = state.range(0);
    UserStore& store = SharedBoards().Store(rows);
    const std::string board = BoardOf(rows);
    for (auto _ : state) {
        // Both sizes hold more than 50 scores, so a shorter answer means that the board or the
        // query failed.
        if (store.TopScores("K815", board, 50).size() != 50) state.SkipWithError("short board");
    }
}
BENCHMARK(TopFifty)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
