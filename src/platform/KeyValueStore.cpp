#include "platform/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <ctime>
#include <iostream>
#include <system_error>

#include "base/GameError.h"
#include "base/Log.h"

namespace {

// How long a write waits for another connection's lock before it counts as failed.
constexpr int kBusyTimeoutMs = 2000;

// A value whose kind and stored type disagree means the file was written by something else.
constexpr const char* kBadRowsQuery =
    "SELECT count(*) FROM kv WHERE typeof(key) <> 'text' OR NOT ("
    " (kind = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
    " OR (kind = 'long' AND typeof(value) = 'integer')"
    " OR (kind = 'bool' AND typeof(value) = 'integer' AND value IN (0, 1))"
    " OR (kind = 'string' AND typeof(value) = 'text'))";

std::string CompactUtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    return stamp;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

const char* KeyValueStore::KindName(Kind kind) {
    switch (kind) {
    case Kind::Int: return "int";
    case Kind::Long: return "long";
    case Kind::Bool: return "bool";
    case Kind::String: return "string";
    }
    return "string";
}

KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    if (file_.has_parent_path()) {
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (ec) {
            throw GameError(Format("[KeyValueStore] cannot create the folder {0} for {1}: {2}",
                                   file_.parent_path().string(), file_.filename().string(), ec.message()));
        }
    }
    std::optional<std::string> problem = TryOpen();
    if (!problem) return;
    // No file, so nothing untrusted to move aside: the folder refuses a new one.
    if (!std::filesystem::exists(file_, ec)) {
        throw GameError(Format("[KeyValueStore] cannot create a store at {0}: {1}", file_.string(), *problem));
    }
    SetAside(*problem);
    problem = TryOpen();
    if (problem) {
        throw GameError(Format("[KeyValueStore] cannot create a store at {0}: {1}", file_.string(), *problem));
    }
}

KeyValueStore::~KeyValueStore() {
    if (depth_ > 0) {
        // An unfinished group of writes is dropped whole rather than half kept.
        depth_ = 1;
        Rollback();
    }
    Close();
}

