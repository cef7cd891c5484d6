/*
 * Exercises KeyValueStore on real SQLite files in temporary folders: kinds, grouped writes,
 * syncing, unusable files and writes refused by a lock. Several tests end one store's scope and
 * open a second on the same path, so the assertions show what reached the file and not what memory
 * held. Raw sqlite3 connections prepare a file before the store opens it, read the table it left,
 * or hold the write lock against it. Where a report is checked, PlatformLog is created before the
 * store, because opening the file is what produces the report.
 */
#include <sqlite3.h>

#include <fstream>

#include "PlayerFixture.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace {

// Gives one entry per incident: companions share the prefix, so progress.db.corrupt-X is returned
// and progress.db.corrupt-X-wal is skipped. Without that filter the size checks would vary with
// the side files SQLite left.
std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& dir, std::string_view stem) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
        if (name.starts_with(std::string(stem) + ".corrupt-") && !companion) found.push_back(entry.path());
    }
    return found;
}

// Every platform log message while alive.
struct PlatformLog {
    // The hook holds this, so the object must stay at its address; a copy would leave messages
    // going to the first one.
    PlatformLog() {
        platform::SetLogHook([this](std::string_view text, std::string_view, platform::LogType type) {
            lines.emplace_back(std::string(platform::LogTypeName(type)) + " " + std::string(text));
        });
    }
    // Must run before lines is destroyed, or a later message would write to a dead vector. An
    // earlier hook is not brought back, so captures cannot be nested.
    ~PlatformLog() { platform::SetLogHook({}); }
    bool Contains(std::string_view part) const {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;
};

// Uses a connection of its own, creating the file if absent, and closes it so that no lock
// outlives the call. A failed ASSERT_EQ returns from this helper alone; the calling test goes on.
void RunSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

}  // namespace

TEST(KeyValueStore, KindsRoundTripAcrossReopenAndMismatchedKindsReadAsDefault) {
    TempDir dir;
    const auto file = dir.path() / "progress.db";
    {
        KeyValueStore store(file);
        EXPECT_TRUE(store.SetInt("i", -2147483647 - 1));
        // 2^53 + 1, the first positive whole number a double cannot hold: a detour through double
        // would give back 9007199254740992.
        EXPECT_TRUE(store.SetLong("l", 9007199254740993LL));
        EXPECT_TRUE(store.SetBool("b", true));
        // The length is needed because of the zero byte inside; a plain literal would stop after
        // "a". In UTF-8, a, zero, b and the space take 4 bytes and the three Korean letters 3
        // each: 4 + 9 = 13.
        EXPECT_TRUE(store.SetString("s", std::string("a\0b 한국어", 13)));
        EXPECT_TRUE(store.SetString("empty", ""));
    }
    KeyValueStore store(file);
    EXPECT_TRUE(store.SetAsideFile().empty());
    EXPECT_EQ(store.GetInt("i", 5), -2147483647 - 1);
    EXPECT_EQ(store.GetLong("l", 5), 9007199254740993LL);
    EXPECT_TRUE(store.GetBool("b", false));
    EXPECT_EQ(store.GetString("s", "x"), std::string("a\0b 한국어", 13));
    EXPECT_EQ(store.GetString("empty", "x"), "");
    EXPECT_TRUE(store.HasKey("empty"));
    // Absent keys and keys of another kind give the caller's default.
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetInt("l", 7), 7);
    EXPECT_EQ(store.GetLong("i", 7), 7);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_FALSE(store.GetBool("s", false));
    // A key changes kind when written as another kind.
    EXPECT_TRUE(store.SetString("i", "now text"));
    EXPECT_EQ(store.GetString("i"), "now text");
    EXPECT_EQ(store.GetInt("i", 3), 3);
    EXPECT_TRUE(store.DeleteKey("i"));
    EXPECT_FALSE(store.HasKey("i"));
}

