// The stores under faults, as a player meets them: another program holding a lock (at start and
// mid-session, in WAL and in rollback-journal mode), a full disk, a read-only file, hand-edited
// values. Each row asserts the stores afterwards (read with SQLite directly) and what the player was
// told (the notice, standard error, volley.log).
//
// The lock holder is a real second process. The full disk and the read-only file come from a disk
// layer under SQLite (a VFS over the ordinary one): a write that would grow a file gets SQLITE_FULL,
// as the ordinary layer answers when the disk has no space left (ENOSPC); a read-only file is opened
// the way the ordinary layer opens a file it may not write (SQLITE_OPEN_READONLY). Both work whether
// or not the tests run as root (root ignores file permissions, so chmod alone proves nothing).
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "PlayerFixture.h"
#include "common/FaultyDisk.h"
#include "base/GameError.h"
#include "data/ClientConstants.h"
#include "platform/KeyValueStore.h"

namespace {

// ---- another program holding a lock ----

// A second process with its own connection to `file`. It runs stages[0] at once and each later stage
// on Next(); it ends (releasing every lock) when the holder goes. It is made before this process
// opens the file: SQLite's lock bookkeeping must not be inherited across fork.
class LockHolder {
public:
    LockHolder(const std::filesystem::path& file, std::vector<std::string> stages) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) _exit(2);
            sqlite3_busy_timeout(db, 3000);
            for (const std::string& stage : stages) {
                const char ok = sqlite3_exec(db, stage.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK ? 'y' : 'n';
                if (write(fromChild[1], &ok, 1) != 1) _exit(3);
                char go = 0;
                if (read(toChild[0], &go, 1) != 1) _exit(0);  // released
            }
            char go = 0;
            while (read(toChild[0], &go, 1) == 1) {
            }
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        toChild_ = toChild[1];
        fromChild_ = fromChild[0];
        Expect();
    }
    ~LockHolder() { Release(); }

