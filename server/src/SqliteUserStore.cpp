/*
 * Stores users, ad views, accounts, scores and achievements in one SQLite file through a single
 * connection guarded by `mutex_`. Writes go through InBatch, which lets the changes of several
 * threads share one transaction, and each caller gets its answer only after that transaction has
 * ended. Reads take the mutex themselves and run on the same connection, so they also see changes
 * of a batch that is still open. The private helpers that load and write rows do not lock; they
 * count on their caller to hold the mutex.
 */
#include "SqliteUserStore.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

#include "PlayerCode.h"
#include "Tokens.h"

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
    // Accounts, best scores and achievement progress; the same tables as the PostgreSQL store's.
    "CREATE TABLE IF NOT EXISTS accounts ("
    " product VARCHAR(16) NOT NULL,"
    " account_id VARCHAR(32) NOT NULL,"
    " name VARCHAR(24) NOT NULL,"
    " name_key VARCHAR(24) NOT NULL,"
    " hash_iterations INTEGER NOT NULL,"
    " hash_salt VARCHAR(64) NOT NULL,"
    " password_hash VARCHAR(64) NOT NULL,"
    " created_at BIGINT NOT NULL,"
    " PRIMARY KEY (product, account_id),"
    " UNIQUE (product, name_key))",
    "CREATE TABLE IF NOT EXISTS scores ("
    " product VARCHAR(16) NOT NULL,"
    " board VARCHAR(128) NOT NULL,"
    " account_id VARCHAR(32) NOT NULL,"
    " score BIGINT NOT NULL,"
    " stage INTEGER NOT NULL,"
    " frames BIGINT NOT NULL,"
    " posted_at BIGINT NOT NULL,"
    " PRIMARY KEY (product, board, account_id))",
    // Ranks: the rows ahead of a score are one range of this index.
    "CREATE INDEX IF NOT EXISTS scores_rank ON scores (product, board, score DESC, posted_at, account_id)",
    "CREATE TABLE IF NOT EXISTS achievements ("
    " product VARCHAR(16) NOT NULL,"
    " account_id VARCHAR(32) NOT NULL,"
    " achievement_key VARCHAR(128) NOT NULL,"
    " steps INTEGER NOT NULL,"
    " updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (product, account_id, achievement_key))",
    "INSERT INTO counters (name, value) SELECT 'user_index', 0"
    " WHERE NOT EXISTS (SELECT 1 FROM counters WHERE name = 'user_index')",
};

// The most changes one transaction collects before it is committed even though more threads are
// queued.
constexpr int MaxBatchChanges = 64;

// ReadAccount reads these columns by position and InsertAccount binds its values in the same
// order, so a change here has to be made in both.
constexpr const char* AccountColumns =
    "product, account_id, name, name_key, hash_iterations, hash_salt, password_hash, created_at";

// The rows ahead of (score, postedAt, accountId) on a board: higher scores, then equal scores
// posted earlier (the id decides between posts of the same microsecond). Two ranges of scores_rank.
constexpr const char* RowsAhead =
    "SELECT (SELECT COUNT(*) FROM scores WHERE product = ?1 AND board = ?2 AND score > ?3)"
    " + (SELECT COUNT(*) FROM scores WHERE product = ?1 AND board = ?2 AND score = ?3"
    " AND (posted_at, account_id) < (?4, ?5))";

// ReadUser reads these by position, 0 to 10. Snapshot appends product and user_id and reads them
// as 11 and 12, so a new column shifts those numbers.
constexpr const char* UserColumns =
    "user_index, cs_code, progress, offer_day, first_packet_seconds, first_packet_nanos,"
    " today_free_skin, time_limited_free_skin, last_before_id, last_uuid, last_market";

