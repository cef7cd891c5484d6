#pragma once
// Where the server keeps its players. One small interface so that the embedded SQLite store can
// be swapped for a database server later; every change is one read-modify-write in one
// transaction, so two requests for one player never interleave their updates.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Accounts.h"
#include "Record.h"

namespace volleyserver {

struct StoredUser {
    std::string product;
    std::string userId;
    ServerFields server;
    Progress progress;
    // The last login's details, kept for support questions.
    std::string lastBeforeId;
    std::string lastUuid;
    int32_t lastMarket = 0;
};

struct AdView {
    int32_t userIndex = 0;
    int32_t adsType = 0;
    bool rewarded = false;
    int64_t atUnixSeconds = 0;
};

// A registered player. `nameKey` is the name as names are compared (case-insensitively), unique
// per product.
struct StoredAccount {
    std::string product;
    std::string accountId;
    std::string name;
    std::string nameKey;
    PasswordHash password;
    int64_t createdAt = 0;  // Unix seconds
};

// A player's best score on one board; `postedAt` (Unix microseconds) is when that best was posted
// and orders equal scores, the earlier first.
struct StoredScore {
    std::string product;
    std::string board;
    std::string accountId;
    int64_t score = 0;
    int32_t stage = 0;
    int64_t frames = 0;
    int64_t postedAt = 0;
};

// A place on a board: 1 for the best.
struct BoardStanding {
    int64_t rank = 0;
    int64_t score = 0;
};
struct BoardEntry {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
};

// An account's progress towards one achievement, in percent (100 = completed).
struct StoredAchievement {
    std::string product;
    std::string accountId;
    std::string key;
    int32_t steps = 0;
    int64_t updatedAt = 0;  // Unix seconds
};

// Everything a store holds, for copying it into another store.
struct StoreSnapshot {
    std::vector<StoredUser> users;
    std::vector<AdView> adViews;
    std::vector<StoredAccount> accounts;
    std::vector<StoredScore> scores;
    std::vector<StoredAchievement> achievements;
    int64_t lastUserIndex = 0;  // the highest index ever handed out, kept or not
};

class UserStore {
public:
    virtual ~UserStore() = default;

    // Reads the player's row (when absent and `createWith` is given, first makes one holding that
    // progress, with the next free user index and a fresh code), lets `change` modify it, and
    // writes it back, all in one transaction. An exception from `change` rolls everything back
    // and propagates. nullopt when the player is absent and nothing is to be created. `change` may
    // run more than once (a database store retries a transaction that lost a conflict), so it must
    // only change the row it is given.
    using Change = std::function<void(StoredUser&)>;
    virtual std::optional<StoredUser> Modify(const std::string& product, const std::string& userId,
                                             const std::optional<Progress>& createWith, const Change& change) = 0;
    virtual std::optional<StoredUser> Find(const std::string& product, const std::string& userId) = 0;

    virtual void AddAdView(const AdView& view) = 0;
    virtual int64_t CountAdViews(int32_t userIndex) = 0;

    // Accounts. AddAccount is false, and stores nothing, when the name's key is taken in that product.
    virtual bool AddAccount(const StoredAccount& account) = 0;
    virtual std::optional<StoredAccount> FindAccountByName(const std::string& product, const std::string& nameKey) = 0;

    // Leaderboards. PostScore keeps the post only when it beats the account's best on that board
    // (an equal score keeps the earlier post), and answers the account's standing afterwards.
    // Ranks count the rows ahead through the board's index; equal scores rank by the earlier post.
    virtual BoardStanding PostScore(const StoredScore& post) = 0;
    virtual std::vector<BoardEntry> TopScores(const std::string& product, const std::string& board, int limit) = 0;
    virtual std::optional<BoardStanding> FindStanding(const std::string& product, const std::string& board,
                                                      const std::string& accountId) = 0;

    // Achievements: progress only rises; answers the progress kept.
    virtual int32_t RaiseAchievement(const StoredAchievement& progress) = 0;
    // Key -> steps of every achievement the account has progress in.
    virtual std::map<std::string, int32_t> Achievements(const std::string& product, const std::string& accountId) = 0;

protected:
    // Runs `change` on a row read for (product, userId). The row's identity is the store's to keep,
    // whatever the change did: its index, code, product and player id are put back.
    static void ApplyChange(StoredUser& user, const std::string& product, const std::string& userId, const Change& change) {
        const int32_t index = user.server.UserIndex;
        const std::string code = user.server.CsCode;
        change(user);
        user.server.UserIndex = index;
        user.server.CsCode = code;
        user.product = product;
        user.userId = userId;
    }
};

}  // namespace volleyserver
