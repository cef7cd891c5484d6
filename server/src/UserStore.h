#pragma once
// Where the server keeps its players. One small interface so that the embedded SQLite store can
// be swapped for a database server later; every change is one read-modify-write in one
// transaction, so two requests for one player never interleave their updates.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Everything a store holds, for copying it into another store.
struct StoreSnapshot {
    std::vector<StoredUser> users;
    std::vector<AdView> adViews;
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
};

}  // namespace volleyserver
