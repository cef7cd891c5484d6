#include "PgConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <regex>

namespace volleyserver {

PgResult::~PgResult() { PQclear(result_); }

int PgResult::Rows() const { return PQntuples(result_); }
bool PgResult::IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
std::string PgResult::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column), static_cast<size_t>(PQgetlength(result_, row, column)));
}
int64_t PgResult::Int(int row, int column) const {
    const char* text = PQgetvalue(result_, row, column);
    const char* end = text + PQgetlength(result_, row, column);
    int64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end) throw std::runtime_error("storage: not a whole number: " + std::string(text, end));
    return value;
}

PgConnection::PgConnection(const std::string& url) : connection_(PQconnectdb(url.c_str())) {
    if (!connection_ || PQstatus(connection_) != CONNECTION_OK) {
        std::string message = connection_ ? PQerrorMessage(connection_) : "out of memory";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        PQfinish(connection_);
        connection_ = nullptr;
        throw PgError("cannot connect to " + RedactedUrl(url) + ": " + message, "08001", true);
    }
    // Notices (such as "relation already exists, skipping") are not the operator's business.
    PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(connection_); }

bool PgConnection::IsUsable() const { return connection_ && PQstatus(connection_) == CONNECTION_OK; }

PgResult PgConnection::Check(pg_result* result, const std::string& what) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return PgResult(result);
    // Copied before PQclear, which frees the texts the result points to.
    const char* field = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string state = field ? field : "";
    std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection_);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    PQclear(result);
    const bool lost = PQstatus(connection_) != CONNECTION_OK;
    if (state.empty() && lost) state = "08006";
    throw PgError("storage: " + what + ": " + message, std::move(state), lost);
}

void PgConnection::Prepare(const std::string& name, const std::string& sql) {
    if (prepared_.count(name)) return;
    Check(PQprepare(connection_, name.c_str(), sql.c_str(), 0, nullptr), "preparing " + name);
    prepared_.insert(name);
}

PgResult PgConnection::Run(const std::string& name, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& p : params) values.push_back(p ? p->c_str() : nullptr);
    return Check(PQexecPrepared(connection_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                nullptr, 0),
                 name);
}

PgResult PgConnection::Execute(const std::string& sql) { return Check(PQexec(connection_, sql.c_str()), sql); }

std::string RedactedUrl(const std::string& url) {
    // postgresql://user:secret@host/db -> postgresql://user:***@host/db; password=secret -> password=***
    static const std::regex uriPassword(R"(^(postgres(?:ql)?://[^:/@]*):[^@/]*@)");
    static const std::regex keywordPassword(R"(password\s*=\s*('[^']*'|\S+))");
    std::string redacted = std::regex_replace(url, uriPassword, "$1:***@");
    return std::regex_replace(redacted, keywordPassword, "password=***");
}

}  // namespace volleyserver