TEST(KeyValueStore, TransactionIsAllOrNothing) {
    TempDir dir;
    const auto file = dir.path() / "progress.db";
    {
        KeyValueStore store(file);
        store.SetInt("a", 1);
        store.SetInt("b", 1);
        {
            KeyValueStore::Transaction save(store);
            store.SetInt("a", 2);
            store.SetInt("b", 2);
            // Leaves scope without Commit (an exception in the middle of a save).
        }
        EXPECT_EQ(store.GetInt("a"), 1);
        EXPECT_EQ(store.GetInt("b"), 1);
        {
            // An inner group that gives up spoils the outer one.
            KeyValueStore::Transaction outer(store);
            store.SetInt("a", 3);
            { KeyValueStore::Transaction inner(store); store.SetInt("b", 3); }
            // The inner group was destroyed at its closing brace without Commit, so the outer
            // Commit returns false and, as the next check shows, a goes back to 1.
            EXPECT_FALSE(outer.Commit());
        }
        EXPECT_EQ(store.GetInt("a"), 1);
        // Begun after the outer group's scope has ended; inside it, this would be one more inner
        // group. Its destructor runs after a successful Commit and must undo nothing, as the
        // reopened store shows.
        KeyValueStore::Transaction save(store);
        store.SetInt("a", 4);
        store.SetInt("b", 4);
        EXPECT_TRUE(save.Commit());
    }
    KeyValueStore store(file);
    EXPECT_EQ(store.GetInt("a"), 4);
    EXPECT_EQ(store.GetInt("b"), 4);
}

// Two guards are nested to prove that each puts back the state it found: still deferred after the
// inner one ends, syncing again after the outer one. The data does not depend on it: coins goes to
// 7, then 8, and 8 is read after reopening.
TEST(KeyValueStore, DeferredSyncLastsOnlyWhileItLivesAndItsWritesAreKept) {
    TempDir dir;
    const auto file = dir.path() / "progress.db";
    {
        KeyValueStore store(file);
        EXPECT_TRUE(store.SyncsEveryCommit());
        {
            KeyValueStore::DeferredSync outer(store);
            EXPECT_FALSE(store.SyncsEveryCommit());
            {
                KeyValueStore::DeferredSync inner(store);
                EXPECT_TRUE(store.SetInt("coins", 7));
            }
            EXPECT_FALSE(store.SyncsEveryCommit()) << "an inner guard restores what it found";
            KeyValueStore::Transaction transaction(store);
            EXPECT_TRUE(store.SetInt("coins", 8));
            EXPECT_TRUE(transaction.Commit());
        }
        EXPECT_TRUE(store.SyncsEveryCommit());
    }
    KeyValueStore reopened(file);
    EXPECT_EQ(reopened.GetInt("coins", 0), 8);
    // The deferral belongs to the store object and not to the file, so a new store starts out
    // syncing.
    EXPECT_TRUE(reopened.SyncsEveryCommit());
}

TEST(KeyValueStore, StoreFileIsTheDocumentedSqliteShapeInWalMode) {
    TempDir dir;
    const auto file = dir.path() / "settings.db";
    { KeyValueStore store(file); store.SetInt("Sound", 1); store.SetString("GUEST_ID", "x_1"); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // WAL mode is recorded in the database file, so a fresh connection that did not ask for it
    // still reports it.
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "SELECT key, kind, typeof(value) FROM kv ORDER BY key", -1, &stmt, nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < 3; ++c) row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))) + " ";
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"GUEST_ID string text ", "Sound int integer "}));
}