    void Next() {
        const char go = 'g';
        ASSERT_EQ(write(toChild_, &go, 1), 1);
        Expect();
    }
    void Release() {
        if (pid_ <= 0) return;
        close(toChild_);
        close(fromChild_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    void Expect() {
        char ok = 0;
        ASSERT_EQ(read(fromChild_, &ok, 1), 1) << "the lock holder ended early";
        ASSERT_EQ(ok, 'y') << "the lock holder's statement failed";
    }
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

// ---- reading the stores as they are on disk ----

void RunSql(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "unix"), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// A value as the file holds it, read with SQLite's ordinary disk layer; nullopt when absent.
std::optional<std::string> StoredText(const std::filesystem::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, "unix") == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT CAST(value AS TEXT) FROM kv WHERE key = ?1", -1, &stmt, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

std::optional<int64_t> StoredCoins(const std::filesystem::path& dir) {
    const auto text = StoredText(dir / "progress.db", "UserData");
    if (!text) return std::nullopt;
    const auto record = UserData::FromJson(*text);
    return record ? std::optional<int64_t>(record->CoinAmount) : std::nullopt;
}

std::vector<std::string> SetAsideFiles(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) found.push_back(name);
    }
    return found;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Count(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A first session that leaves `coins` saved.
void SaveCoins(const std::filesystem::path& dir, int64_t coins) {
    OfflineServerSync server;
    PlayerData player(dir, server);
    player.data.AddCoin(coins, true);
    ASSERT_FALSE(player.data.HasUnsavedProgress());
}

void WriteRecordText(const std::filesystem::path& dir, const std::string& json) {
    RunSql(dir / "progress.db", "UPDATE kv SET value = '" + json + "' WHERE key = 'UserData'");
}

std::filesystem::path DirOf(PlayerData& p) { return p.data.ProgressStore().File().parent_path(); }

constexpr const char* kCannotSave = "cannot save the progress";
constexpr const char* kSavedAgain = "saved again";

struct Faults {
    FaultyDisk& disk;
    std::unique_ptr<LockHolder> lock;
};

struct Outcome {
    std::string startError;  // why the game refused to start; empty when it started
    int notices = 0;         // times the player was shown the save-failure notice
    std::string stderrText;
    std::string logText;     // volley.log
    int64_t coinsInGame = -1;
    std::optional<int64_t> coinsOnDisk;
    std::vector<std::string> setAside;
};

struct Row {
    const char* name;
    std::function<void(const std::filesystem::path&, Faults&)> prepare;
    std::function<void(PlayerData&, Faults&)> play;
    std::function<void(const Outcome&)> check;
};

Outcome Play(const Row& row, FaultyDisk& disk) {
    TempDir dir;
    Faults faults{disk, nullptr};
    row.prepare(dir.path(), faults);
    Outcome out;
    DebugTool::SetLogFile(dir.path() / "volley.log");
    testing::internal::CaptureStderr();
    {
        OfflineServerSync server;
        DataManager::Hooks hooks;
        hooks.saveFailed = [&out] { ++out.notices; };
        try {
            PlayerData player(dir.path(), server, hooks);
            row.play(player, faults);
            out.coinsInGame = player.userData.GetUserData().CoinAmount;
        } catch (const GameError& e) {
            out.startError = e.what();
        }
    }
    out.stderrText = testing::internal::GetCapturedStderr();
    DebugTool::SetLogFile({});
    faults.lock.reset();
    disk.full = disk.readOnly = false;
    out.logText = ReadFile(dir.path() / "volley.log");
    out.coinsOnDisk = StoredCoins(dir.path());
    out.setAside = SetAsideFiles(dir.path());
    return out;
}

// A lock held at start: the game stops with the reason and changes nothing; the next start finds
// every coin.
void ExpectRefusedStartKeepingTheStore(const Outcome& o) {
    EXPECT_NE(o.startError.find("in use by another program"), std::string::npos) << o.startError;
    EXPECT_TRUE(o.setAside.empty());
    EXPECT_EQ(o.coinsOnDisk, 50);
    EXPECT_EQ(o.notices, 0);
}

// Saving failed while a fault lasted, the player was told once, and once the fault went every coin
// reached the disk.
void ExpectToldOnceAndNothingLost(const Outcome& o, int64_t coins) {
    EXPECT_TRUE(o.startError.empty()) << o.startError;
    EXPECT_EQ(o.notices, 1);
    EXPECT_EQ(Count(o.stderrText, kCannotSave), 1u) << o.stderrText;
    EXPECT_EQ(Count(o.logText, kCannotSave), 1u) << o.logText;
    EXPECT_EQ(Count(o.stderrText, kSavedAgain), 1u) << o.stderrText;
    EXPECT_TRUE(o.setAside.empty());
    EXPECT_EQ(o.coinsInGame, coins);
    EXPECT_EQ(o.coinsOnDisk, coins);
}

}  // namespace

TEST(StoreFaults, WhatIsKeptAndWhatThePlayerIsTold) {
    FaultyDisk disk;
    const std::string maxLong = std::to_string(INT64_MAX);
    const std::vector<Row> rows = {
        {"locked at start: WAL, another program in exclusive locking mode",
         [](const std::filesystem::path& dir, Faults& f) {
             SaveCoins(dir, 50);
             f.lock = std::make_unique<LockHolder>(
                 dir / "progress.db",
                 std::vector<std::string>{"PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM kv;"});
         },
         [](PlayerData&, Faults&) { ADD_FAILURE() << "the game started on a locked store"; },
         [](const Outcome& o) { ExpectRefusedStartKeepingTheStore(o); }},
        {"locked at start: rollback journal, another program in an exclusive transaction",
         [](const std::filesystem::path& dir, Faults& f) {
             SaveCoins(dir, 50);
             RunSql(dir / "progress.db", "PRAGMA journal_mode=DELETE");
             f.lock = std::make_unique<LockHolder>(
                 dir / "progress.db",
                 std::vector<std::string>{"BEGIN EXCLUSIVE;"});
         },
         [](PlayerData&, Faults&) { ADD_FAILURE() << "the game started on a locked store"; },
         [](const Outcome& o) { ExpectRefusedStartKeepingTheStore(o); }},
        {"locked mid-session: WAL, another program holding the write lock",
         [](const std::filesystem::path& dir, Faults& f) {
             SaveCoins(dir, 50);
             f.lock = std::make_unique<LockHolder>(dir / "progress.db",
                                                   std::vector<std::string>{"SELECT 1;", "BEGIN IMMEDIATE;"});
         },
         [](PlayerData& p, Faults& f) {
             f.lock->Next();
             p.data.AddCoin(10, true);
             EXPECT_TRUE(p.data.HasUnsavedProgress());
             EXPECT_EQ(StoredCoins(DirOf(p)), 50) << "nothing of the save reached the disk";
             // A short lock is not worth a notice; one that lasts is, once.
             for (int i = 0; i < 40; ++i) p.data.RetryPendingSaves();
             p.data.AddCoin(5, true);
             f.lock.reset();
             EXPECT_TRUE(p.data.RetryPendingSaves());
         },
         [](const Outcome& o) { ExpectToldOnceAndNothingLost(o, 65); }},
        {"locked mid-session: rollback journal, another program reading then writing",
         [](const std::filesystem::path& dir, Faults& f) {
             SaveCoins(dir, 50);
             RunSql(dir / "progress.db", "PRAGMA journal_mode=DELETE");
             // A reader at start keeps the file in rollback-journal mode for this session.
             f.lock = std::make_unique<LockHolder>(
                 dir / "progress.db",
                 std::vector<std::string>{"BEGIN; SELECT count(*) FROM kv;",
                                          "COMMIT; BEGIN IMMEDIATE;"});
         },
         [](PlayerData& p, Faults& f) {
             f.lock->Next();
             p.data.AddCoin(10, true);
             EXPECT_TRUE(p.data.HasUnsavedProgress());
             for (int i = 0; i < 40; ++i) p.data.RetryPendingSaves();
             f.lock.reset();
             p.data.AddCoin(5, true);
             EXPECT_FALSE(p.data.HasUnsavedProgress());
         },
         [](const Outcome& o) { ExpectToldOnceAndNothingLost(o, 65); }},
        {"disk full mid-session, then space back",
         [](const std::filesystem::path& dir, Faults&) { SaveCoins(dir, 50); },
         [](PlayerData& p, Faults& f) {
             f.disk.full = true;
             p.data.AddCoin(10, true);
             for (int pickUp = 0; pickUp < 5; ++pickUp) p.data.AddCoin(1, false);
             p.data.RetryPendingSaves();
             EXPECT_GT(f.disk.refusedWrites, 0);
             EXPECT_TRUE(p.data.HasUnsavedProgress());
             EXPECT_EQ(StoredCoins(DirOf(p)), 50);
             f.disk.full = false;
             p.data.AddCoin(0, true);  // the next save point
             EXPECT_FALSE(p.data.HasUnsavedProgress());
         },
         [](const Outcome& o) {
             ExpectToldOnceAndNothingLost(o, 65);
             EXPECT_NE(o.stderrText.find("disk full"), std::string::npos) << o.stderrText;
         }},
        {"disk full at start, then space back",
         [](const std::filesystem::path& dir, Faults& f) {
             SaveCoins(dir, 50);
             f.disk.full = true;
         },
         [](PlayerData& p, Faults& f) {
             EXPECT_EQ(p.userData.GetUserData().CoinAmount, 50) << "the store opens and reads";
             p.data.AddCoin(10, true);
             // (The store is held for this program alone meanwhile: nobody else can read it.)
             EXPECT_TRUE(p.data.HasUnsavedProgress());
             f.disk.full = false;
             p.data.AddCoin(5, true);
             EXPECT_FALSE(p.data.HasUnsavedProgress());
         },
         [](const Outcome& o) {
             ExpectToldOnceAndNothingLost(o, 65);
             EXPECT_NE(o.stderrText.find("disk full"), std::string::npos) << o.stderrText;
         }},
        {"read-only progress file",
         [](const std::filesystem::path& dir, Faults& f) {
             SaveCoins(dir, 50);
             f.disk.readOnly = true;
         },
         [](PlayerData& p, Faults& f) {
             EXPECT_EQ(p.userData.GetUserData().CoinAmount, 50);
             p.data.AddCoin(10, true);
             p.data.AddCoin(10, true);
             EXPECT_TRUE(p.data.HasUnsavedProgress());
             EXPECT_EQ(StoredCoins(DirOf(p)), 50) << "the file was not written";
             // Made writable again during the session: the next retry opens it anew and saves.
             f.disk.readOnly = false;
             EXPECT_TRUE(p.data.RetryPendingSaves());
         },
         [](const Outcome& o) {
             ExpectToldOnceAndNothingLost(o, 70);
             EXPECT_NE(o.stderrText.find("read-only"), std::string::npos) << o.stderrText;
         }},
        {"hand-edited negative balance",
         [](const std::filesystem::path& dir, Faults&) {
             SaveCoins(dir, 50);
             WriteRecordText(dir, R"({"UserIndex":0,"CoinAmount":-500,"RewardAdsCount":-3})");
         },
         [](PlayerData& p, Faults&) {
             EXPECT_EQ(p.userData.GetUserData().RewardAdsCount, 0);
             p.data.AddCoin(4, true);
         },
         [](const Outcome& o) {
             EXPECT_TRUE(o.setAside.empty());
             EXPECT_EQ(o.notices, 0);
             EXPECT_EQ(o.coinsInGame, 4);
             EXPECT_EQ(o.coinsOnDisk, 4);
         }},
        {"hand-edited balance of 2^63-1",
         [maxLong](const std::filesystem::path& dir, Faults&) {
             SaveCoins(dir, 50);
             WriteRecordText(dir, R"({"UserIndex":0,"CoinAmount":)" + maxLong + "}");
         },
         [](PlayerData& p, Faults&) {
             p.data.AddCoin(4, false);  // a pick-up
             p.data.AddCoin(INT64_MAX, true);
         },
         [](const Outcome& o) {
             EXPECT_TRUE(o.setAside.empty());
             EXPECT_EQ(o.coinsInGame, ClientConstants::MaxCoinAmount);
             EXPECT_EQ(o.coinsOnDisk, ClientConstants::MaxCoinAmount);
         }},
        {"a damaged progress file, the one case that is moved aside",
         [](const std::filesystem::path& dir, Faults&) {
             SaveCoins(dir, 50);
             std::ofstream(dir / "progress.db", std::ios::trunc) << "no longer a database";
         },
         [](PlayerData& p, Faults&) { p.data.AddCoin(3, true); },
         [](const Outcome& o) {
             ASSERT_EQ(o.setAside.size(), 1u);
             EXPECT_EQ(o.setAside[0].rfind("progress.db.corrupt-", 0), 0u) << o.setAside[0];
             EXPECT_NE(o.stderrText.find(o.setAside[0]), std::string::npos) << o.stderrText;
             EXPECT_NE(o.logText.find(o.setAside[0]), std::string::npos) << o.logText;
             EXPECT_EQ(o.notices, 0);
             EXPECT_EQ(o.coinsOnDisk, 3) << "a fresh store, saving again";
         }},
        {"hand-edited counters at their maximum",
         [](const std::filesystem::path& dir, Faults&) {
             SaveCoins(dir, 50);
             RunSql(dir / "progress.db",
                    "UPDATE kv SET value = 2147483647 WHERE key IN ('GetItemCount', 'AdvPlayCount');"
                    "INSERT OR REPLACE INTO kv VALUES('FeverCount', 'int', 2147483647);");
         },
         [](PlayerData& p, Faults&) {
             p.data.SaveItemCount(5);
             p.data.SaveAdvPlayCounter(1);
             p.data.IncreaseFeverCount();
             EXPECT_EQ(p.data.nGetItemCount, INT32_MAX);
             EXPECT_EQ(p.data.nAdvPlayCount, INT32_MAX);
             EXPECT_EQ(StoredText(DirOf(p) / "progress.db", "FeverCount"), std::to_string(INT32_MAX));
             EXPECT_EQ(StoredText(DirOf(p) / "progress.db", "GetItemCount"), std::to_string(INT32_MAX));
         },
         [](const Outcome& o) {
             EXPECT_TRUE(o.setAside.empty());
             EXPECT_EQ(o.coinsOnDisk, 50);
         }},
        {"hand-edited values of the wrong kind",
         [](const std::filesystem::path& dir, Faults&) {
             SaveCoins(dir, 50);
             RunSql(dir / "settings.db", "UPDATE kv SET value = 'loud' WHERE key = 'Sound'");
             RunSql(dir / "progress.db", "UPDATE kv SET kind = 'bool' WHERE key = 'SelectPlane'");
         },
         [](PlayerData& p, Faults&) {
             EXPECT_TRUE(p.data.GetSound());
             EXPECT_EQ(p.data.nSelectPlaneId, 1001);
             p.data.AddCoin(1, true);
         },
         [](const Outcome& o) {
             EXPECT_TRUE(o.setAside.empty()) << "a bad value is not a bad store";
             EXPECT_NE(o.stderrText.find("Sound"), std::string::npos) << o.stderrText;
             EXPECT_NE(o.stderrText.find("SelectPlane"), std::string::npos) << o.stderrText;
             EXPECT_NE(o.logText.find("Sound"), std::string::npos) << o.logText;
             EXPECT_EQ(o.coinsOnDisk, 51);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.check(Play(row, disk));
    }
}
