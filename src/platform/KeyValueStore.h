#pragma once
// A durable key-value store: 32-bit and 64-bit integers, booleans and strings by key.
// One SQLite file (WAL journal, synchronous=FULL unless deferred) with the single table
//   kv(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value NOT NULL), kind one of int|long|bool|string.
// Every write outside a transaction is its own transaction; a Transaction groups many writes into
// one, so a crash or kill leaves either all of them or none.
//
// A file that cannot be opened or whose content cannot be trusted (not a database, another schema,
// a failed integrity check, a value whose kind is wrong) is never overwritten: it is renamed to
// "<name>.corrupt-<UTC time>" (with its -wal and -shm files), reported on the log and on standard
// error, and a fresh store is started in its place.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class KeyValueStore {
public:
    // Opens or creates the store. Throws GameError only when not even a fresh store can be created
    // (an unwritable folder): playing on without saving would lose the player's progress.
    explicit KeyValueStore(std::filesystem::path file);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // A read returns the default when the key is absent or holds another kind.
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    int64_t GetLong(std::string_view key, int64_t defaultValue = 0) const;
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Writes report a failure (full disk, lost file) on the log and return false.
    bool SetInt(std::string_view key, int32_t value);
    bool SetLong(std::string_view key, int64_t value);
    bool SetBool(std::string_view key, bool value);
    bool SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    bool DeleteKey(std::string_view key);

    // Begin/Commit nest: only the outermost Commit makes the writes durable. A Rollback at any
    // depth drops every write since the outermost Begin.
    void Begin();
    bool Commit();
    void Rollback();
    bool InTransaction() const { return depth_ > 0; }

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

private:
    enum class Kind { Int, Long, Bool, String };
    static const char* KindName(Kind kind);

    // Opens file_ and checks it; on failure returns the reason and leaves db_ closed.
    std::optional<std::string> TryOpen();
    void SetAside(const std::string& reason);
    void Close();
    bool Exec(const char* sql);
    void SetFullSync(bool full);
    bool Write(std::string_view key, Kind kind, int64_t number, std::string_view text);
    // Finds `key`; when its row has `kind` (any kind when none is given), `read` takes the row's value
    // column from the statement. False when there is no such row.
    template <typename Read>
    bool Lookup(std::string_view key, std::optional<Kind> kind, Read read) const;
    // The stored value of a key if it has the kind asked for.
    bool ReadNumber(std::string_view key, Kind kind, int64_t& out) const;

    std::filesystem::path file_;
    std::filesystem::path setAsideFile_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    int depth_ = 0;
    bool failedInTransaction_ = false;
    bool fullSync_ = true;
};
