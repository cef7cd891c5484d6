/*
 * Brings a PostgreSQL schema up to the newest version this program knows. StoreMigrations supplies
 * the numbered steps, and ApplyMigrations compares them with the versions recorded in
 * schema_migrations, then runs the later ones in order, each in its own transaction. An advisory
 * lock held from before the version is read until the end keeps nodes that start together from
 * applying the same step twice.
 */
#include "Migrations.h"

#include "PgConnection.h"

namespace volleyserver {

namespace {

// Any fixed number works; it only has to be the same on every node.
constexpr const char* MigrationLockKey = "715018";

// On the way out of a failure: the first error is the one to report.
void Quietly(PgConnection& connection, const std::string& sql) {
    // A connection that is no longer usable gets no cleanup statement; PostgreSQL itself rolls
    // back and drops advisory locks when a session ends.
    if (!connection.IsUsable()) return;
    try {
        connection.Execute(sql);
    } catch (const std::exception&) {
    }
}

}  // namespace

// Built once on the first call, so the returned reference stays valid for the rest of the run.
// Versions must start above 0 and rise through the list. A database that has recorded a version
// never runs that step again, so editing its SQL reaches new databases only; a schema change needs
// a new step at the end. Within a step, a table must come before those that reference it.
const std::vector<Migration>& StoreMigrations() {
    static const std::vector<Migration> steps = {
        {1,
         "players and ad views",
         {
             // Record indexes come from the database, so every node hands out distinct ones.
             "CREATE SEQUENCE user_index_seq AS INTEGER START 1",
             "CREATE TABLE users ("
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
             " high_score BIGINT NOT NULL DEFAULT 0,"
             " updated_at BIGINT NOT NULL,"
             " CONSTRAINT users_product_user_id UNIQUE (product, user_id))",
             // Leaderboard ranks: the best scores of one product, ties in index order.
             "CREATE INDEX users_rank ON users (product, high_score DESC, user_index)",
             "CREATE TABLE ad_views ("
             " id BIGSERIAL PRIMARY KEY,"
             " user_index INTEGER NOT NULL REFERENCES users (user_index),"
             " ads_type INTEGER NOT NULL,"
             " rewarded BOOLEAN NOT NULL,"
             " at_seconds BIGINT NOT NULL)",
             "CREATE INDEX ad_views_user ON ad_views (user_index)",
         }},
        {2,
         "accounts, leaderboards and achievements",
         {
             "CREATE TABLE accounts ("
             " product VARCHAR(16) NOT NULL,"
             " account_id VARCHAR(32) NOT NULL,"
             " name VARCHAR(24) NOT NULL,"
             " name_key VARCHAR(24) NOT NULL,"
             " hash_iterations INTEGER NOT NULL,"
             " hash_salt VARCHAR(64) NOT NULL,"
             " password_hash VARCHAR(64) NOT NULL,"
             " created_at BIGINT NOT NULL,"
             " PRIMARY KEY (product, account_id),"
             " CONSTRAINT accounts_product_name_key UNIQUE (product, name_key))",
             "CREATE TABLE scores ("
             " product VARCHAR(16) NOT NULL,"
             " board VARCHAR(128) NOT NULL,"
             " account_id VARCHAR(32) NOT NULL,"
             " score BIGINT NOT NULL,"
             " stage INTEGER NOT NULL,"
             " frames BIGINT NOT NULL,"
             " posted_at BIGINT NOT NULL,"
             " PRIMARY KEY (product, board, account_id),"
             " FOREIGN KEY (product, account_id) REFERENCES accounts (product, account_id))",
             // Ranks: the rows ahead of a score are one range of this index.
             "CREATE INDEX scores_rank ON scores (product, board, score DESC, posted_at, account_id)",
             "CREATE TABLE achievements ("
             " product VARCHAR(16) NOT NULL,"
             " account_id VARCHAR(32) NOT NULL,"
             " achievement_key VARCHAR(128) NOT NULL,"
             " steps INTEGER NOT NULL,"
             " updated_at BIGINT NOT NULL,"
             " PRIMARY KEY (product, account_id, achievement_key),"
             " FOREIGN KEY (product, account_id) REFERENCES accounts (product, account_id))",
         }},
    };
    return steps;
}

// Returns how many steps this call committed, 0 when the schema is already current. If a step
// fails, the exception reaches the caller, and the steps before it stay committed.
int ApplyMigrations(PgConnection& connection, const std::vector<Migration>& steps) {
    // Waits while another session holds the lock. It belongs to the session, not to a transaction,
    // so neither COMMIT nor ROLLBACK releases it.
    connection.Execute(std::string("SELECT pg_advisory_lock(") + MigrationLockKey + ")");
    int applied = 0;
    try {
        connection.Execute(
            "CREATE TABLE IF NOT EXISTS schema_migrations ("
            " version INTEGER PRIMARY KEY,"
            " name TEXT NOT NULL,"
            " applied_at TIMESTAMPTZ NOT NULL DEFAULT now())");
        // MAX over an empty table is NULL, which COALESCE turns into 0, so a new database runs
        // every step.
        const int current = static_cast<int>(
            connection.Execute("SELECT COALESCE(MAX(version), 0) FROM schema_migrations").Int(0, 0));
        // Takes the last step as the newest, which relies on the ascending order. With steps 1 and
        // 2, a database at 3 is refused, while one at 1 skips step 1, runs step 2 and returns 1.
        const int newest = steps.empty() ? 0 : steps.back().version;
        if (current > newest)
            throw std::runtime_error("the database schema is at version " + std::to_string(current) +
                                     ", newer than this server's " + std::to_string(newest) +
                                     "; run a newer volley-server");
        // PostgreSQL resolves the table while preparing, so this has to follow the CREATE TABLE
        // above.
        connection.Prepare("record_migration", "INSERT INTO schema_migrations (version, name) VALUES ($1, $2)");
        for (const Migration& step : steps) {
            if (step.version <= current) continue;
            connection.Execute("BEGIN");
            try {
                for (const std::string& sql : step.statements) connection.Execute(sql);
                // Recorded in the same transaction as the step's statements, so the tables and the
                // version row appear together or not at all.
                connection.Run("record_migration", {std::to_string(step.version), step.name});
                connection.Execute("COMMIT");
            } catch (...) {
                // Must come before the unlock in the outer handler, because PostgreSQL rejects
                // other commands in a failed transaction until it is rolled back.
                Quietly(connection, "ROLLBACK");
                throw;
            }
            ++applied;
        }
    } catch (...) {
        Quietly(connection, std::string("SELECT pg_advisory_unlock(") + MigrationLockKey + ")");
        throw;
    }
    // Not run through Quietly: with no earlier error to protect, a failure here goes to the
    // caller, although the steps are already committed.
    connection.Execute(std::string("SELECT pg_advisory_unlock(") + MigrationLockKey + ")");
    return applied;
}

}  // namespace volleyserver
