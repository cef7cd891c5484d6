/*
 * Keeps typed values under text keys in one SQLite table, with the whole content held in memory so
 * that reads never wait for the disk. Opening checks the file, loads every sound row and moves a
 * damaged file aside for a fresh one. A write goes into a waiting map and is flushed in one
 * transaction; if that fails it stays there, visible to reads, until a later flush succeeds.
 * Between Begin and the outermost Commit, writes collect in a staging map instead. Reads look
 * through staged, waiting and stored values in that order.
 */
#include "platform/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "platform/Log.h"

namespace {

// Opening may wait for a short lock of another program: nothing is on screen yet.
constexpr int kOpenBusyTimeoutMs = 2000;
// A write on the frame's time waits only this long for another connection's lock; a write that
// does not get it is kept and tried again later.
constexpr int kWriteBusyTimeoutMs = 5;

// UTC time to the second, in 16 characters without colons or spaces, so it can be part of a file
// name. Two calls within one second give the same text; SetAside deals with that.
std::string CompactUtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    return stamp;
}

// Finalizes its statement on every way out of a scope, early returns included. A statement that
// was never prepared is null, which SQLite accepts as nothing to do.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// The text is fetched before the byte count, because the fetch may convert the column and the
// count must be that of the converted text. The count keeps zero bytes inside a value; an SQL NULL
// becomes an empty string.
std::string Text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

void Warn(const std::string& message) { platform::LogMessage(platform::LogType::Warning, message); }

}  // namespace

namespace platform {

const char* StoreFaultName(StoreFault fault) {
    switch (fault) {
    case StoreFault::Locked: return "locked by another program";
    case StoreFault::DiskFull: return "disk full";
    case StoreFault::Io: return "disk error";
    case StoreFault::ReadOnly: return "read-only";
    case StoreFault::Corrupt: return "damaged";
    }
    // Reached only by a value outside the enum.
    return "disk error";
}

// Connections here report extended codes, which carry the primary code in the low byte: 517 (a
// kind of busy) is 2 * 256 + 5, and 5 is SQLITE_BUSY. Codes not listed count as disk errors, so
// they never lead to a file being moved aside as damaged.
StoreFault StoreFaultFromSqlite(int resultCode) {
    switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StoreFault::Locked;
    case SQLITE_FULL: return StoreFault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH: return StoreFault::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return StoreFault::Corrupt;
    default: return StoreFault::Io;
    }
}

}  // namespace platform

using platform::StoreError;
using platform::StoreFault;

// These names are what the kind column holds on disk, so they must stay the same and match
// KindFromName. A renamed one would make existing rows of that kind load as damaged.
const char* KeyValueStore::KindName(Kind kind) {
    switch (kind) {
    case Kind::Int: return "int";
    case Kind::Long: return "long";
    case Kind::Bool: return "bool";
    case Kind::String: return "string";
    }
    return "string";
}

// An unknown name gives nullopt, which makes TryOpen skip the row and list its key as damaged.
std::optional<KeyValueStore::Kind> KeyValueStore::KindFromName(std::string_view name) {
    if (name == "int") return Kind::Int;
    if (name == "long") return Kind::Long;
    if (name == "bool") return Kind::Bool;
    if (name == "string") return Kind::String;
    return std::nullopt;
}

