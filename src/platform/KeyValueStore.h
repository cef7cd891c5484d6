#pragma once
// A durable key-value store: 32-bit and 64-bit integers, booleans and strings by key.
// One SQLite file (WAL journal, synchronous=FULL unless deferred) with the single table
//   kv(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL), kind one of int|long|bool|string.
//
// The whole content is read once at opening and reads are answered from memory: a read never waits
// for the disk or for another program's lock. Every write outside a transaction is its own
// transaction; a Transaction groups many writes into one, so a crash or kill leaves either all of
// them or none.
//
// A write the disk does not take at once (another program holds the lock, the disk is full, the file
// is read-only) is kept in memory and written, with every later write, by the next write or
// RetryPendingWrites: all of them in one transaction, so the file always holds one whole state and
// the newest values win. Nothing is ever written statement by statement outside a transaction. A
// write waits for another connection's lock only a few milliseconds, so it never holds up a frame.
//
// At opening, only a file that is not a sound store (not a database, another schema, a failed
// integrity check) is set aside: renamed to "<name>.corrupt-<UTC time>" with its -wal and -shm files,
// and a fresh store is started in its place. A file that is only locked, on a full disk or read-only
// is never moved. On a disk too full for the -shm index beside a WAL file, the store is opened with
// its lock held for this connection alone (SQLite then keeps that index in memory): it reads, and
// writes once there is space again. A row whose kind and value disagree (hand-edited) reads as absent and is listed in
// DamagedKeys(); the next write of that key replaces it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StoreError.h"

struct sqlite3;
struct sqlite3_stmt;

class KeyValueStore {
public:
    // Opens or creates the store. Throws platform::StoreError when the file cannot be opened or read
    // (locked by another program beyond a short wait, an unwritable folder for a new store, a failing
    // disk) or when an untrusted file cannot be moved aside; the file is then left untouched.
    explicit KeyValueStore(std::filesystem::path file);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A read returns the default when the key is absent or holds another kind.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    int64_t GetLong(std::string_view key, int64_t defaultValue = 0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Outside a transaction: true when the write is on disk, false when it is kept in memory for a
    // later attempt (LastFault says why). Inside one, the write waits for the Commit.
    bool SetInt(std::string_view key, int32_t value);
    bool SetLong(std::string_view key, int64_t value);
    bool SetBool(std::string_view key, bool value);
    bool SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);

    // Begin/Commit nest: only the outermost Commit hands the writes on. A Rollback at any depth drops
    // every write since the outermost Begin. Commit returns false only when the group was dropped (an
    // inner group gave up); a group the disk did not take yet is kept pending and counts as kept.
    void Begin();
    bool Commit();
    void Rollback();
    bool InTransaction() const { return depth_ > 0; }

    // Writes every pending write in one transaction. True when nothing is pending afterwards.
    bool RetryPendingWrites();
    bool HasPendingWrites() const { return !pending_.empty(); }
    // Why the last attempt to write failed; empty once a write succeeds.
    const std::optional<platform::StoreFault>& LastFault() const { return lastFault_; }
    const std::string& LastFaultMessage() const { return lastFaultMessage_; }
    // Attempts that failed in a row (0 after a success).
    int FailedAttempts() const { return failedAttempts_; }

    // Groups writes: commits when asked, rolls back when it goes out of scope uncommitted
    // (an exception in the middle of a save leaves the previous save whole).
    class Transaction {
    public:
        explicit Transaction(KeyValueStore& store) : store_(store) { store_.Begin(); }
        ~Transaction() {
            if (!done_) store_.Rollback();
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool Commit() {
            done_ = true;
            return store_.Commit();
        }

    private:
        KeyValueStore& store_;
        bool done_ = false;
    };

    // While one lives, commits do not wait for the disk (synchronous=NORMAL). A crash or kill still leaves
    // the old write or the new one whole, as the WAL keeps every commit whole; only a power cut can take
    // back the newest of them, and the next ordinary commit makes them durable with its own sync. For
    // frequent small saves on the frame's time, such as coins picked up during play.
    class DeferredSync {
    public:
        explicit DeferredSync(KeyValueStore& store) : store_(store), was_(store.fullSync_) { store_.SetFullSync(false); }
        ~DeferredSync() { store_.SetFullSync(was_); }
        DeferredSync(const DeferredSync&) = delete;
        DeferredSync& operator=(const DeferredSync&) = delete;

    private:
        KeyValueStore& store_;
        bool was_;
    };

    // Whether a commit now waits for the disk, as the connection itself reports it.
    bool SyncsEveryCommit() const;

    const std::filesystem::path& File() const { return file_; }
    // Where an untrusted file found at opening was moved; empty when the file was sound.
    const std::filesystem::path& SetAsideFile() const { return setAsideFile_; }
    // Why it was moved aside (empty when it was not).
    const std::string& SetAsideReason() const { return setAsideReason_; }
    // Keys whose stored row was of the wrong kind at opening.
    const std::vector<std::string>& DamagedKeys() const { return damagedKeys_; }

private:
    enum class Kind { Int, Long, Bool, String };
    struct Value {
        Kind kind = Kind::Int;
        int64_t number = 0;
        std::string text;
    };
    // A write waiting for the disk: a value, or nullopt for a deletion.
    using Writes = std::map<std::string, std::optional<Value>, std::less<>>;

    static const char* KindName(Kind kind);
    static std::optional<Kind> KindFromName(std::string_view name);

    // Opens file_, checks it and reads it whole. A Corrupt fault comes back as a reason (db_ closed);
    // any other fault throws StoreError.
    std::optional<std::string> TryOpen();
    void SetAside(const std::string& reason);
    void Close();
    int Exec(const char* sql);
    void SetFullSync(bool full);
    bool EnsureWal();
    // After a read-only fault: a new connection, if the file can be written now.
    bool ReopenWritable();
    bool Write(std::string_view key, std::optional<Value> value);
    bool Flush();
    void Fail(int resultCode, std::string message);
    // The newest value of a key: staged, pending, then stored.
    const Value* Find(std::string_view key) const;
    const Value* FindKind(std::string_view key, Kind kind) const;

    std::filesystem::path file_;
    std::filesystem::path setAsideFile_;
    std::string setAsideReason_;
    std::vector<std::string> damagedKeys_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    std::map<std::string, Value, std::less<>> stored_;  // what the file holds
    Writes pending_;                                    // kept, not yet on disk, oldest first by key
    Writes staged_;                                     // the open transaction's writes
    int depth_ = 0;
    bool spoiled_ = false;
    bool fullSync_ = true;
    bool wal_ = false;
    // Opened with the lock held for this connection alone (no -shm file could be made).
    bool exclusive_ = false;
    std::optional<platform::StoreFault> lastFault_;
    std::string lastFaultMessage_;
    int failedAttempts_ = 0;
};