// Each file that is not a sound store of ours is moved aside with its companions, reported on the
// log, and replaced by a fresh, working store.
TEST(KeyValueStore, UntrustedFilesAreSetAsideAndReported) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const std::filesystem::path& f) { std::ofstream(f) << "this is a text file, not a store\n"; }},
        {"another schema",
         [](const std::filesystem::path& f) { RunSql(f, "CREATE TABLE kv(key TEXT PRIMARY KEY, val TEXT)"); }},
        {"someone else's database", [](const std::filesystem::path& f) { RunSql(f, "CREATE TABLE notes(t TEXT)"); }},
        {"damaged pages",
         [](const std::filesystem::path& f) {
             {
                 KeyValueStore store(f);
                 KeyValueStore::Transaction many(store);
                 // 2000 values of 100 bytes make at least 200000 bytes, well past the stretch
                 // overwritten below. The enclosing braces close the store before its file is
                 // altered, so no open connection interferes.
                 for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'x'));
                 many.Commit();
             }
             // Overwrite the middle of the file (past the header page) with noise.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             // Overwrites offsets 12288 to 28671, which are pages 4 to 7 at SQLite's default page
             // size of 4096. The stream is open for reading as well as writing because writing
             // alone would truncate the file.
             io.seekp(4096 * 3);
             for (int i = 0; i < 4096 * 4; ++i) io.put(static_cast<char>(i * 7919));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.path() / "progress.db";
        c.spoil(file);
        const auto original = [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        PlatformLog log;
        KeyValueStore store(file);

        const auto aside = SetAsideFiles(dir.path(), "progress.db");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(store.SetAsideFile(), aside[0]);
        EXPECT_FALSE(store.SetAsideReason().empty());
        std::ifstream in(aside[0], std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original) << "kept byte for byte";
        EXPECT_TRUE(log.Contains(aside[0].filename().string()));

        EXPECT_TRUE(store.SetInt("Sound", 1));
        EXPECT_EQ(store.GetInt("Sound"), 1);
        EXPECT_FALSE(store.HasKey("key5"));
    }
}

// Where no store can be made, start-up stops with the reason; nothing is claimed to be set aside.
TEST(KeyValueStore, AFolderThatRefusesTheStoreIsAClearErrorNotACorruptFile) {
    TempDir dir;
    std::ofstream(dir.path() / "blocker") << "a file where the folder should be";
    // The first path has a regular file where a folder is needed; the second has a name of 303
    // characters, above the 255 that common file systems allow. Neither failure says anything
    // about a store's content, so the fault must not be Corrupt.
    const struct {
        std::filesystem::path file;
        const char* said;
    } cases[] = {
        {dir.path() / "blocker" / "settings.db", "cannot create the folder"},
        {dir.path() / (std::string(300, 'n') + ".db"), "cannot create a store at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        PlatformLog log;
        try {
            KeyValueStore store(c.file);
            ADD_FAILURE() << "a store was made at " << c.file;
        } catch (const platform::StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
            EXPECT_NE(e.fault(), platform::StoreFault::Corrupt);
        }
        EXPECT_FALSE(log.Contains("kept as"));
    }
    EXPECT_TRUE(SetAsideFiles(dir.path(), "").empty());
}

// A WAL can hold commits not yet copied into the main file, so it has to travel with it. It takes
// the kept copy's name plus "-wal", the name under which SQLite looks for it.
TEST(KeyValueStore, SetAsideKeepsTheWalSoNothingWrittenIsLost) {
    TempDir dir;
    const auto file = dir.path() / "settings.db";
    std::ofstream(file) << "garbage";
    std::ofstream(file.string() + "-wal") << "wal bytes";
    testing::internal::CaptureStderr();
    KeyValueStore store(file);
    testing::internal::GetCapturedStderr();
    const auto aside = store.SetAsideFile();
    ASSERT_FALSE(aside.empty());
    std::ifstream wal(aside.string() + "-wal");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(wal), {}), "wal bytes");
    EXPECT_TRUE(store.SetInt("Vibration", 0));
}

// Both openings normally fall within the same second, so copies named by the time alone would
// collide and "second" would replace "first".
TEST(KeyValueStore, TwoCorruptFilesInOneSecondKeepBothCopies) {
    TempDir dir;
    const auto file = dir.path() / "progress.db";
    testing::internal::CaptureStderr();
    std::ofstream(file) << "first";
    { KeyValueStore store(file); }
    // Clears away the fresh store that the first opening made, with its side files. remove just
    // returns false for a file that is absent.
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    std::ofstream(file) << "second";
    { KeyValueStore store(file); }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(SetAsideFiles(dir.path(), "progress.db").size(), 2u);
}

