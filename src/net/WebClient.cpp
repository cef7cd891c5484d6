/*
 * Works through queued requests with currentRequest as the single slot: while it is set, later
 * requests wait in requestQueue. TryNextRequest moves the front entry into the slot and runs its
 * Action, which calls Send; the transport's answer reaches OnAnswer, which completes the request,
 * renews the token or hands over to RetryStep. A planned retry sits in pendingRetry_ until Update
 * has counted its wait down, so progress depends on Update being called regularly. Complete
 * reports the outcome, empties the slot and starts the next entry.
 */
#include "net/WebClient.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "base/GameError.h"
#include "base/Log.h"

const char* HttpMethodName(HttpMethod method) { return method == HttpMethod::Post ? "Post" : "Get"; }

// Absent and null members leave their field empty, but a present one, null included, marks the
// object as an envelope: {"PacketTime":null} gives an empty packet, while {} and {"ReturnValue":5}
// give nullopt.
std::optional<ResponsePacket> ResponsePacket::Read(std::string_view body) {
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    // Broken text parses to a discarded value, which is not an object either, so this one test
    // covers both cases.
    if (!document.is_object()) return std::nullopt;
    ResponsePacket packet;
    bool any = false;
    const auto member = [&](const char* name, std::string& out) {
        const auto it = document.find(name);
        if (it == document.end()) return true;
        any = true;
        if (it->is_null()) return true;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    if (!member("ReturnValue", packet.ReturnValue) || !member("ErrorMessage", packet.ErrorMessage) ||
        !member("PacketTime", packet.PacketTime) || !any) {
        return std::nullopt;
    }
    return packet;
}

std::string ResponsePacket::Write() const {
    nlohmann::json document = {{"ReturnValue", ReturnValue}, {"ErrorMessage", ErrorMessage}, {"PacketTime", PacketTime}};
    // Compact output; bytes that are not valid UTF-8 become the replacement character, where the
    // strict default would throw.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

std::string TypeName(const std::exception& error) {
    // typeid on a polymorphic reference names the object's real class, not the std::exception it
    // was caught as.
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc, so it is released here once copied; freeing
    // the null of a failed call does nothing.
    std::free(demangled);
    return name;
}

std::string TrimBaseAddress(std::string address) {
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

}  // namespace

WebClient::WebClient(std::string baseAddress, std::unique_ptr<platform::HttpClient> transport)
    : baseAddress_(TrimBaseAddress(std::move(baseAddress))), transport_(std::move(transport)) {}

void WebClient::SetJWTToken(std::string token) { jwtToken = std::move(token); }

void WebClient::SetPacketTimeHandler(std::function<void(const std::string&)> handler) {
    packetTimeHandler_ = std::move(handler);
}

void WebClient::Request(std::string path, HttpMethod method, std::optional<RequestContent> content,
                        WebCallback callback, RetryPolicy retry) {
    std::lock_guard guard(lock_);
    ClientRequestContext context;
    context.Content = std::move(content);
    context.Retry = retry;
    // Keeps path, method and callback, so running the action again is a full resend; the body is
    // not captured, Send reads it from currentRequest.
    context.Action = [this, path = std::move(path), method, callback = std::move(callback)] {
        Send(path, method, callback);
    };
    requestQueue.push_back(std::move(context));
    TryNextRequest();
}

void WebClient::TryNextRequest() {
    std::lock_guard guard(lock_);
    if (currentRequest || requestQueue.empty()) return;
    // Retry count and renewal flag belong to one request; left over from the previous one, they
    // would cost this one its retries or its token renewal.
    currentRetryCount = 0;
    renewedForCurrent_ = false;
    // The slot is filled before the action runs, because Send takes the body from it.
    currentRequest = std::move(requestQueue.front());
    requestQueue.pop_front();
    currentRequest->Action();
}

void WebClient::Send(const std::string& path, HttpMethod method, const WebCallback& callback) {
    try {
        platform::HttpRequest request;
        request.method = method == HttpMethod::Post ? "POST" : "GET";
        request.url = baseAddress_ + path;
        request.timeoutMilliseconds = attemptTimeLimitMilliseconds_;
        request.headers.emplace_back("Content-Type", "application/json");
        if (!jwtToken.empty()) request.headers.emplace_back("Authorization", "Bearer " + jwtToken);
        // Remembers what this attempt carried: OnAnswer renews after a 401 only if a token was
        // really sent.
        sentToken_ = jwtToken;
        // Strict: a text that is not UTF-8 is a fault of the caller, not something to send mangled.
        if (currentRequest && currentRequest->Content) request.body = currentRequest->Content->dump();
        transport_->Send(std::move(request), [this, path, method, callback](platform::HttpResponse response) {
            OnAnswer(path, method, callback, std::move(response));
        });
    } catch (const std::exception& error) {
        OnClientProcessFailed(error, path);
    }
}

void WebClient::OnAnswer(const std::string& path, HttpMethod method, const WebCallback& callback,
                         platform::HttpResponse response) {
    std::lock_guard guard(lock_);
    const ResponseHeaders responseHeader = std::move(response.headers);
    std::string responseContent;
    std::string errorMessage;
    if (response.state == platform::HttpState::Finished) {
        // A body that is not an envelope leaves both texts empty without changing the outcome: a
        // 200 still reports success, with empty content.
        if (const std::optional<ResponsePacket> packet = ResponsePacket::Read(response.body)) {
            responseContent = packet->ReturnValue;
            errorMessage = packet->ErrorMessage;
            if (!packet->PacketTime.empty() && packetTimeHandler_) packetTimeHandler_(packet->PacketTime);
            // The value may be a bearer token or a whole record: its size is all the log needs.
            if (!responseContent.empty()) Log::Notice("ReturnValue : ({0} bytes)", responseContent.size());
            if (!errorMessage.empty()) Log::Notice("ErrorMessage : {0}", errorMessage);
        }
    }
    if (!response.transportError.empty()) Log::Notice("[{0}] {1}", path, response.transportError);

    switch (response.state) {
    case platform::HttpState::Finished: {
        const int32_t status = response.status;
        if (status >= 200 && status <= 299) {
            Complete([&] { callback(status, responseContent, responseHeader); });
            return;
        }
        Log::Warning("[{0} {1} Error] {2} {3}", HttpMethodName(method), path, status, errorMessage);
        // Captures by value, unlike the success report above, because it may have to wait for the
        // renewal answer, after this call's locals are gone.
        auto finalFailure = [callback, status, errorMessage, responseHeader] {
            callback(status, errorMessage, responseHeader);
        };
        if (status == 401 && !sentToken_.empty() && !tokenRenewalPath_.empty() && !renewedForCurrent_ &&
            !RenewsAccount()) {
            RenewTokenAndResend(std::move(finalFailure));
            return;
        }
        // Only 4xx statuses can be sent again: a 404 under the default policy is retried, a 500 is
        // reported at once.
        RetryStep(status, std::move(finalFailure), true);
        return;
    }
    case platform::HttpState::Error:
    case platform::HttpState::Aborted:
        Log::Warning("[{0} Error] Connection Error : {1}", path, platform::HttpStateName(response.state));
        // Reporting a lost connection as 408 puts it in the range RetryStep retries; without the
        // refusal flag this holds for TransportOnly requests too.
        RetryStep(408, [callback, responseHeader] { callback(408, "unknown error", responseHeader); });
        return;
    case platform::HttpState::ConnectionTimedOut:
    case platform::HttpState::TimedOut:
        Log::Warning("[{0} Error] Time Out : {1}", path, platform::HttpStateName(response.state));
        RetryStep(408, [callback] { callback(408, "timeout", ResponseHeaders{}); });
        return;
    }
}

// Tests the text after the last slash, or the whole path if it has none: "/x/acc_12" yields
// "acc_12", which is an account id.
bool WebClient::RenewsAccount() const {
    const size_t slash = tokenRenewalPath_.rfind('/');
    return IsAccountId(slash == std::string::npos ? std::string_view(tokenRenewalPath_)
                                                  : std::string_view(tokenRenewalPath_).substr(slash + 1));
}

void WebClient::RetryStep(int32_t statusCode, std::function<void()> finalFailure, bool refusal) {
    const bool retried = !(refusal && currentRequest && currentRequest->Retry == RetryPolicy::TransportOnly);
    // With maxRetryCount at 2, the first failure raises the count to 1 and the second to 2; the
    // third finds no retry left and is final, so three attempts at most, not counting a resend
    // after a token renewal.
    if (retried && currentRetryCount < maxRetryCount && statusCode >= 400 && statusCode <= 499) {
        ++currentRetryCount;
        pendingRetrySeconds_ = retryWaitSeconds;
        pendingRetry_ = [this] {
            if (currentRequest) currentRequest->Action();
        };
        // currentRequest stays set during the wait, which keeps later requests from overtaking
        // this one.
        return;
    }
    Complete(finalFailure);
}

void WebClient::RenewTokenAndResend(std::function<void()> finalFailure) {
    // Set before asking, so a 401 to the resent request goes to RetryStep instead of starting
    // another renewal.
    renewedForCurrent_ = true;
    Log::Notice("[WebClient] the token was refused; asking for a new one");
    try {
        platform::HttpRequest request;
        request.method = "GET";
        request.url = baseAddress_ + tokenRenewalPath_;
        request.timeoutMilliseconds = attemptTimeLimitMilliseconds_;
        request.headers.emplace_back("Content-Type", "application/json");
        // Goes straight to the transport: the refused request still holds the slot, so a queued
        // renewal would wait behind the very request that needs it. The refused token is not sent
        // along.
        transport_->Send(std::move(request), [this, finalFailure](platform::HttpResponse response) {
            OnRenewalAnswer(std::move(response), finalFailure);
        });
    } catch (const std::exception& error) {
        OnClientProcessFailed(error, tokenRenewalPath_);
    }
}

void WebClient::OnRenewalAnswer(platform::HttpResponse response, const std::function<void()>& finalFailure) {
    std::lock_guard guard(lock_);
    std::optional<ResponsePacket> packet;
    if (response.state == platform::HttpState::Finished && response.status >= 200 && response.status <= 299)
        packet = ResponsePacket::Read(response.body);
    // A success status alone is not enough: without a non-empty ReturnValue there is no new token,
    // and the old one stays in place.
    if (!packet || packet->ReturnValue.empty()) {
        Log::Warning("JWT Token Issue Failed : {0}", response.status);
        RetryStep(401, finalFailure);
        return;
    }
    if (!packet->PacketTime.empty() && packetTimeHandler_) packetTimeHandler_(packet->PacketTime);
    // Must be stored before the action runs, since Send builds the Authorization header from it.
    // The resend leaves currentRetryCount untouched.
    jwtToken = packet->ReturnValue;
    Log::Notice("[WebClient] new token issued; sending the request again");
    if (currentRequest) currentRequest->Action();
}

// Reports the outcome, frees the client for the next request, and starts it. If the caller's
// callback throws, the client is still freed so the queue does not stall behind it.
void WebClient::Complete(const std::function<void()>& report) {
    try {
        report();
    } catch (...) {
        currentRequest.reset();
        throw;
    }
    // Emptied only after the report, so requests made inside the callback join the end of the
    // queue instead of starting ahead of those already waiting.
    currentRequest.reset();
    TryNextRequest();
}

void WebClient::Update(double realDeltaSeconds) {
    std::lock_guard guard(lock_);
    // The wait is counted before polling, so a retry scheduled by this frame's answer waits whole frames.
    if (pendingRetry_) {
        pendingRetrySeconds_ -= realDeltaSeconds;
        // Simulated frames add up to a second with rounding error; a nanosecond short still counts.
        if (pendingRetrySeconds_ <= 1e-9) {
            // Moved out and cleared before the call, so the resend can plan a new retry without it
            // being wiped afterwards; a moved-from std::function is not guaranteed to be empty,
            // hence the explicit nullptr.
            std::function<void()> retry = std::move(pendingRetry_);
            pendingRetry_ = nullptr;
            retry();
        }
    }
    transport_->Poll();
}

void WebClient::OnClientProcessFailed(const std::exception& error, std::string_view where) {
    // `where` may live in the request being dropped below: keep copies first.
    const std::string path(where);
    const std::string message = error.what();
    Log::Exception("{1} : {0}", message, TypeName(error));
    Log::Exception("StackTrace : {0}", Format("WebClient request {0}", path));
    currentRequest.reset();
    pendingRetry_ = nullptr;
    // The error leaves through whichever call triggered the send, such as Request or Update; the
    // slot and any planned retry are cleared first, so a later request can start.
    throw GameError(Format("[WebClient] the game server request {0} could not be made: {1}", path, message));
}
