#pragma once
// One libpq connection, the few calls the PostgreSQL store needs, and errors that say whether a
// retry can help: a serialisation failure or deadlock, or a connection that dropped.
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace volleyserver {

class PgError : public std::runtime_error {
public:
    PgError(const std::string& message, std::string sqlState, bool connectionLost)
        : std::runtime_error(message), sqlState_(std::move(sqlState)), connectionLost_(connectionLost) {}
    const std::string& SqlState() const { return sqlState_; }
    bool ConnectionLost() const { return connectionLost_; }
    // Serialisation failure or deadlock: the transaction was rolled back and may simply run again.
    bool Conflict() const { return sqlState_ == "40001" || sqlState_ == "40P01"; }

private:
    std::string sqlState_;
    bool connectionLost_;
};

class PgResult {
public:
    explicit PgResult(pg_result* result) : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult& operator=(PgResult&&) = delete;

    int Rows() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    int64_t Int(int row, int column) const;

private:
    pg_result* result_;
};

// A parameter in text form; nullopt is SQL NULL.
using PgParam = std::optional<std::string>;

class PgConnection {
public:
    // Connects to a libpq URI or keyword string; throws PgError (connection lost) when it cannot.
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Prepares `sql` under `name` on this connection, once.
    void Prepare(const std::string& name, const std::string& sql);
    // Runs a prepared statement.
    PgResult Run(const std::string& name, const std::vector<PgParam>& params);
    // Runs plain SQL without parameters (transaction control, schema changes).
    PgResult Execute(const std::string& sql);

    // False once the server end has gone; such a connection is thrown away, never reused.
    bool IsUsable() const;

private:
    PgResult Check(pg_result* result, const std::string& what);

    pg_conn* connection_ = nullptr;
    std::set<std::string> prepared_;
};

// The libpq URI without its password, for messages and logs.
std::string RedactedUrl(const std::string& url);

}  // namespace volleyserver
