#include "SqliteUserStore.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

#include "PlayerCode.h"

namespace volleyserver {

namespace {

// The schema keeps to SQL that PostgreSQL also reads: no AUTOINCREMENT, no SQLite-only types.
constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS counters ("
    " name VARCHAR(32) PRIMARY KEY,"
    " value BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS users ("
    " user_index INTEGER PRIMARY KEY,"
    " product VARCHAR(16) NOT NULL,"
    " user_id VARCHAR(128) NOT NULL,"
    " cs_code VARCHAR(32) NOT NULL,"
    " progress TEXT NOT NULL,"
    " offer_day VARCHAR(10) NOT NULL,"
    " first_packet_seconds BIGINT,"
    " first_packet_nanos INTEGER,"
    " today_free_skin INTEGER NOT NULL,"
    " time_limited_free_skin INTEGER NOT NULL,"
    " last_before_id VARCHAR(128) NOT NULL,"
    " last_uuid VARCHAR(128) NOT NULL,"
    " last_market INTEGER NOT NULL,"
    " updated_at BIGINT NOT NULL,"
    " UNIQUE (product, user_id))",
    "CREATE TABLE IF NOT EXISTS ad_views ("
    " user_index INTEGER NOT NULL,"
    " ads_type INTEGER NOT NULL,"
    " rewarded INTEGER NOT NULL,"
    " at_seconds BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS ad_views_user ON ad_views (user_index)",
    "INSERT INTO counters (name, value) SELECT 'user_index', 0"
    " WHERE NOT EXISTS (SELECT 1 FROM counters WHERE name = 'user_index')",
};

constexpr int MaxBatchChanges = 64;

constexpr const char* UserColumns =
    "user_index, cs_code, progress, offer_day, first_packet_seconds, first_packet_nanos,"
    " today_free_skin, time_limited_free_skin, last_before_id, last_uuid, last_market";

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

class SqliteUserStore::Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, int64_t value) {
        Check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& BindNull(int index) {
        Check(sqlite3_bind_null(statement_, index));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) return true;
        if (result == SQLITE_DONE) return false;
        throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }

private:
    void Check(int result) {
        if (result != SQLITE_OK) throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

SqliteUserStore::SqliteUserStore(const std::filesystem::path& file) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=FULL");
        Execute("BEGIN");
        for (const char* sql : Schema) Execute(sql);
        Execute("COMMIT");
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteUserStore::~SqliteUserStore() {
    if (db_) sqlite3_close(db_);
}

void SqliteUserStore::Execute(const char* sql) {
    Statement statement(db_, sql);
    while (statement.Step()) {
    }
}

std::optional<StoredUser> SqliteUserStore::Load(const std::string& product, const std::string& userId) {
    Statement select(db_, (std::string("SELECT ") + UserColumns + " FROM users WHERE product = ? AND user_id = ?").c_str());
    select.Bind(1, product).Bind(2, userId);
    if (!select.Step()) return std::nullopt;
    return ReadUser(select, product, userId);
}

StoredUser SqliteUserStore::ReadUser(const Statement& select, const std::string& product, const std::string& userId) {
    StoredUser user;
    user.product = product;
    user.userId = userId;
    user.server.UserIndex = static_cast<int32_t>(select.Int(0));
    user.server.CsCode = select.Text(1);
    const std::optional<Progress> progress = ParseStoredProgress(select.Text(2));
    if (!progress) throw std::runtime_error("storage: unreadable progress of user " + std::to_string(select.Int(0)));
    user.progress = *progress;
    user.server.OfferDay = select.Text(3);
    if (!select.IsNull(4))
        user.server.TodayFirstPacketTime = Timestamp{select.Int(4), static_cast<int32_t>(select.Int(5))};
    user.server.TodayFreeSkin = static_cast<int32_t>(select.Int(6));
    user.server.TimeLimitedFreeSkin = static_cast<int32_t>(select.Int(7));
    user.lastBeforeId = select.Text(8);
    user.lastUuid = select.Text(9);
    user.lastMarket = static_cast<int32_t>(select.Int(10));
    return user;
}

StoredUser SqliteUserStore::Create(const std::string& product, const std::string& userId, const Progress& progress) {
    Statement bump(db_, "UPDATE counters SET value = value + 1 WHERE name = 'user_index'");
    bump.Step();
    Statement next(db_, "SELECT value FROM counters WHERE name = 'user_index'");
    if (!next.Step()) throw std::runtime_error("storage: the user index counter is missing");
    if (next.Int(0) > INT32_MAX) throw std::runtime_error("storage: user indexes are used up");
    StoredUser user;
    user.product = product;
    user.userId = userId;
    user.server.UserIndex = static_cast<int32_t>(next.Int(0));
    user.server.CsCode = NewCsCode();
    user.progress = progress;
    Statement insert(db_,
                     "INSERT INTO users (user_index, product, user_id, cs_code, progress, offer_day,"
                     " today_free_skin, time_limited_free_skin, last_before_id, last_uuid, last_market, updated_at)"
                     " VALUES (?, ?, ?, ?, ?, '', 0, 0, '', '', 0, ?)");
    insert.Bind(1, static_cast<int64_t>(user.server.UserIndex))
        .Bind(2, product)
        .Bind(3, userId)
        .Bind(4, user.server.CsCode)
        .Bind(5, WriteProgress(user.progress))
        .Bind(6, NowSeconds());
    insert.Step();
    return user;
}

void SqliteUserStore::Save(const StoredUser& user) {
    Statement update(db_,
                     "UPDATE users SET progress = ?, offer_day = ?, first_packet_seconds = ?, first_packet_nanos = ?,"
                     " today_free_skin = ?, time_limited_free_skin = ?, last_before_id = ?, last_uuid = ?,"
                     " last_market = ?, updated_at = ? WHERE user_index = ?");
    update.Bind(1, WriteProgress(user.progress)).Bind(2, user.server.OfferDay);
    if (user.server.TodayFirstPacketTime) {
        update.Bind(3, user.server.TodayFirstPacketTime->Seconds)
            .Bind(4, static_cast<int64_t>(user.server.TodayFirstPacketTime->Nanos));
    } else {
        update.BindNull(3).BindNull(4);
    }
    update.Bind(5, static_cast<int64_t>(user.server.TodayFreeSkin))
        .Bind(6, static_cast<int64_t>(user.server.TimeLimitedFreeSkin))
        .Bind(7, user.lastBeforeId)
        .Bind(8, user.lastUuid)
        .Bind(9, static_cast<int64_t>(user.lastMarket))
        .Bind(10, NowSeconds())
        .Bind(11, static_cast<int64_t>(user.server.UserIndex));
    update.Step();
}

void SqliteUserStore::InBatch(const std::function<void()>& work) {
    waiting_.fetch_add(1);
    std::unique_lock lock(mutex_);
    waiting_.fetch_sub(1);
    if (!batchOpen_) {
        Execute("BEGIN");
        batchOpen_ = true;
        batchChanges_ = 0;
        ++batch_;
    }
    const uint64_t mine = batch_;
    ++batchChanges_;
    Execute("SAVEPOINT change");
    try {
        work();
        Execute("RELEASE change");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO change", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE change", nullptr, nullptr, nullptr);
        // The batch stays open for the others; if nobody follows, it must still be closed.
        if (waiting_.load() == 0 && batchOpen_ && batch_ == mine) {
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            batchOpen_ = false;
            committedBatch_ = mine;
            committed_.notify_all();
        }
        throw;
    }
    // Whoever finds nobody queued behind it commits the batch for everyone in it; a full batch is
    // committed at once, so a steady stream of requests cannot hold earlier answers back.
    if (waiting_.load() == 0 || batchChanges_ >= MaxBatchChanges) {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            failure_ = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            failedBatch_ = mine;
        }
        batchOpen_ = false;
        committedBatch_ = mine;
        committed_.notify_all();
    } else {
        committed_.wait(lock, [&] { return committedBatch_ >= mine; });
    }
    if (failedBatch_ == mine) throw std::runtime_error("storage: commit failed: " + failure_);
}

