#include "PostgresUserStore.h"

#include <chrono>
#include <random>
#include <thread>

#include "Migrations.h"
#include "PgConnection.h"
#include "PlayerCode.h"
#include "Tokens.h"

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
        {"add_account",
         "INSERT INTO accounts (product, account_id, name, name_key, hash_iterations, hash_salt, password_hash,"
         " created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT DO NOTHING RETURNING account_id"},
        {"find_account_by_name",
         "SELECT product, account_id, name, name_key, hash_iterations, hash_salt, password_hash, created_at"
         " FROM accounts WHERE product = $1 AND name_key = $2"},
        {"count_accounts", "SELECT COUNT(*) FROM accounts"},
        // An equal or lower score leaves the earlier best, and its post time, in place.
        {"post_score",
         "INSERT INTO scores (product, board, account_id, score, stage, frames, posted_at)"
         " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (product, board, account_id) DO UPDATE SET"
         " score = excluded.score, stage = excluded.stage, frames = excluded.frames,"
         " posted_at = excluded.posted_at WHERE excluded.score > scores.score"},
        {"best_score", "SELECT score, posted_at FROM scores WHERE product = $1 AND board = $2 AND account_id = $3"},
        // The rows ahead: higher scores, then equal scores posted earlier. Two ranges of scores_rank.
        {"rows_ahead",
         "SELECT (SELECT COUNT(*) FROM scores WHERE product = $1 AND board = $2 AND score > $3)"
         " + (SELECT COUNT(*) FROM scores WHERE product = $1 AND board = $2 AND score = $3"
         " AND (posted_at, account_id) < ($4, $5))"},
        {"top_scores",
         "SELECT a.name, s.score FROM scores s JOIN accounts a ON a.product = s.product AND a.account_id = s.account_id"
         " WHERE s.product = $1 AND s.board = $2 ORDER BY s.score DESC, s.posted_at, s.account_id LIMIT $3"},
        {"raise_achievement",
         "INSERT INTO achievements (product, account_id, achievement_key, steps, updated_at)"
         " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (product, account_id, achievement_key) DO UPDATE SET"
         " steps = excluded.steps, updated_at = excluded.updated_at WHERE excluded.steps > achievements.steps"},
        {"achievement_steps",
         "SELECT steps FROM achievements WHERE product = $1 AND account_id = $2 AND achievement_key = $3"},
        {"achievements", "SELECT achievement_key, steps FROM achievements WHERE product = $1 AND account_id = $2"},
        {"import_score",
         "INSERT INTO scores (product, board, account_id, score, stage, frames, posted_at)"
         " VALUES ($1, $2, $3, $4, $5, $6, $7)"},
        {"import_achievement",
         "INSERT INTO achievements (product, account_id, achievement_key, steps, updated_at) VALUES ($1, $2, $3, $4, $5)"},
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

StoredAccount ReadAccount(const PgResult& row) {
    StoredAccount account;
    account.product = row.Text(0, 0);
    account.accountId = row.Text(0, 1);
    account.name = row.Text(0, 2);
    account.nameKey = row.Text(0, 3);
    account.password.iterations = static_cast<int32_t>(row.Int(0, 4));
    if (!FromBase64Url(row.Text(0, 5), account.password.salt) || !FromBase64Url(row.Text(0, 6), account.password.hash))
        throw std::runtime_error("storage: unreadable password hash of account " + account.accountId);
    account.createdAt = row.Int(0, 7);
    return account;
}

std::vector<PgParam> AccountParams(const StoredAccount& account) {
    return {account.product, account.accountId, account.name, account.nameKey, Number(account.password.iterations),
            Base64Url(account.password.salt), Base64Url(account.password.hash), Number(account.createdAt)};
}

std::vector<PgParam> ScoreParams(const StoredScore& post) {
    return {post.product, post.board, post.accountId, Number(post.score), Number(post.stage), Number(post.frames),
            Number(post.postedAt)};
}

std::vector<PgParam> AchievementParams(const StoredAchievement& progress) {
    return {progress.product, progress.accountId, progress.key, Number(progress.steps), Number(progress.updatedAt)};
}

