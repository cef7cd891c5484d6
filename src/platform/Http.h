#pragma once
// The platform HTTP client: HTTPS requests sent in the background and reported on the thread that
// calls Poll() (the main thread, once per frame), so answers never race game code.
// Certificates and host names are always verified; there is no switch to turn that off.
// The per-request time limit is wall time: the transport's own clock, not the game's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// How a request ended. Only Finished carries a status, headers and a body.
enum class HttpState { Finished, Error, Aborted, ConnectionTimedOut, TimedOut };

const char* HttpStateName(HttpState state);  // "Finished", "Error", "Aborted", "ConnectionTimedOut", "TimedOut"

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // absolute https:// address
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;  // none = no body at all
    int timeoutMilliseconds = 3000;   // whole attempt, connect to last byte (wall time)
};

struct HttpResponse {
    HttpState state = HttpState::Error;
    int status = 0;                             // HTTP status when Finished, else 0
    std::map<std::string, std::string> headers;  // first value of each header name, as sent
    std::string body;
    std::string transportError;  // the transport's own words for a failure (certificate, refused, ...)
};

using HttpDone = std::function<void(HttpResponse)>;

struct HttpClientOptions {
    // PEM file of the certificates to trust; empty = the system's trust store.
    std::string caFile;
    int connectTimeoutMilliseconds = 3000;
    // The largest answer body kept; a longer one (announced or streamed) ends the request as an Error
    // without holding more than this in memory.
    size_t maxBodyBytes = 1024 * 1024;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts a request; `done` runs exactly once, from a later Poll() (never from inside Send).
    virtual uint64_t Send(HttpRequest request, HttpDone done) = 0;
    // Cancels a request in flight; its `done` runs from the next Poll() with state Aborted.
    virtual void Abort(uint64_t id) = 0;
    // Advances transfers without blocking and delivers the requests that ended.
    virtual void Poll() = 0;
    virtual size_t InFlight() const = 0;
};

// The libcurl implementation (multi interface; connections are kept alive between requests).
std::unique_ptr<HttpClient> CreateHttpClient(HttpClientOptions options);

}  // namespace platform
