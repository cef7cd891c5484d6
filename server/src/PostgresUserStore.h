#pragma once
// The store for more than one machine: PostgreSQL through libpq. Any number of volley-server
// nodes can share one database; nothing about a player lives in a node's memory.
//  - A pool of connections, opened as requests need them, at most one per request thread.
//  - Every statement is prepared on each connection.
//  - A change is one transaction: the player's row is read with SELECT … FOR UPDATE, so two
//    requests for one player (on any nodes) take turns, and the caller returns only after COMMIT.
//  - Serialisation failures, deadlocks and connections that drop before COMMIT was sent are
//    retried a few times on a fresh connection; a connection lost during COMMIT is reported as a
//    failure, never retried, because the change may or may not be in.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "UserStore.h"

namespace volleyserver {

class PgConnection;

class PostgresUserStore final : public UserStore {
public:
    // Connects and brings the schema up to date; throws std::runtime_error when it cannot.
    PostgresUserStore(std::string url, int poolSize);
    ~PostgresUserStore() override;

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

    // Copying another store in: writes players with their own index and code, ad views, accounts,
    // best scores and achievement progress, in one transaction, then moves the index sequence past the snapshot's last index. Refuses (std::runtime_error)
    // when this database already holds players or accounts, so a copy never merges into a live store.
    void Import(const StoreSnapshot& snapshot);

    static constexpr int MaxAttempts = 5;

private:
    class Lease;
    std::unique_ptr<PgConnection> Acquire();
    void Release(std::unique_ptr<PgConnection> connection);
    std::unique_ptr<PgConnection> Open();

    // Runs `work` in a transaction on a pooled connection, retrying as described above.
    void Transaction(const std::function<void(PgConnection&)>& work);
    // Runs a read outside any transaction, retrying when the connection drops.
    void Read(const std::function<void(PgConnection&)>& work);

    std::string url_;
    int poolSize_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    int open_ = 0;  // connections in use or idle
};

}  // namespace volleyserver