std::optional<StoredUser> SqliteUserStore::Modify(const std::string& product, const std::string& userId,
                                                  const std::optional<Progress>& createWith, const Change& change) {
    std::optional<StoredUser> result;
    InBatch([&] {
        std::optional<StoredUser> user = Load(product, userId);
        if (!user && createWith) user = Create(product, userId, *createWith);
        if (!user) return;
        const int32_t index = user->server.UserIndex;
        const std::string code = user->server.CsCode;
        change(*user);
        // The row's identity is the store's to keep, whatever the change did.
        user->server.UserIndex = index;
        user->server.CsCode = code;
        user->product = product;
        user->userId = userId;
        Save(*user);
        result = std::move(user);
    });
    return result;
}

std::optional<StoredUser> SqliteUserStore::Find(const std::string& product, const std::string& userId) {
    std::lock_guard guard(mutex_);
    return Load(product, userId);
}

void SqliteUserStore::AddAdView(const AdView& view) {
    InBatch([&] {
        Statement insert(db_, "INSERT INTO ad_views (user_index, ads_type, rewarded, at_seconds) VALUES (?, ?, ?, ?)");
        insert.Bind(1, static_cast<int64_t>(view.userIndex))
            .Bind(2, static_cast<int64_t>(view.adsType))
            .Bind(3, static_cast<int64_t>(view.rewarded ? 1 : 0))
            .Bind(4, view.atUnixSeconds);
        insert.Step();
    });
}

int64_t SqliteUserStore::CountAdViews(int32_t userIndex) {
    std::lock_guard guard(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM ad_views WHERE user_index = ?");
    count.Bind(1, static_cast<int64_t>(userIndex));
    return count.Step() ? count.Int(0) : 0;
}

StoreSnapshot SqliteUserStore::Snapshot() {
    std::lock_guard guard(mutex_);
    StoreSnapshot snapshot;
    Statement users(db_, (std::string("SELECT ") + UserColumns + ", product, user_id FROM users ORDER BY user_index").c_str());
    while (users.Step()) snapshot.users.push_back(ReadUser(users, users.Text(11), users.Text(12)));
    Statement views(db_, "SELECT user_index, ads_type, rewarded, at_seconds FROM ad_views ORDER BY rowid");
    while (views.Step())
        snapshot.adViews.push_back(AdView{static_cast<int32_t>(views.Int(0)), static_cast<int32_t>(views.Int(1)),
                                          views.Int(2) != 0, views.Int(3)});
    Statement counter(db_, "SELECT value FROM counters WHERE name = 'user_index'");
    if (counter.Step()) snapshot.lastUserIndex = counter.Int(0);
    return snapshot;
}

}  // namespace volleyserver