// A hand-edited row of the wrong kind is one bad value, not a bad store: it reads as absent, is
// reported, and every other value stays.
TEST(KeyValueStore, RowsOfTheWrongKindReadAsAbsentAndTheStoreIsKept) {
    TempDir dir;
    const auto file = dir.path() / "settings.db";
    // The table has the expected shape, so the file passes as a store, but four of its five rows
    // are bad. An int holds text; 4294967296 is 2^32, which cut to 32 bits would read as 0; a bool
    // holds 2; 'colour' is no known kind. The value column has no declared type, so SQLite keeps
    // each value as written.
    RunSql(file,
           "CREATE TABLE kv(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL);"
           "INSERT INTO kv VALUES('Sound', 'int', 'loud');"
           "INSERT INTO kv VALUES('Language', 'int', 4294967296);"
           "INSERT INTO kv VALUES('Flag', 'bool', 2);"
           "INSERT INTO kv VALUES('Odd', 'colour', 3);"
           "INSERT INTO kv VALUES('Vibration', 'int', 1);");
    PlatformLog log;
    KeyValueStore store(file);
    EXPECT_TRUE(store.SetAsideFile().empty());
    EXPECT_TRUE(SetAsideFiles(dir.path(), "settings.db").empty());
    auto damaged = store.DamagedKeys();
    std::sort(damaged.begin(), damaged.end());
    EXPECT_EQ(damaged, (std::vector<std::string>{"Flag", "Language", "Odd", "Sound"}));
    EXPECT_TRUE(log.Contains("Sound"));
    EXPECT_EQ(store.GetInt("Sound", 7), 7);
    EXPECT_FALSE(store.HasKey("Language"));
    EXPECT_EQ(store.GetInt("Vibration", 0), 1);
    EXPECT_TRUE(store.SetInt("Sound", 1));
    EXPECT_EQ(KeyValueStore(file).GetInt("Sound", 7), 1);
}

// While another connection holds the write lock nothing reaches the file, not even part of a group;
// reads see the newest values at once, and the next attempt after the lock goes writes them whole.
TEST(KeyValueStore, WritesTheDiskRefusesAreKeptWholeAndWrittenWithTheNewestValues) {
    TempDir dir;
    const auto file = dir.path() / "progress.db";
    KeyValueStore store(file);
    ASSERT_TRUE(store.SetInt("a", 0));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once and not at the first write. The same connection can
    // still read, which onDisk relies on.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Reads the file past the store's memory. -1 stands for no row, since 0 is the value a really
    // has there.
    auto onDisk = [other](const char* key) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(other, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_STATIC);
        const int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return value;
    };

    {
        KeyValueStore::Transaction save(store);
        store.SetInt("a", 1);
        store.SetInt("b", 1);
        EXPECT_TRUE(save.Commit()) << "kept, if not yet on disk";
    }
    EXPECT_TRUE(store.HasPendingWrites());
    EXPECT_EQ(store.LastFault(), platform::StoreFault::Locked);
    // Outside a group the result tells whether the value reached the disk: false here, although
    // the new value is kept and read back below.
    EXPECT_FALSE(store.SetInt("a", 2));
    EXPECT_FALSE(store.DeleteKey("gone"));
    // The group's Commit, the SetInt and the DeleteKey each failed once; deleting an absent key
    // counts as an attempt too.
    EXPECT_EQ(store.FailedAttempts(), 3);
    EXPECT_EQ(store.GetInt("a"), 2);
    EXPECT_EQ(store.GetInt("b"), 1);
    EXPECT_EQ(onDisk("a"), 0);
    EXPECT_EQ(onDisk("b"), -1);
    EXPECT_FALSE(store.RetryPendingWrites());

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // One retry writes the gathered state: a arrives as 2 and not as the group's 1, b as 1, and
    // the fault is cleared.
    EXPECT_TRUE(store.RetryPendingWrites());
    EXPECT_FALSE(store.HasPendingWrites());
    EXPECT_FALSE(store.LastFault());
    EXPECT_EQ(onDisk("a"), 2);
    EXPECT_EQ(onDisk("b"), 1);
    sqlite3_close(other);
    EXPECT_TRUE(SetAsideFiles(dir.path(), "progress.db").empty());
}
