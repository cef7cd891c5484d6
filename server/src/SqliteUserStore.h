#pragma once
// The embedded store: one SQLite file in WAL mode with full syncing, so an answered request is on
// disk. Plain portable SQL through prepared statements only; one connection behind a lock.
// Group commit: changes that queue up behind each other share one transaction (each inside its
// own savepoint, so a refused change undoes only itself), and every caller returns only after
// the commit that holds its change, so one disk sync serves many requests.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "UserStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace volleyserver {

class SqliteUserStore final : public UserStore {
public:
    // Opens (creating if needed) the database file; throws std::runtime_error when it cannot.
    explicit SqliteUserStore(const std::filesystem::path& file);
    ~SqliteUserStore() override;

    std::optional<StoredUser> Modify(const std::string& product, const std::string& userId,
                                     const std::optional<Progress>& createWith, const Change& change) override;
    std::optional<StoredUser> Find(const std::string& product, const std::string& userId) override;
    void AddAdView(const AdView& view) override;
    int64_t CountAdViews(int32_t userIndex) override;
    bool AddAccount(const StoredAccount& account) override;
    std::optional<StoredAccount> FindAccountByName(const std::string& product, const std::string& nameKey) override;
    BoardStanding PostScore(const StoredScore& post) override;
    std::vector<BoardEntry> TopScores(const std::string& product, const std::string& board, int limit) override;
    std::optional<BoardStanding> FindStanding(const std::string& product, const std::string& board,
                                              const std::string& accountId) override;
    int32_t RaiseAchievement(const StoredAchievement& progress) override;
    std::map<std::string, int32_t> Achievements(const std::string& product, const std::string& accountId) override;

    // Everything it holds: players and ad views in index order, then accounts, scores and achievements.
    StoreSnapshot Snapshot();

private:
    class Statement;
    void Execute(const char* sql);
    std::optional<StoredUser> Load(const std::string& product, const std::string& userId);
    // The user of `row`, a statement reading UserColumns.
    static StoredUser ReadUser(const Statement& row, const std::string& product, const std::string& userId);
    StoredUser Create(const std::string& product, const std::string& userId, const Progress& progress);
    void Save(const StoredUser& user);
    static StoredAccount ReadAccount(const Statement& row);
    bool InsertAccount(const StoredAccount& account);
    void WriteScore(const StoredScore& post);
    void WriteAchievement(const StoredAchievement& progress);
    std::optional<BoardStanding> LoadStanding(const std::string& product, const std::string& board,
                                              const std::string& accountId);

    // Runs `work` inside the open batch (opening one if needed) and returns once it is committed.
    void InBatch(const std::function<void()>& work);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::condition_variable committed_;
    std::atomic<int> waiting_{0};   // callers queued for the lock
    bool batchOpen_ = false;
    uint64_t batch_ = 0;            // number of the open (or last) batch
    int batchChanges_ = 0;          // changes in the open batch
    uint64_t committedBatch_ = 0;   // last batch that ended, committed or not
    uint64_t failedBatch_ = 0;      // last batch whose commit failed
    std::string failure_;
};

}  // namespace volleyserver