// Ends with an open, loaded store or throws StoreError. There are up to three attempts: a normal
// one, one in exclusive mode after a disk fault, and one on a fresh file after the old one was
// moved aside.
KeyValueStore::KeyValueStore(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ec;
    // A bare file name has no parent path and needs no folder. A folder that already exists is not
    // an error.
    if (file_.has_parent_path()) {
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (ec) {
            throw StoreError(StoreFault::ReadOnly, file_,
                             "[KeyValueStore] cannot create the folder " + file_.parent_path().string() + " for " +
                                 file_.filename().string() + ": " + ec.message());
        }
    }
    std::optional<std::string> problem;
    try {
        problem = TryOpen();
    } catch (const StoreError& e) {
        // On a full or failing disk the shared index beside the file (-shm) may not be made. With the
        // lock held for this connection alone SQLite keeps that index in memory, so the store can
        // still be read, and written once the disk takes writes again.
        if (e.fault() != StoreFault::Io && e.fault() != StoreFault::DiskFull) throw;
        Warn("[KeyValueStore] " + file_.string() + ": " + e.what() + "; opening it for this program alone");
        exclusive_ = true;
        problem = TryOpen();
    }
    if (problem) {
        // No file, so nothing untrusted to move aside: the folder refuses a new one.
        if (!std::filesystem::exists(file_, ec)) {
            throw StoreError(StoreFault::ReadOnly, file_,
                             "[KeyValueStore] cannot create a store at " + file_.string() + ": " + *problem);
        }
        SetAside(*problem);
        // The old file is out of the way now, so this attempt creates a new one. If that is
        // refused too there is nothing left to try.
        problem = TryOpen();
        if (problem) {
            throw StoreError(StoreFault::Corrupt, file_,
                             "[KeyValueStore] cannot create a store at " + file_.string() + ": " + *problem);
        }
    }
    // TryOpen left the longer opening timeout on the connection; from here on writes run on the
    // frame's time.
    sqlite3_busy_timeout(db_, kWriteBusyTimeoutMs);
}

KeyValueStore::~KeyValueStore() {
    // An unfinished group of writes is dropped whole rather than half kept; kept writes get one
    // last, more patient attempt.
    staged_.clear();
    depth_ = 0;
    if (db_ && !pending_.empty()) {
        sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
        if (!Flush()) Warn("[KeyValueStore] " + file_.string() + ": writes not kept at closing: " + lastFaultMessage_);
    }
    Close();
}