std::optional<BoardStanding> Standing(PgConnection& db, const std::string& product, const std::string& board,
                                      const std::string& accountId) {
    const PgResult best = db.Run("best_score", {product, board, accountId});
    if (best.Rows() == 0) return std::nullopt;
    const int64_t score = best.Int(0, 0);
    const PgResult ahead = db.Run("rows_ahead", {product, board, Number(score), Number(best.Int(0, 1)), accountId});
    return BoardStanding{ahead.Int(0, 0) + 1, score};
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
        ApplyChange(*user, product, userId, change);
        const ServerFields& s = user->server;
        db.Run("save_user",
               {WriteProgress(user->progress), s.OfferDay,
                s.TodayFirstPacketTime ? PgParam(Number(s.TodayFirstPacketTime->Seconds)) : std::nullopt,
                s.TodayFirstPacketTime ? PgParam(Number(s.TodayFirstPacketTime->Nanos)) : std::nullopt,
                Number(s.TodayFreeSkin), Number(s.TimeLimitedFreeSkin), user->lastBeforeId, user->lastUuid,
                Number(user->lastMarket), Number(DecodeHighScore(user->progress.OtherdataBase64)), Number(NowSeconds()),
                Number(s.UserIndex)});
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

bool PostgresUserStore::AddAccount(const StoredAccount& account) {
    bool added = false;
    Transaction([&](PgConnection& db) { added = db.Run("add_account", AccountParams(account)).Rows() == 1; });
    return added;
}

std::optional<StoredAccount> PostgresUserStore::FindAccountByName(const std::string& product, const std::string& nameKey) {
    std::optional<StoredAccount> result;
    Read([&](PgConnection& db) {
        const PgResult row = db.Run("find_account_by_name", {product, nameKey});
        result = row.Rows() > 0 ? std::optional(ReadAccount(row)) : std::nullopt;
    });
    return result;
}

BoardStanding PostgresUserStore::PostScore(const StoredScore& post) {
    BoardStanding standing;
    Transaction([&](PgConnection& db) {
        db.Run("post_score", ScoreParams(post));
        standing = Standing(db, post.product, post.board, post.accountId).value_or(BoardStanding{});
    });
    return standing;
}

std::vector<BoardEntry> PostgresUserStore::TopScores(const std::string& product, const std::string& board, int limit) {
    std::vector<BoardEntry> entries;
    Read([&](PgConnection& db) {
        entries.clear();
        const PgResult rows = db.Run("top_scores", {product, board, Number(limit)});
        for (int i = 0; i < rows.Rows(); ++i) entries.push_back(BoardEntry{i + 1, rows.Text(i, 0), rows.Int(i, 1)});
    });
    return entries;
}

std::optional<BoardStanding> PostgresUserStore::FindStanding(const std::string& product, const std::string& board,
                                                             const std::string& accountId) {
    std::optional<BoardStanding> result;
    // One snapshot for both reads, so the rank belongs to the score it is given with.
    Transaction([&](PgConnection& db) { result = Standing(db, product, board, accountId); });
    return result;
}

int32_t PostgresUserStore::RaiseAchievement(const StoredAchievement& progress) {
    int32_t kept = 0;
    Transaction([&](PgConnection& db) {
        db.Run("raise_achievement", AchievementParams(progress));
        const PgResult steps = db.Run("achievement_steps", {progress.product, progress.accountId, progress.key});
        kept = steps.Rows() > 0 ? static_cast<int32_t>(steps.Int(0, 0)) : 0;
    });
    return kept;
}

std::map<std::string, int32_t> PostgresUserStore::Achievements(const std::string& product, const std::string& accountId) {
    std::map<std::string, int32_t> progress;
    Read([&](PgConnection& db) {
        progress.clear();
        const PgResult rows = db.Run("achievements", {product, accountId});
        for (int i = 0; i < rows.Rows(); ++i) progress[rows.Text(i, 0)] = static_cast<int32_t>(rows.Int(i, 1));
    });
    return progress;
}

void PostgresUserStore::Import(const StoreSnapshot& batch) {
    Transaction([&](PgConnection& db) {
        if (db.Run("count_users", {}).Int(0, 0) > 0 || db.Run("count_accounts", {}).Int(0, 0) > 0)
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
        for (const StoredAccount& account : batch.accounts) db.Run("add_account", AccountParams(account));
        for (const StoredScore& score : batch.scores) db.Run("import_score", ScoreParams(score));
        for (const StoredAchievement& progress : batch.achievements)
            db.Run("import_achievement", AchievementParams(progress));
        if (highest > 0) db.Run("move_user_index", {Number(highest)});
    });
}

}  // namespace volleyserver