void KeyValueStore::Close() {
    sqlite3_finalize(get_);
    sqlite3_finalize(put_);
    sqlite3_finalize(del_);
    get_ = put_ = del_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::string> KeyValueStore::TryOpen() {
    // A file that is not a database is set aside before SQLite writes anything into or beside it.
    {
        std::error_code ec;
        if (std::filesystem::exists(file_, ec) && std::filesystem::file_size(file_, ec) > 0) {
            std::ifstream in(file_, std::ios::binary);
            char header[16] = {};
            in.read(header, sizeof header);
            if (in.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
                return std::string("not a database");
            }
        }
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    auto fail = [this](std::string reason) -> std::optional<std::string> {
        Close();
        return reason;
    };
    if (rc != SQLITE_OK) {
        std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return fail("cannot open: " + reason);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    {
        Statement check;
        rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &check.stmt, nullptr);
        if (rc != SQLITE_OK) return fail(std::string("integrity check failed: ") + sqlite3_errmsg(db_));
        rc = sqlite3_step(check.stmt);
        if ((rc & 0xff) == SQLITE_BUSY) {
            throw GameError(Format("[KeyValueStore] {0} is in use by another program", file_.string()));
        }
        if (rc != SQLITE_ROW) return fail(std::string("integrity check failed: ") + sqlite3_errmsg(db_));
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!first || std::string_view(first) != "ok") {
            return fail(std::string("integrity check failed: ") + (first ? first : "no answer"));
        }
    }

    // The schema: either our one table, or an empty database that becomes ours.
    bool haveKv = false;
    int otherTables = 0;
    {
        Statement tables;
        sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables.stmt, nullptr);
        while ((rc = sqlite3_step(tables.stmt)) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(tables.stmt, 0));
            if (name && std::string_view(name) == "kv") haveKv = true;
            else ++otherTables;
        }
        if (rc != SQLITE_DONE) return fail(std::string("unreadable schema: ") + sqlite3_errmsg(db_));
    }
    if (haveKv) {
        Statement columns;
        sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &columns.stmt, nullptr);
        std::string shape;
        while (sqlite3_step(columns.stmt) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.stmt, 1));
            shape += name ? name : "?";
            shape += sqlite3_column_int(columns.stmt, 5) ? "*," : ",";
        }
        if (shape != "key*,kind,value,") return fail("not a key-value store (table kv has columns " + shape + ")");
        Statement bad;
        sqlite3_prepare_v2(db_, kBadRowsQuery, -1, &bad.stmt, nullptr);
        if (sqlite3_step(bad.stmt) != SQLITE_ROW) return fail(std::string("unreadable: ") + sqlite3_errmsg(db_));
        const int64_t badRows = sqlite3_column_int64(bad.stmt, 0);
        if (badRows > 0) return fail(Format("{0} values of the wrong kind", badRows));
    } else if (otherTables > 0) {
        return fail("not a key-value store (no table kv)");
    }

    // Only now, with the content trusted, may the file be changed.
    {
        Statement mode;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(mode.stmt);
        if (rc != SQLITE_ROW) {
            if ((rc & 0xff) == SQLITE_BUSY) {
                throw GameError(Format("[KeyValueStore] {0} is in use by another program", file_.string()));
            }
            return fail(std::string("unreadable: ") + sqlite3_errmsg(db_));
        }
        const auto* journal = reinterpret_cast<const char*>(sqlite3_column_text(mode.stmt, 0));
        if (!journal || std::string_view(journal) != "wal") {
            return fail("cannot switch to the WAL journal");
        }
    }
    if (!Exec("PRAGMA synchronous=FULL")) return fail(std::string("unreadable: ") + sqlite3_errmsg(db_));
    fullSync_ = true;

    if (!haveKv && !Exec("CREATE TABLE kv(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL)")) {
        return fail(std::string("cannot create the table: ") + sqlite3_errmsg(db_));
    }

    if (sqlite3_prepare_v2(db_, "SELECT kind, value FROM kv WHERE key = ?1", -1, &get_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT INTO kv(key, kind, value) VALUES(?1, ?2, ?3)"
                           " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &put_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &del_, nullptr) != SQLITE_OK) {
        return fail(std::string("cannot prepare: ") + sqlite3_errmsg(db_));
    }
    return std::nullopt;
}

void KeyValueStore::SetAside(const std::string& reason) {
    Close();
    const std::string base = file_.string() + ".corrupt-" + CompactUtcStamp();
    std::filesystem::path aside = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    std::filesystem::rename(file_, aside, ec);
    if (ec && std::filesystem::exists(file_)) {
        throw GameError(Format("[KeyValueStore] {0} is unreadable ({1}) and cannot be moved aside: {2}", file_.string(),
                               reason, ec.message()));
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::filesystem::path companion = file_.string() + suffix;
        if (std::filesystem::exists(companion, ec)) {
            std::filesystem::rename(companion, aside.string() + suffix, ec);
            // A companion that stays behind must not be replayed into the fresh store.
            if (ec) std::filesystem::remove(companion, ec);
        }
    }
    setAsideFile_ = aside;
    const std::string message = Format("[KeyValueStore] {0} was unreadable ({1}); kept as {2}, starting a fresh store",
                                       file_.string(), reason, aside.string());
    Log::Error("{0}", message);
    std::cerr << message << '\n';
}

bool KeyValueStore::SyncsEveryCommit() const {
    Statement query;
    return db_ && sqlite3_prepare_v2(db_, "PRAGMA synchronous", -1, &query.stmt, nullptr) == SQLITE_OK &&
           sqlite3_step(query.stmt) == SQLITE_ROW && sqlite3_column_int(query.stmt, 0) >= 2;  // FULL or EXTRA
}

