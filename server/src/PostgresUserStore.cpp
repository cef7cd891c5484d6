#include "PostgresUserStore.h"

#include <chrono>
#include <random>
#include <thread>

#include "Migrations.h"
#include "PgConnection.h"
#include "PlayerCode.h"

namespace volleyserver {

namespace {

constexpr const char* UserColumns =
    "user_index, cs_code, progress, offer_day, first_packet_seconds, first_packet_nanos,"
    " today_free_skin, time_limited_free_skin, last_before_id, last_uuid, last_market";

struct Statement {
    const char* name;
    std::string sql;
};

const std::vector<Statement>& Statements() {
    static const std::vector<Statement> statements = {
        {"find_user", std::string("SELECT ") + UserColumns + " FROM users WHERE product = $1 AND user_id = $2"},
        {"lock_user", std::string("SELECT ") + UserColumns + " FROM users WHERE product = $1 AND user_id = $2 FOR UPDATE"},
        // A player made at the same moment on another node wins; this one then reads that row.
        {"create_user",
         "INSERT INTO users (user_index, product, user_id, cs_code, progress, offer_day, today_free_skin,"
         " time_limited_free_skin, last_before_id, last_uuid, last_market, high_score, updated_at)"
         " VALUES (nextval('user_index_seq'), $1, $2, $3, $4, '', 0, 0, '', '', 0, $5, $6)"
         " ON CONFLICT ON CONSTRAINT users_product_user_id DO NOTHING RETURNING user_index"},
        {"save_user",
         "UPDATE users SET progress = $1, offer_day = $2, first_packet_seconds = $3, first_packet_nanos = $4,"
         " today_free_skin = $5, time_limited_free_skin = $6, last_before_id = $7, last_uuid = $8,"
         " last_market = $9, high_score = $10, updated_at = $11 WHERE user_index = $12"},
        {"add_ad_view", "INSERT INTO ad_views (user_index, ads_type, rewarded, at_seconds) VALUES ($1, $2, $3, $4)"},
        {"count_ad_views", "SELECT COUNT(*) FROM ad_views WHERE user_index = $1"},
        {"count_users", "SELECT COUNT(*) FROM users"},
        {"import_user",
         "INSERT INTO users (user_index, product, user_id, cs_code, progress, offer_day, first_packet_seconds,"
         " first_packet_nanos, today_free_skin, time_limited_free_skin, last_before_id, last_uuid, last_market,"
         " high_score, updated_at)"
         " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15)"},
        {"move_user_index", "SELECT setval('user_index_seq', GREATEST($1::INTEGER, last_value)) FROM user_index_seq"},
    };
    return statements;
}

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Number(int64_t value) { return std::to_string(value); }

StoredUser ReadUser(const PgResult& row, const std::string& product, const std::string& userId) {
    StoredUser user;
    user.product = product;
    user.userId = userId;
    user.server.UserIndex = static_cast<int32_t>(row.Int(0, 0));
    user.server.CsCode = row.Text(0, 1);
    const std::optional<Progress> progress = ParseStoredProgress(row.Text(0, 2));
    if (!progress) throw std::runtime_error("storage: unreadable progress of user " + row.Text(0, 0));
    user.progress = *progress;
    user.server.OfferDay = row.Text(0, 3);
    if (!row.IsNull(0, 4))
        user.server.TodayFirstPacketTime = Timestamp{row.Int(0, 4), static_cast<int32_t>(row.Int(0, 5))};
    user.server.TodayFreeSkin = static_cast<int32_t>(row.Int(0, 6));
    user.server.TimeLimitedFreeSkin = static_cast<int32_t>(row.Int(0, 7));
    user.lastBeforeId = row.Text(0, 8);
    user.lastUuid = row.Text(0, 9);
    user.lastMarket = static_cast<int32_t>(row.Int(0, 10));
    return user;
}

void RollbackQuietly(PgConnection& connection) {
    if (!connection.IsUsable()) return;
    try {
        connection.Execute("ROLLBACK");
    } catch (const std::exception&) {
        // The connection is then unusable and will be dropped.
    }
}

void Backoff(int attempt) {
    thread_local std::minstd_rand jitter(std::random_device{}());
    const int base = 20 << (attempt - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(base + static_cast<int>(jitter() % static_cast<unsigned>(base))));
}

}  // namespace

// A pooled connection for one transaction; given back when it goes, or dropped if it broke.
class PostgresUserStore::Lease {
public:
    explicit Lease(PostgresUserStore& store) : store_(store), connection_(store.Acquire()) {}
    ~Lease() { store_.Release(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& operator*() { return *connection_; }

private:
    PostgresUserStore& store_;
    std::unique_ptr<PgConnection> connection_;
};

PostgresUserStore::PostgresUserStore(std::string url, int poolSize) : url_(std::move(url)), poolSize_(std::max(1, poolSize)) {
    std::unique_ptr<PgConnection> first = Open();
    ApplyMigrations(*first);
    Release(std::move(first));
}

PostgresUserStore::~PostgresUserStore() = default;

std::unique_ptr<PgConnection> PostgresUserStore::Open() {
    auto connection = std::make_unique<PgConnection>(url_);
    // Times in the database are whole Unix seconds; the session's zone must not matter.
    connection->Execute("SET TIME ZONE 'UTC'");
    return connection;
}

std::unique_ptr<PgConnection> PostgresUserStore::Acquire() {
    {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [&] { return !idle_.empty() || open_ < poolSize_; });
        if (!idle_.empty()) {
            std::unique_ptr<PgConnection> connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++open_;  // a slot reserved while connecting, outside the lock
    }
    try {
        return Open();
    } catch (...) {
        std::lock_guard guard(mutex_);
        --open_;
        available_.notify_one();
        throw;
    }
}

void PostgresUserStore::Release(std::unique_ptr<PgConnection> connection) {
    std::lock_guard guard(mutex_);
    if (connection && connection->IsUsable()) {
        idle_.push_back(std::move(connection));
    } else {
        // One dropped connection usually means the database restarted or moved: the idle ones
        // are stale too, and retrying on them would only use up the attempts.
        open_ -= 1 + static_cast<int>(idle_.size());
        idle_.clear();
    }
    available_.notify_all();
}

void PostgresUserStore::Transaction(const std::function<void(PgConnection&)>& work) {
    for (int attempt = 1;; ++attempt) {
        bool commitSent = false;
        try {
            Lease lease(*this);
            PgConnection& connection = *lease;
            for (const Statement& s : Statements()) connection.Prepare(s.name, s.sql);
            connection.Execute("BEGIN");
            try {
                work(connection);
            } catch (...) {
                RollbackQuietly(connection);
                throw;
            }
            commitSent = true;
            connection.Execute("COMMIT");
            return;
        } catch (const PgError& error) {
            const bool again = error.Conflict() || (error.ConnectionLost() && !commitSent);
            if (!again || attempt >= MaxAttempts) throw;
            Backoff(attempt);
        }
    }
}

void PostgresUserStore::Read(const std::function<void(PgConnection&)>& work) {
    for (int attempt = 1;; ++attempt) {
        try {
            Lease lease(*this);
            PgConnection& connection = *lease;
            for (const Statement& s : Statements()) connection.Prepare(s.name, s.sql);
            work(connection);
            return;
        } catch (const PgError& error) {
            if (!(error.ConnectionLost() || error.Conflict()) || attempt >= MaxAttempts) throw;
            Backoff(attempt);
        }
    }
}

std::optional<StoredUser> PostgresUserStore::Modify(const std::string& product, const std::string& userId,
                                                    const std::optional<Progress>& createWith, const Change& change) {
    std::optional<StoredUser> result;
    Transaction([&](PgConnection& db) {
        result.reset();
        std::optional<StoredUser> user;
        {
            const PgResult row = db.Run("lock_user", {product, userId});
            if (row.Rows() > 0) user = ReadUser(row, product, userId);
        }
        if (!user && createWith) {
            const std::string code = NewCsCode();
            const PgResult created = db.Run("create_user", {product, userId, code, WriteProgress(*createWith),
                                                            Number(DecodeHighScore(createWith->OtherdataBase64)),
                                                            Number(NowSeconds())});
            // Made by this transaction, or by a concurrent one that committed first: either way
            // the row now exists and is read under its lock.
            const PgResult row = db.Run("lock_user", {product, userId});
            if (row.Rows() == 0) throw std::runtime_error("storage: the new player " + userId + " vanished");
            user = ReadUser(row, product, userId);
        }
        if (!user) return;
        const int32_t index = user->server.UserIndex;
        const std::string code = user->server.CsCode;
        change(*user);
        // The row's identity is the store's to keep, whatever the change did.
        user->server.UserIndex = index;
        user->server.CsCode = code;
        user->product = product;
        user->userId = userId;
        const ServerFields& s = user->server;
        db.Run("save_user",
               {WriteProgress(user->progress), s.OfferDay,
                s.TodayFirstPacketTime ? PgParam(Number(s.TodayFirstPacketTime->Seconds)) : std::nullopt,
                s.TodayFirstPacketTime ? PgParam(Number(s.TodayFirstPacketTime->Nanos)) : std::nullopt,
                Number(s.TodayFreeSkin), Number(s.TimeLimitedFreeSkin), user->lastBeforeId, user->lastUuid,
                Number(user->lastMarket), Number(DecodeHighScore(user->progress.OtherdataBase64)), Number(NowSeconds()),
                Number(index)});
        result = std::move(user);
    });
    return result;
}

std::optional<StoredUser> PostgresUserStore::Find(const std::string& product, const std::string& userId) {
    std::optional<StoredUser> result;
    Read([&](PgConnection& db) {
        const PgResult row = db.Run("find_user", {product, userId});
        result = row.Rows() > 0 ? std::optional(ReadUser(row, product, userId)) : std::nullopt;
    });
    return result;
}

void PostgresUserStore::AddAdView(const AdView& view) {
    Transaction([&](PgConnection& db) {
        db.Run("add_ad_view", {Number(view.userIndex), Number(view.adsType), view.rewarded ? "true" : "false",
                               Number(view.atUnixSeconds)});
    });
}

int64_t PostgresUserStore::CountAdViews(int32_t userIndex) {
    int64_t count = 0;
    Read([&](PgConnection& db) { count = db.Run("count_ad_views", {Number(userIndex)}).Int(0, 0); });
    return count;
}

void PostgresUserStore::Import(const StoreSnapshot& batch) {
    Transaction([&](PgConnection& db) {
        if (db.Run("count_users", {}).Int(0, 0) > 0)
            throw std::runtime_error("the database " + RedactedUrl(url_) +
                                     " already holds players; a copy goes only into an empty store");
        int64_t highest = batch.lastUserIndex;
        for (const StoredUser& user : batch.users) {
            const ServerFields& s = user.server;
            highest = std::max<int64_t>(highest, s.UserIndex);
            db.Run("import_user",
                   {Number(s.UserIndex), user.product, user.userId, s.CsCode, WriteProgress(user.progress), s.OfferDay,
                    s.TodayFirstPacketTime ? PgParam(Number(s.TodayFirstPacketTime->Seconds)) : std::nullopt,
                    s.TodayFirstPacketTime ? PgParam(Number(s.TodayFirstPacketTime->Nanos)) : std::nullopt,
                    Number(s.TodayFreeSkin), Number(s.TimeLimitedFreeSkin), user.lastBeforeId, user.lastUuid,
                    Number(user.lastMarket), Number(DecodeHighScore(user.progress.OtherdataBase64)),
                    Number(NowSeconds())});
        }
        for (const AdView& view : batch.adViews)
            db.Run("add_ad_view", {Number(view.userIndex), Number(view.adsType), view.rewarded ? "true" : "false",
                                   Number(view.atUnixSeconds)});
        if (highest > 0) db.Run("move_user_index", {Number(highest)});
    });
}

}  // namespace volleyserver
