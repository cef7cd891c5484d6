#pragma once
// The server tests run against both stores: the embedded SQLite file and a PostgreSQL database
// (a fresh one per test, in the test process's one cluster).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "PostgresCluster.h"
#include "PostgresUserStore.h"
#include "SqliteUserStore.h"

namespace nettest {

enum class StoreKind { Sqlite, Postgres };

inline void PrintTo(StoreKind kind, std::ostream* out) { *out << (kind == StoreKind::Sqlite ? "Sqlite" : "Postgres"); }

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// The store a parameterised test runs on; SQLite for a plain test of a parameterised fixture.
inline StoreKind CurrentStoreKind() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test || !test->value_param()) return StoreKind::Sqlite;
    return ::testing::WithParamInterface<StoreKind>::GetParam();
}

// A new, empty PostgreSQL database's URL, or empty when PostgreSQL is not installed (the caller skips).
inline std::string NewPostgresDatabase() {
    PostgresCluster* cluster = SharedPostgres();
    return cluster ? cluster->NewDatabase() : std::string();
}

// The `"databaseUrl": …,` config entry for volley-server; empty for SQLite.
inline std::string DatabaseUrlConfig(const std::string& url) {
    return url.empty() ? std::string() : "\"databaseUrl\": \"" + url + "\", ";
}

// The store a stopped volley-server left in `dataDir` (SQLite) or at `url` (PostgreSQL).
inline std::unique_ptr<volleyserver::UserStore> OpenTestStore(const std::string& dataDir, const std::string& url) {
    if (url.empty()) return std::make_unique<volleyserver::SqliteUserStore>(dataDir + "/volley-server.db");
    return std::make_unique<volleyserver::PostgresUserStore>(url, 2);
}

}  // namespace nettest