void KeyValueStore::SetFullSync(bool full) {
    if (full == fullSync_ || !db_) return;
    if (Exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL")) fullSync_ = full;
}

bool KeyValueStore::Exec(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

template <typename Read>
bool KeyValueStore::Lookup(std::string_view key, std::optional<Kind> kind, Read read) const {
    sqlite3_reset(get_);
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bool found = false;
    if (sqlite3_step(get_) == SQLITE_ROW) {
        const auto* storedKind = reinterpret_cast<const char*>(sqlite3_column_text(get_, 0));
        if (!kind || (storedKind && std::string_view(storedKind) == KindName(*kind))) {
            read(get_);
            found = true;
        }
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return found;
}

bool KeyValueStore::ReadNumber(std::string_view key, Kind kind, int64_t& out) const {
    return Lookup(key, kind, [&out](sqlite3_stmt* row) { out = sqlite3_column_int64(row, 1); });
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t defaultValue) const {
    int64_t value = 0;
    return ReadNumber(key, Kind::Int, value) ? static_cast<int32_t>(value) : defaultValue;
}

int64_t KeyValueStore::GetLong(std::string_view key, int64_t defaultValue) const {
    int64_t value = 0;
    return ReadNumber(key, Kind::Long, value) ? value : defaultValue;
}

bool KeyValueStore::GetBool(std::string_view key, bool defaultValue) const {
    int64_t value = 0;
    return ReadNumber(key, Kind::Bool, value) ? value != 0 : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::string result(defaultValue);
    Lookup(key, Kind::String, [&result](sqlite3_stmt* row) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        const int size = sqlite3_column_bytes(row, 1);
        result.assign(text ? text : "", text ? static_cast<size_t>(size) : 0);
    });
    return result;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    return Lookup(key, std::nullopt, [](sqlite3_stmt*) {});
}

bool KeyValueStore::Write(std::string_view key, Kind kind, int64_t number, std::string_view text) {
    sqlite3_reset(put_);
    sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(put_, 2, KindName(kind), -1, SQLITE_STATIC);
    if (kind == Kind::String) {
        sqlite3_bind_text(put_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_int64(put_, 3, number);
    }
    const int rc = sqlite3_step(put_);
    sqlite3_reset(put_);
    sqlite3_clear_bindings(put_);
    if (rc == SQLITE_DONE) return true;
    if (depth_ > 0) failedInTransaction_ = true;
    Log::Error("[KeyValueStore] cannot write {0} to {1}: {2}", key, file_.string(), sqlite3_errmsg(db_));
    return false;
}

bool KeyValueStore::SetInt(std::string_view key, int32_t value) { return Write(key, Kind::Int, value, {}); }
bool KeyValueStore::SetLong(std::string_view key, int64_t value) { return Write(key, Kind::Long, value, {}); }
bool KeyValueStore::SetBool(std::string_view key, bool value) { return Write(key, Kind::Bool, value ? 1 : 0, {}); }
bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    return Write(key, Kind::String, 0, value);
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    sqlite3_reset(del_);
    sqlite3_bind_text(del_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(del_);
    sqlite3_reset(del_);
    sqlite3_clear_bindings(del_);
    if (rc == SQLITE_DONE) return true;
    if (depth_ > 0) failedInTransaction_ = true;
    Log::Error("[KeyValueStore] cannot delete {0} from {1}: {2}", key, file_.string(), sqlite3_errmsg(db_));
    return false;
}

void KeyValueStore::Begin() {
    if (depth_++ > 0) return;
    failedInTransaction_ = false;
    // IMMEDIATE takes the write lock now, so a busy store fails here rather than at commit.
    if (!Exec("BEGIN IMMEDIATE")) {
        failedInTransaction_ = true;
        Log::Error("[KeyValueStore] cannot start a transaction on {0}: {1}", file_.string(), sqlite3_errmsg(db_));
    }
}

bool KeyValueStore::Commit() {
    if (depth_ == 0) return true;
    if (--depth_ > 0) return !failedInTransaction_;
    if (failedInTransaction_) {
        // All or nothing: one failed write drops the whole group.
        Exec("ROLLBACK");
        Log::Error("[KeyValueStore] a write failed; nothing of this save was kept in {0}", file_.string());
        return false;
    }
    if (!Exec("COMMIT")) {
        Log::Error("[KeyValueStore] cannot commit to {0}: {1}", file_.string(), sqlite3_errmsg(db_));
        Exec("ROLLBACK");
        return false;
    }
    return true;
}

void KeyValueStore::Rollback() {
    if (depth_ == 0) return;
    if (depth_ > 1) {
        // An inner group that gives up spoils the outer one: it will not commit half a save.
        --depth_;
        failedInTransaction_ = true;
        return;
    }
    depth_ = 0;
    if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
}
