#pragma once
// The embedded store: one SQLite file in WAL mode with full syncing, so an answered request is on
// disk. Plain portable SQL through prepared statements only; one connection behind a lock.
#include <filesystem>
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

private:
    class Statement;
    void Execute(const char* sql);
    std::optional<StoredUser> Load(const std::string& product, const std::string& userId);
    StoredUser Create(const std::string& product, const std::string& userId, const Progress& progress);
    void Save(const StoredUser& user);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace volleyserver
