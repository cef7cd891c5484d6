#pragma once
// The game's one HTTPS client for its game server. Requests go out strictly one at a time, in the
// order they were made, so a later upload never overtakes an earlier notice. Every answer is
// unwrapped from the server's envelope, its time stamp corrects the game clock, and each request
// reports exactly once to its callback after at most `maxRetryCount` retries.
//
// Everything runs on the main thread: Update(realDeltaSeconds), called once per frame, polls the
// transport, delivers answers and times the retry wait on the game's real-time clock.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/Http.h"

enum class HttpMethod { Get, Post };

// "Get" or "Post": the form the log lines use.
const char* HttpMethodName(HttpMethod method);

using ResponseHeaders = std::map<std::string, std::string>;
// A request body: written compact, members in the order they were added.
using RequestContent = nlohmann::ordered_json;
// (statusCode, responseContent, responseHeader). On success the content is the envelope's
// "ReturnValue"; on failure the envelope's "ErrorMessage", "unknown error" or "timeout".
using WebCallback = std::function<void(int32_t, const std::string&, const ResponseHeaders&)>;

// Which failures a request is sent again for. Default: refusals (4xx) and lost connections alike.
// TransportOnly: a lost connection or time-out only; a refusal is the server's final word (a wrong
// password sent again would only count as another failure).
enum class RetryPolicy { Default, TransportOnly };

// Player accounts' ids start with this; their tokens come only from signing in, never from the
// token path, so a refused account token is never renewed there.
constexpr std::string_view AccountIdPrefix = "acc_";
inline bool IsAccountId(std::string_view id) { return id.starts_with(AccountIdPrefix); }

// The envelope around every server answer: three string members.
struct ResponsePacket {
    std::string ReturnValue;
    std::string ErrorMessage;
    std::string PacketTime;

    // nullopt when the body is not an envelope: not a JSON object, none of the three members,
    // or a member that is neither a string nor null.
    static std::optional<ResponsePacket> Read(std::string_view body);
    std::string Write() const;
};

class WebClient {
public:
    static constexpr int32_t httpRequestTimeOutSeconds = 3;
    static constexpr int32_t maxRetryCount = 2;
    static constexpr double retryWaitSeconds = 1.0;

    // baseAddress: an https origin ("https://localhost:8443"); paths are appended to it as given.
    WebClient(std::string baseAddress, std::unique_ptr<platform::HttpClient> transport);

    void SetJWTToken(std::string token);
    const std::string& JWTToken() const { return jwtToken; }
    // Where a new token for the current holder is fetched (empty = none). A 401 answer to a request
    // that carried a token fetches one from here once and sends that request again with it, so a
    // server that changed its token secret mid-session does not refuse everything until a restart.
    // A path for an account id is never asked: the 401 goes to the caller, who signs in again.
    void SetTokenRenewalPath(std::string path) { tokenRenewalPath_ = std::move(path); }
    const std::string& TokenRenewalPath() const { return tokenRenewalPath_; }

    // Called with every envelope's "PacketTime" that is not empty (the server clock's input).
    void SetPacketTimeHandler(std::function<void(const std::string&)> handler);

    // Queues one request; content none = no body. Returns at once.
    void Request(std::string path, HttpMethod method, std::optional<RequestContent> content, WebCallback callback,
                 RetryPolicy retry = RetryPolicy::Default);

    // Once per frame: polls the transport and runs a retry whose wait is over.
    void Update(double realDeltaSeconds);

    // The wall-time limit of one attempt; tests shorten it to keep time-out cases quick.
    void SetAttemptTimeLimit(int32_t milliseconds) { attemptTimeLimitMilliseconds_ = milliseconds; }

    bool IsIdle() const { return !currentRequest && requestQueue.empty(); }
    size_t QueuedCount() const { return requestQueue.size(); }

private:
    struct ClientRequestContext {
        std::optional<RequestContent> Content;
        std::function<void()> Action;  // sends the request again with the same path, method and callback
        RetryPolicy Retry = RetryPolicy::Default;
    };

    void TryNextRequest();
    void Send(const std::string& path, HttpMethod method, const WebCallback& callback);
    void OnAnswer(const std::string& path, HttpMethod method, const WebCallback& callback,
                  platform::HttpResponse response);
    // `refusal`: the server answered with this status (not a lost connection).
    void RetryStep(int32_t statusCode, std::function<void()> finalFailure, bool refusal = false);
    // The renewal path names an account id (its last segment).
    bool RenewsAccount() const;
    // After a 401 to a request that carried a token: fetch a new one and send the request again;
    // `finalFailure` reports the 401 when no new token arrives.
    void RenewTokenAndResend(std::function<void()> finalFailure);
    void OnRenewalAnswer(platform::HttpResponse response, const std::function<void()>& finalFailure);
    void Complete(const std::function<void()>& report);
    [[noreturn]] void OnClientProcessFailed(const std::exception& error, std::string_view where);

    std::string baseAddress_;
    std::unique_ptr<platform::HttpClient> transport_;
    std::function<void(const std::string&)> packetTimeHandler_;
    int32_t attemptTimeLimitMilliseconds_ = httpRequestTimeOutSeconds * 1000;

    std::string jwtToken;
    std::optional<ClientRequestContext> currentRequest;
    std::deque<ClientRequestContext> requestQueue;
    int32_t currentRetryCount = 0;
    std::string tokenRenewalPath_;
    // The token the current request's last attempt carried, and whether it already renewed once.
    std::string sentToken_;
    bool renewedForCurrent_ = false;

    // The retry waiting for its second to pass (real time), if any.
    std::function<void()> pendingRetry_;
    double pendingRetrySeconds_ = 0;

    // Re-entrant: Request calls TryNextRequest, and callbacks may queue further requests.
    std::recursive_mutex lock_;
};