// Can be called again at any time, as everything is null afterwards. The _v2 close matters:
// TryOpen calls this while a local Statement is still alive, and SQLite then frees the connection
// only once that statement is finalized.
void KeyValueStore::Close() {
    sqlite3_finalize(put_);
    sqlite3_finalize(del_);
    put_ = del_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Returns nullopt when the store is open and loaded, or a reason when the file may be moved aside;
// throws StoreError when the fault says nothing about the content. Both failures leave the
// connection closed, so the constructor can simply call it again. The checks come first and the
// changes to the file last.
std::optional<std::string> KeyValueStore::TryOpen() {
    // An earlier attempt may have loaded some rows before it failed; they must not mix with this
    // one's.
    stored_.clear();
    damagedKeys_.clear();
    wal_ = false;
    // A file that is not a database is set aside before SQLite writes anything into or beside it.
    {
        std::error_code ec;
        // A file of zero bytes passes, since SQLite takes it for a new, empty database.
        if (std::filesystem::exists(file_, ec) && std::filesystem::file_size(file_, ec) > 0) {
            std::ifstream in(file_, std::ios::binary);
            char header[16] = {};
            in.read(header, sizeof header);
            // The literal has 15 characters and its closing zero is the 16th byte of the header,
            // so comparing 16 bytes is intended. A file shorter than that fails on the count.
            if (in.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0) {
                return std::string("not a database");
            }
        }
    }
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use the
    // store at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the better
        // message and still has to be closed; it is null only when it could not be allocated.
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        Close();
        return "cannot open: " + reason;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    // Has to come before the first access to the database: only then does SQLite keep the WAL
    // index in memory and do without the -shm file.
    if (exclusive_) Exec("PRAGMA locking_mode=EXCLUSIVE");

    // Only damage may come back as a reason to move the file aside; a lock or a failing disk says
    // nothing about the content and leaves the file where it is.
    auto check = [this](int code, const std::string& what) -> std::optional<std::string> {
        // The message belongs to the connection, so it is copied before Close.
        const std::string message = what + ": " + sqlite3_errmsg(db_);
        const StoreFault fault = platform::StoreFaultFromSqlite(code);
        Close();
        if (fault == StoreFault::Corrupt) return message;
        throw StoreError(fault, file_,
                         "[KeyValueStore] cannot open " + file_.string() + " (" + platform::StoreFaultName(fault) +
                             "): " + message);
    };

    {
        Statement integrity;
        rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check", -1, &integrity.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(integrity.stmt);
        // Damage found by the check still arrives as a row. No row at all means the check could
        // not run, for instance because of a lock, and the code decides what that means.
        if (rc != SQLITE_ROW) return check(rc, "cannot run the integrity check");
        const std::string first = Text(integrity.stmt, 0);
        if (first != "ok") {
            Close();
            return "integrity check failed: " + (first.empty() ? std::string("no answer") : first);
        }
    }

    // The schema: either our one table, or an empty database that becomes ours.
    bool haveKv = false;
    // Counts only when kv is absent: kv beside other tables is accepted, other tables without kv
    // are refused, and no tables at all means a new store.
    int otherTables = 0;
    {
        Statement tables;
        rc = sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables.stmt, nullptr);
        if (rc != SQLITE_OK) return check(rc, "unreadable schema");
        while ((rc = sqlite3_step(tables.stmt)) == SQLITE_ROW) {
            if (Text(tables.stmt, 0) == "kv") haveKv = true;
            else ++otherTables;
        }
        if (rc != SQLITE_DONE) return check(rc, "unreadable schema");
    }
    if (haveKv) {
        Statement columns;
        rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(kv)", -1, &columns.stmt, nullptr);
        if (rc != SQLITE_OK) return check(rc, "unreadable schema");
        std::string shape;
        while (sqlite3_step(columns.stmt) == SQLITE_ROW) {
            shape += Text(columns.stmt, 1);
            // Column 1 of the answer is the name and column 5 is non-zero for a primary key. The
            // table created below therefore gives "key*," + "kind," + "value,". Declared types are
            // not compared; the rows are checked one by one instead.
            shape += sqlite3_column_int(columns.stmt, 5) ? "*," : ",";
        }
        if (shape != "key*,kind,value,") {
            Close();
            return "not a key-value store (table kv has columns " + shape + ")";
        }
        // The whole content, once: reads never touch the file again.
        Statement rows;
        // The typeof columns are needed because SQLite converts on reading: the text "abc" fetched
        // as a number would be 0 and look like a valid int.
        rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value, typeof(key), typeof(value) FROM kv", -1, &rows.stmt,
                                nullptr);
        if (rc != SQLITE_OK) return check(rc, "unreadable");
        while ((rc = sqlite3_step(rows.stmt)) == SQLITE_ROW) {
            const std::string key = Text(rows.stmt, 0);
            const std::optional<Kind> kind = KindFromName(Text(rows.stmt, 1));
            const std::string keyType = Text(rows.stmt, 3), valueType = Text(rows.stmt, 4);
            const int64_t number = sqlite3_column_int64(rows.stmt, 2);
            // A value whose kind and stored type disagree was written by something else.
            bool sound = kind && keyType == "text";
            if (sound) {
                switch (*kind) {
                // The range check lets GetInt narrow to 32 bits without loss: 2147483648 stored as
                // an int is refused here.
                case Kind::Int: sound = valueType == "integer" && number >= INT32_MIN && number <= INT32_MAX; break;
                case Kind::Long: sound = valueType == "integer"; break;
                case Kind::Bool: sound = valueType == "integer" && (number == 0 || number == 1); break;
                case Kind::String: sound = valueType == "text"; break;
                }
            }
            if (!sound) {
                // The row stays in the file and only reads as absent. Setting the same text key
                // later replaces it through the upsert.
                damagedKeys_.push_back(key);
                continue;
            }
            Value value{*kind, number, {}};
            if (*kind == Kind::String) value.text = Text(rows.stmt, 2);
            stored_.insert_or_assign(key, std::move(value));
        }
        if (rc != SQLITE_DONE) return check(rc, "unreadable");
    } else if (otherTables > 0) {
        Close();
        return "not a key-value store (no table kv)";
    }
    if (!damagedKeys_.empty()) {
        std::string keys;
        for (const std::string& key : damagedKeys_) keys += (keys.empty() ? "" : ", ") + key;
        Warn("[KeyValueStore] " + file_.string() + ": values of the wrong kind read as absent: " + keys);
    }

    // Only now, with the content trusted, may the file be changed. A switch that does not happen now
    // (locked, read-only, full) is tried again before the next write.
    EnsureWal();
    if (!haveKv) {
        // The value column has no declared type on purpose: SQLite then stores integers as
        // integers and text as text, which the typeof check at loading relies on.
        rc = Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL)");
        if (rc != SQLITE_OK) return check(rc, "cannot create the table");
    }
    // Both statements live as long as the connection and are reused by each flush. The upsert
    // makes a set work whether or not the key has a row.
    if ((rc = sqlite3_prepare_v2(db_,
                                 "INSERT INTO kv(key, kind, value) VALUES(?1, ?2, ?3)"
                                 " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                                 -1, &put_, nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db_, "DELETE FROM kv WHERE key = ?1", -1, &del_, nullptr)) != SQLITE_OK) {
        return check(rc, "cannot prepare");
    }
    return std::nullopt;
}

// Switches to write-ahead logging once per connection. False is no fault: callers go on in the
// journal mode the file has, and the next flush asks again.
bool KeyValueStore::EnsureWal() {
    if (wal_) return true;
    Statement mode;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(mode.stmt);
    if (rc != SQLITE_ROW || Text(mode.stmt, 0) != "wal") return false;
    wal_ = true;
    fullSync_ = true;
    Exec("PRAGMA synchronous=FULL");
    return true;
}

// Renames the damaged file and its companions under one new base name, so the set stays together.
// Throws if the file cannot be moved, as a fresh store could not be made in its place.
void KeyValueStore::SetAside(const std::string& reason) {
    Close();
    const std::string base = file_.string() + ".corrupt-" + CompactUtcStamp();
    std::filesystem::path aside = base;
    std::error_code ec;
    // A name already taken gets a number: the plain stamp first, then "-2", "-3" and so on.
    for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    std::filesystem::rename(file_, aside, ec);
    // A failed rename matters only while the file is still there; if it is gone, its place is free
    // anyway.
    if (ec && std::filesystem::exists(file_)) {
        throw StoreError(StoreFault::Io, file_,
                         "[KeyValueStore] " + file_.string() + " is damaged (" + reason +
                             ") and cannot be moved aside: " + ec.message());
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
    setAsideReason_ = reason;
    Warn("[KeyValueStore] " + file_.string() + " was damaged (" + reason + "); kept as " + aside.string() +
         ", starting a fresh store");
}

bool KeyValueStore::SyncsEveryCommit() const {
    Statement query;
    return db_ && sqlite3_prepare_v2(db_, "PRAGMA synchronous", -1, &query.stmt, nullptr) == SQLITE_OK &&
           sqlite3_step(query.stmt) == SQLITE_ROW && sqlite3_column_int(query.stmt, 0) >= 2;  // FULL or EXTRA
}

void KeyValueStore::SetFullSync(bool full) {
    if (full == fullSync_ || !db_) return;
    // The flag changes only when SQLite took the setting, so a failed call can be repeated and is
    // not skipped as already done.
    if (Exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL") == SQLITE_OK) fullSync_ = full;
}

int KeyValueStore::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

// The newest layer that knows the key decides. An entry without a value is a deletion and ends the
// search: with 5 in stored_ and a waiting delete in pending_, the key is absent. The pointer leads
// into the maps, so use it before the next write.
const KeyValueStore::Value* KeyValueStore::Find(std::string_view key) const {
    if (depth_ > 0) {
        if (const auto it = staged_.find(key); it != staged_.end()) return it->second ? &*it->second : nullptr;
    }
    if (const auto it = pending_.find(key); it != pending_.end()) return it->second ? &*it->second : nullptr;
    const auto it = stored_.find(key);
    return it == stored_.end() ? nullptr : &it->second;
}

// Kinds are not converted: a key written with SetInt gives GetLong its default.
const KeyValueStore::Value* KeyValueStore::FindKind(std::string_view key, Kind kind) const {
    const Value* value = Find(key);
    return value && value->kind == kind ? value : nullptr;
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t defaultValue) const {
    const Value* value = FindKind(key, Kind::Int);
    return value ? static_cast<int32_t>(value->number) : defaultValue;
}

int64_t KeyValueStore::GetLong(std::string_view key, int64_t defaultValue) const {
    const Value* value = FindKind(key, Kind::Long);
    return value ? value->number : defaultValue;
}

bool KeyValueStore::GetBool(std::string_view key, bool defaultValue) const {
    const Value* value = FindKind(key, Kind::Bool);
    return value ? value->number != 0 : defaultValue;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = FindKind(key, Kind::String);
    return value ? value->text : std::string(defaultValue);
}

// True for a value of whatever kind, so a getter of another kind may still return its default.
bool KeyValueStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

// An empty value means delete. Inside a group the result is true and says nothing about the disk.
// Outside one, false means the write is not on disk yet, but it waits in pending_ and reads
// already see it.
bool KeyValueStore::Write(std::string_view key, std::optional<Value> value) {
    if (depth_ > 0) {
        staged_.insert_or_assign(std::string(key), std::move(value));
        return true;
    }
    pending_.insert_or_assign(std::string(key), std::move(value));
    return Flush();
}

bool KeyValueStore::SetInt(std::string_view key, int32_t value) { return Write(key, Value{Kind::Int, value, {}}); }
bool KeyValueStore::SetLong(std::string_view key, int64_t value) { return Write(key, Value{Kind::Long, value, {}}); }
bool KeyValueStore::SetBool(std::string_view key, bool value) {
    return Write(key, Value{Kind::Bool, value ? 1 : 0, {}});
}
bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    return Write(key, Value{Kind::String, 0, std::string(value)});
}
bool KeyValueStore::DeleteKey(std::string_view key) { return Write(key, std::nullopt); }

void KeyValueStore::Fail(int resultCode, std::string message) {
    lastFault_ = platform::StoreFaultFromSqlite(resultCode);
    // The count goes back to 0 only after a successful flush, so a disk that stays full logs one
    // line and not one for every attempt.
    lastFaultMessage_ = std::move(message);
    // The first failure of a run of them is worth a line; the caller decides what the player sees.
    if (failedAttempts_++ == 0) {
        Warn("[KeyValueStore] " + file_.string() + " (" + platform::StoreFaultName(*lastFault_) +
             "): " + lastFaultMessage_ + "; the writes are kept and tried again");
    }
}

// Builds a complete second connection before giving up the first, so a failure leaves the store as
// it was. CREATE is left out so that a file that has vanished is not replaced by an empty one.
bool KeyValueStore::ReopenWritable() {
    // A connection that found the file read-only stays so; one made now sees whether it still is.
    // The content is in memory, so nothing needs reading again.
    sqlite3* fresh = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    // Opening can succeed read-only when the file may not be written, so success alone is not
    // enough.
    if (sqlite3_open_v2(file_.c_str(), &fresh, flags, nullptr) != SQLITE_OK || sqlite3_db_readonly(fresh, "main") != 0) {
        sqlite3_close_v2(fresh);
        return false;
    }
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_extended_result_codes(fresh, 1);
    sqlite3_busy_timeout(fresh, kWriteBusyTimeoutMs);
    if (exclusive_) sqlite3_exec(fresh, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    // Preparing reads the schema, so a file without a fitting kv table is turned down here.
    if (sqlite3_prepare_v2(fresh,
                           "INSERT INTO kv(key, kind, value) VALUES(?1, ?2, ?3)"
                           " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &put, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(fresh, "DELETE FROM kv WHERE key = ?1", -1, &del, nullptr) != SQLITE_OK) {
        sqlite3_finalize(put);
        sqlite3_finalize(del);
        sqlite3_close_v2(fresh);
        return false;
    }
    Close();
    db_ = fresh;
    put_ = put;
    del_ = del;
    wal_ = false;
    const bool full = fullSync_;
    fullSync_ = true;
    EnsureWal();
    SetFullSync(full);
    return true;
}

// Writes everything waiting in one transaction, and touches the maps only after COMMIT, so any
// failure leaves pending_ whole for the next try. True means nothing is waiting.
bool KeyValueStore::Flush() {
    if (pending_.empty()) return true;
    if (lastFault_ == StoreFault::ReadOnly && sqlite3_db_readonly(db_, "main") == 1) ReopenWritable();
    EnsureWal();
    // IMMEDIATE takes the write lock now, so a busy store fails here, before anything is written.
    int rc = Exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        Fail(rc, std::string("cannot start a transaction: ") + sqlite3_errmsg(db_));
        return false;
    }
    for (const auto& [key, value] : pending_) {
        // An entry without a value is a delete; deleting a key that has no row also ends in
        // SQLITE_DONE.
        sqlite3_stmt* stmt = value ? put_ : del_;
        sqlite3_reset(stmt);
        // SQLITE_STATIC makes no copy: the key and text stay in pending_, which does not change
        // before the bindings are cleared below.
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (value) {
            sqlite3_bind_text(stmt, 2, KindName(value->kind), -1, SQLITE_STATIC);
            if (value->kind == Kind::String) {
                sqlite3_bind_text(stmt, 3, value->text.data(), static_cast<int>(value->text.size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(stmt, 3, value->number);
            }
        }
        rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) {
            // The message is copied before the ROLLBACK, which would replace it. After some
            // errors, such as a full disk, SQLite may have rolled back by itself; autocommit is
            // then on again and another ROLLBACK would fail.
            const std::string message = "cannot write " + key + ": " + sqlite3_errmsg(db_);
            if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
            Fail(rc, message);
            return false;
        }
    }
    rc = Exec("COMMIT");
    if (rc != SQLITE_OK) {
        const std::string message = std::string("cannot commit: ") + sqlite3_errmsg(db_);
        // A COMMIT that fails on a lock leaves the transaction open. Ending it lets the next flush
        // begin a new one.
        if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
        Fail(rc, message);
        return false;
    }
    // The file now holds these writes, so memory follows: values replace the stored ones and
    // deletions remove them.
    for (auto& [key, value] : pending_) {
        if (value) stored_.insert_or_assign(key, std::move(*value));
        else if (const auto it = stored_.find(key); it != stored_.end()) stored_.erase(it);
    }
    pending_.clear();
    if (failedAttempts_ > 0) Warn("[KeyValueStore] " + file_.string() + " takes writes again");
    lastFault_.reset();
    lastFaultMessage_.clear();
    failedAttempts_ = 0;
    return true;
}

// During an open group nothing is written; the answer then only tells whether older writes are
// still waiting.
bool KeyValueStore::RetryPendingWrites() { return depth_ > 0 ? pending_.empty() : Flush(); }

// Groups nest by counting, and only the outermost one starts with an empty staging map.
void KeyValueStore::Begin() {
    if (depth_++ > 0) return;
    staged_.clear();
    spoiled_ = false;
}

// False means the group was dropped, not that the disk failed: an accepted group whose flush fails
// still returns true and waits in pending_. For example Begin, Begin, Rollback, Commit goes to
// depth 2, then 1 with spoiled_ set, then 0, and returns false with nothing kept. Without an open
// group it does nothing.
bool KeyValueStore::Commit() {
    if (depth_ == 0) return true;
    if (--depth_ > 0) return !spoiled_;
    if (spoiled_) {
        // All or nothing: an inner group that gave up drops the whole group.
        staged_.clear();
        return false;
    }
    // A staged entry replaces an older waiting one for the same key, so only the last value
    // reaches the file.
    for (auto& [key, value] : staged_) pending_.insert_or_assign(key, std::move(value));
    staged_.clear();
    Flush();
    return true;
}

// Forgets the outermost group's writes at once. For an inner group the staged values stay readable
// until the outermost one ends, and are dropped then.
void KeyValueStore::Rollback() {
    if (depth_ == 0) return;
    if (depth_ > 1) {
        // An inner group that gives up spoils the outer one: it will not commit half a save.
        --depth_;
        spoiled_ = true;
        return;
    }
    depth_ = 0;
    staged_.clear();
}