// Used for the `updated_at` of users. It is the system clock, so a server calendar started at
// another time does not affect it.
int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Owns one prepared statement and finalizes it when the scope ends, also when an exception passes
// through. SQLite errors become std::runtime_error. Parameters count from 1 but result columns
// from 0, and columns may be read only after Step() has returned true.
class SqliteUserStore::Statement {
public:
    // If this throws, the destructor does not run. Nothing leaks, because SQLite sets the
    // statement to null when preparing fails.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so callers may bind temporaries
        // such as the result of WriteProgress().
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
    // A NULL column reads as an empty string. The byte count is asked for after the text, so that
    // it is the length of the UTF-8 form just fetched.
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
    // SQLite creates the file but not the folders above it.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and that handle must be closed.
        // The message is copied first because it belongs to the handle.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    // Another connection to the same file, for example from a second process, may hold a lock;
    // calls then retry for up to five seconds before they fail.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // Both settings come before BEGIN, because SQLite does not change the journal mode or the
        // synchronous level inside a transaction.
        Execute("PRAGMA journal_mode=WAL");
        Execute("PRAGMA synchronous=FULL");
        // One transaction for the whole schema: a failure halfway leaves none of it behind. The
        // statements run at every start and skip what exists, so editing a table's definition does
        // not alter a database that already has that table.
        Execute("BEGIN");
        for (const char* sql : Schema) Execute(sql);
        Execute("COMMIT");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the handle is
        // closed here. Closing also drops the unfinished transaction.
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

// Expects `mutex_` to be held. The pair of product and user id is unique in the table, so there is
// at most one row.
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
    // Stops here instead of carrying on with blank progress, which a later Save would write over
    // the stored text.
    if (!progress) throw std::runtime_error("storage: unreadable progress of user " + std::to_string(select.Int(0)));
    user.progress = *progress;
    user.server.OfferDay = select.Text(3);
    // NULL seconds mean that no first packet time is stored; the nanoseconds are then not looked
    // at.
    if (!select.IsNull(4))
        user.server.TodayFirstPacketTime = Timestamp{select.Int(4), static_cast<int32_t>(select.Int(5))};
    user.server.TodayFreeSkin = static_cast<int32_t>(select.Int(6));
    user.server.TimeLimitedFreeSkin = static_cast<int32_t>(select.Int(7));
    user.lastBeforeId = select.Text(8);
    user.lastUuid = select.Text(9);
    user.lastMarket = static_cast<int32_t>(select.Int(10));
    return user;
}

