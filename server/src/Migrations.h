#pragma once
// The PostgreSQL schema as numbered steps. A database records the steps it holds in
// schema_migrations; start-up applies the missing ones in order, each in its own transaction,
// while holding an advisory lock, so nodes starting together wait for each other instead of
// racing. A database newer than this server knows is refused rather than guessed at.
#include <string>
#include <vector>

namespace volleyserver {

class PgConnection;

struct Migration {
    int version;
    std::string name;
    std::vector<std::string> statements;
};

// The steps of this server's schema, oldest first.
const std::vector<Migration>& StoreMigrations();

// Applies the steps `connection`'s database lacks; returns how many were applied. Throws
// std::runtime_error when the database is at a version beyond the last step.
int ApplyMigrations(PgConnection& connection, const std::vector<Migration>& steps = StoreMigrations());

}  // namespace volleyserver