// Runs inside InBatch, so the raised counter and the new row are kept or undone together. The
// counter starts at 0 and is raised before it is read, which gives the first user index 1.
StoredUser SqliteUserStore::Create(const std::string& product, const std::string& userId, const Progress& progress) {
    Statement bump(db_, "UPDATE counters SET value = value + 1 WHERE name = 'user_index'");
    bump.Step();
    Statement next(db_, "SELECT value FROM counters WHERE name = 'user_index'");
    if (!next.Step()) throw std::runtime_error("storage: the user index counter is missing");
    // The counter is 64 bits wide but the index only 32, so 2147483647 is the last index given
    // out. The throw makes InBatch undo the raise as well.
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

// Overwrites the changeable part of a user, found by its index. Product, user id and cs_code are
// not written, so changes to them in `user` are lost here. An index without a row changes nothing
// and raises no error.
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

// Runs `work` as one change of a shared transaction and returns once that transaction is
// committed. Say A, B and C arrive together: A finishes, sees others queued and waits; B does the
// same; C finds nobody behind it and commits for all three. One commit then serves three callers.
// If `work` throws, only its own change is undone; if the commit fails, each caller in the batch
// gets an exception.
void SqliteUserStore::InBatch(const std::function<void()>& work) {
    // Counted before the lock is taken, so the thread now holding the mutex can see that somebody
    // follows and leave the commit to them. Counting after the lock would make each change commit
    // alone.
    waiting_.fetch_add(1);
    std::unique_lock lock(mutex_);
    waiting_.fetch_sub(1);
    if (!batchOpen_) {
        Execute("BEGIN");
        batchOpen_ = true;
        batchChanges_ = 0;
        // Each transaction gets its own number, by which waiting threads later recognise that
        // theirs has ended.
        ++batch_;
    }
    const uint64_t mine = batch_;
    ++batchChanges_;
    // The savepoint marks where this change begins, so a failure can be undone without touching
    // the changes made earlier in the same batch.
    Execute("SAVEPOINT change");
    try {
        work();
        Execute("RELEASE change");
    } catch (...) {
        // ROLLBACK TO undoes the change but keeps the savepoint, so RELEASE has to follow to
        // remove it. Plain sqlite3_exec does not throw, which lets the original exception be
        // passed on below.
        sqlite3_exec(db_, "ROLLBACK TO change", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE change", nullptr, nullptr, nullptr);
        // The batch stays open for the others; if nobody follows, it must still be closed.
        if (waiting_.load() == 0 && batchOpen_ && batch_ == mine) {
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            batchOpen_ = false;
            // Threads whose changes came earlier in this batch are waiting for this number and
            // would not return without it.
            committedBatch_ = mine;
            committed_.notify_all();
        }
        throw;
    }
    // Whoever finds nobody queued behind it commits the batch for everyone in it; a full batch is
    // committed at once, so a steady stream of requests cannot hold earlier answers back.
    if (waiting_.load() == 0 || batchChanges_ >= MaxBatchChanges) {
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            // The message is saved before the ROLLBACK, because the next call on the connection
            // replaces it.
            failure_ = sqlite3_errmsg(db_);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            // A failed commit concerns the whole batch, so its number is recorded for the other
            // threads to compare with their own.
            failedBatch_ = mine;
        }
        batchOpen_ = false;
        // This is set after a failed commit too: it says that the batch has ended, not that it
        // succeeded. Otherwise the waiting threads would sleep forever.
        committedBatch_ = mine;
        committed_.notify_all();
    } else {
        // Waiting releases the mutex, which is what lets the queued threads in to add their
        // changes and commit. The test is >= because a later batch may have ended before this
        // thread wakes.
        committed_.wait(lock, [&] { return committedBatch_ >= mine; });
    }
    // Reached by the committing thread and the waiting ones alike, so none of them reports success
    // for a batch known to have failed.
    if (failedBatch_ == mine) throw std::runtime_error("storage: commit failed: " + failure_);
}

// Loads, changes and saves a user while holding the mutex throughout, so two changes to the same
// user cannot overwrite each other. A missing user is created only when `createWith` is given;
// otherwise the result is nullopt and nothing is written.
std::optional<StoredUser> SqliteUserStore::Modify(const std::string& product, const std::string& userId,
                                                  const std::optional<Progress>& createWith, const Change& change) {
    std::optional<StoredUser> result;
    InBatch([&] {
        std::optional<StoredUser> user = Load(product, userId);
        if (!user && createWith) user = Create(product, userId, *createWith);
        if (!user) return;
        ApplyChange(*user, product, userId, change);
        Save(*user);
        // The caller sees this only if InBatch returns normally; a failed commit throws before
        // `result` is handed out.
        result = std::move(user);
    });
    return result;
}

std::optional<StoredUser> SqliteUserStore::Find(const std::string& product, const std::string& userId) {
    std::lock_guard guard(mutex_);
    return Load(product, userId);
}

// Adds a row at each call. The table has no key, so the same view reported twice counts twice.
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

StoredAccount SqliteUserStore::ReadAccount(const Statement& row) {
    StoredAccount account;
    account.product = row.Text(0);
    account.accountId = row.Text(1);
    account.name = row.Text(2);
    account.nameKey = row.Text(3);
    account.password.iterations = static_cast<int32_t>(row.Int(4));
    // Salt and hash are stored as base64url text; text that does not decode raises an error
    // instead of giving an account with an empty hash.
    if (!FromBase64Url(row.Text(5), account.password.salt) || !FromBase64Url(row.Text(6), account.password.hash))
        throw std::runtime_error("storage: unreadable password hash of account " + account.accountId);
    account.createdAt = row.Int(7);
    return account;
}

// Returns false, without an error, when either the account id or the name key is already taken
// within the product. The database decides this in the one statement, so no separate look-up is
// needed beforehand.
bool SqliteUserStore::InsertAccount(const StoredAccount& account) {
    Statement insert(db_, (std::string("INSERT INTO accounts (") + AccountColumns +
                           ") VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING").c_str());
    insert.Bind(1, account.product)
        .Bind(2, account.accountId)
        .Bind(3, account.name)
        .Bind(4, account.nameKey)
        .Bind(5, static_cast<int64_t>(account.password.iterations))
        .Bind(6, Base64Url(account.password.salt))
        .Bind(7, Base64Url(account.password.hash))
        .Bind(8, account.createdAt);
    insert.Step();
    // sqlite3_changes tells about the latest write on the connection, so it must be read right
    // after the insert and under the same lock.
    return sqlite3_changes(db_) == 1;
}

bool SqliteUserStore::AddAccount(const StoredAccount& account) {
    bool added = false;
    InBatch([&] { added = InsertAccount(account); });
    return added;
}

std::optional<StoredAccount> SqliteUserStore::FindAccountByName(const std::string& product, const std::string& nameKey) {
    std::lock_guard guard(mutex_);
    Statement select(db_, (std::string("SELECT ") + AccountColumns + " FROM accounts WHERE product = ? AND name_key = ?").c_str());
    select.Bind(1, product).Bind(2, nameKey);
    if (!select.Step()) return std::nullopt;
    return ReadAccount(select);
}

// The rank is the number of rows ahead plus one. For a 700 posted after another 700, on a board
// led by a 900, one row is higher and one is equal but earlier, so the rank is 3. Without a stored
// score there is no standing.
std::optional<BoardStanding> SqliteUserStore::LoadStanding(const std::string& product, const std::string& board,
                                                           const std::string& accountId) {
    Statement best(db_, "SELECT score, posted_at FROM scores WHERE product = ? AND board = ? AND account_id = ?");
    best.Bind(1, product).Bind(2, board).Bind(3, accountId);
    if (!best.Step()) return std::nullopt;
    const int64_t score = best.Int(0), postedAt = best.Int(1);
    Statement ahead(db_, RowsAhead);
    ahead.Bind(1, product).Bind(2, board).Bind(3, score).Bind(4, postedAt).Bind(5, accountId);
    ahead.Step();
    return BoardStanding{ahead.Int(0) + 1, score};
}

// Keeps one row per account and board, its best score. Only a strictly higher score replaces it:
// repeating the same score leaves `posted_at` alone, so the account keeps its place among equals.
void SqliteUserStore::WriteScore(const StoredScore& post) {
    Statement upsert(db_,
                     "INSERT INTO scores (product, board, account_id, score, stage, frames, posted_at)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (product, board, account_id) DO UPDATE SET"
                     " score = excluded.score, stage = excluded.stage, frames = excluded.frames,"
                     " posted_at = excluded.posted_at WHERE excluded.score > scores.score");
    upsert.Bind(1, post.product)
        .Bind(2, post.board)
        .Bind(3, post.accountId)
        .Bind(4, post.score)
        .Bind(5, static_cast<int64_t>(post.stage))
        .Bind(6, post.frames)
        .Bind(7, post.postedAt);
    upsert.Step();
}

// The standing is read in the same batch step as the write, so no other post comes between them.
// It shows the best score on record, which is higher than the posted one when the post was no
// improvement.
BoardStanding SqliteUserStore::PostScore(const StoredScore& post) {
    BoardStanding standing;
    InBatch([&] {
        WriteScore(post);
        standing = LoadStanding(post.product, post.board, post.accountId).value_or(BoardStanding{});
    });
    return standing;
}

std::vector<BoardEntry> SqliteUserStore::TopScores(const std::string& product, const std::string& board, int limit) {
    std::lock_guard guard(mutex_);
    // The order matches the rule in RowsAhead, so places in this list agree with the ranks
    // LoadStanding gives. Changing one requires changing the other.
    Statement top(db_,
                  "SELECT a.name, s.score FROM scores s JOIN accounts a"
                  " ON a.product = s.product AND a.account_id = s.account_id"
                  " WHERE s.product = ? AND s.board = ? ORDER BY s.score DESC, s.posted_at, s.account_id LIMIT ?");
    top.Bind(1, product).Bind(2, board).Bind(3, static_cast<int64_t>(limit));
    std::vector<BoardEntry> entries;
    // The place is the number of entries so far plus one, so equal scores still get different
    // places.
    while (top.Step())
        entries.push_back(BoardEntry{static_cast<int64_t>(entries.size()) + 1, top.Text(0), top.Int(1)});
    return entries;
}

std::optional<BoardStanding> SqliteUserStore::FindStanding(const std::string& product, const std::string& board,
                                                           const std::string& accountId) {
    std::lock_guard guard(mutex_);
    return LoadStanding(product, board, accountId);
}

// Steps only go up. With 5 stored, a post of 3 changes neither the steps nor `updated_at`.
void SqliteUserStore::WriteAchievement(const StoredAchievement& progress) {
    Statement upsert(db_,
                     "INSERT INTO achievements (product, account_id, achievement_key, steps, updated_at)"
                     " VALUES (?, ?, ?, ?, ?) ON CONFLICT (product, account_id, achievement_key) DO UPDATE SET"
                     " steps = excluded.steps, updated_at = excluded.updated_at"
                     " WHERE excluded.steps > achievements.steps");
    upsert.Bind(1, progress.product)
        .Bind(2, progress.accountId)
        .Bind(3, progress.key)
        .Bind(4, static_cast<int64_t>(progress.steps))
        .Bind(5, progress.updatedAt);
    upsert.Step();
}

// Returns the steps on record after the write: posting 3 over a stored 5 gives 5.
int32_t SqliteUserStore::RaiseAchievement(const StoredAchievement& progress) {
    int32_t kept = 0;
    InBatch([&] {
        WriteAchievement(progress);
        Statement steps(db_, "SELECT steps FROM achievements WHERE product = ? AND account_id = ? AND achievement_key = ?");
        steps.Bind(1, progress.product).Bind(2, progress.accountId).Bind(3, progress.key);
        if (steps.Step()) kept = static_cast<int32_t>(steps.Int(0));
    });
    return kept;
}

// The key is part of the table's primary key, so no two rows for an account share a map entry. An
// account without progress gets an empty map.
std::map<std::string, int32_t> SqliteUserStore::Achievements(const std::string& product, const std::string& accountId) {
    std::lock_guard guard(mutex_);
    Statement select(db_, "SELECT achievement_key, steps FROM achievements WHERE product = ? AND account_id = ?");
    select.Bind(1, product).Bind(2, accountId);
    std::map<std::string, int32_t> progress;
    while (select.Step()) progress[select.Text(0)] = static_cast<int32_t>(select.Int(1));
    return progress;
}

// Reads all the tables under one lock, so no write from this store falls between them and, for
// instance, a score's account is not added halfway through. The fixed sort orders make repeated
// snapshots of the same data list their rows alike.
StoreSnapshot SqliteUserStore::Snapshot() {
    std::lock_guard guard(mutex_);
    StoreSnapshot snapshot;
    Statement users(db_, (std::string("SELECT ") + UserColumns + ", product, user_id FROM users ORDER BY user_index").c_str());
    while (users.Step()) snapshot.users.push_back(ReadUser(users, users.Text(11), users.Text(12)));
    // This table has no key of its own; SQLite's rowid grows with each insert, so the views come
    // out in the order they were added.
    Statement views(db_, "SELECT user_index, ads_type, rewarded, at_seconds FROM ad_views ORDER BY rowid");
    while (views.Step())
        snapshot.adViews.push_back(AdView{static_cast<int32_t>(views.Int(0)), static_cast<int32_t>(views.Int(1)),
                                          views.Int(2) != 0, views.Int(3)});
    Statement accounts(db_, (std::string("SELECT ") + AccountColumns + " FROM accounts ORDER BY created_at, account_id").c_str());
    while (accounts.Step()) snapshot.accounts.push_back(ReadAccount(accounts));
    Statement scores(db_,
                     "SELECT product, board, account_id, score, stage, frames, posted_at FROM scores"
                     " ORDER BY product, board, score DESC, posted_at, account_id");
    while (scores.Step())
        snapshot.scores.push_back(StoredScore{scores.Text(0), scores.Text(1), scores.Text(2), scores.Int(3),
                                              static_cast<int32_t>(scores.Int(4)), scores.Int(5), scores.Int(6)});
    Statement achievements(db_,
                           "SELECT product, account_id, achievement_key, steps, updated_at FROM achievements"
                           " ORDER BY product, account_id, achievement_key");
    while (achievements.Step())
        snapshot.achievements.push_back(StoredAchievement{achievements.Text(0), achievements.Text(1), achievements.Text(2),
                                                          static_cast<int32_t>(achievements.Int(3)), achievements.Int(4)});
    Statement counter(db_, "SELECT value FROM counters WHERE name = 'user_index'");
    // Carries the numbering along with the users, since Create takes the next index from this
    // counter and not from the highest index in the table.
    if (counter.Step()) snapshot.lastUserIndex = counter.Int(0);
    return snapshot;
}

}  // namespace volleyserver
