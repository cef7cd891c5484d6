// libcurl's multi interface driven from Poll(): no thread of our own, so every completion is
// delivered on the caller's thread. The multi handle keeps the connection cache, and finished easy
// handles are kept for reuse, so a run of requests to one server shares one TLS connection.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/Http.h"

namespace platform {

// Turns each request into a curl transfer and each ending into one HttpResponse. Send configures
// an easy handle and parks its Transfer in active_; Poll drives curl, which fills the response
// through OnBody and OnHeader, then Classify maps the result code to an HttpState and Finish
// releases the curl resources. Completed, aborted and unstartable transfers meet in ended_, the
// one queue from which callbacks are run. Classify has to come before Finish, because it still
// queries the easy handle that Finish takes away.
const char* HttpStateName(HttpState state) {
    switch (state) {
    case HttpState::Finished: return "Finished";
    case HttpState::Error: return "Error";
    case HttpState::Aborted: return "Aborted";
    case HttpState::ConnectionTimedOut: return "ConnectionTimedOut";
    case HttpState::TimedOut: return "TimedOut";
    }
    return "Error";
}

namespace {

// Runs curl's process-wide setup once, however many clients are made. If it throws, call_once
// leaves the flag unset, so the next client tries again.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("curl_global_init failed");
    });
}

// Everything one request needs until it is delivered. It is held by unique_ptr because curl keeps
// raw pointers to it, to errorBuffer and to the bytes of requestBody: the object must not move
// while its handle is in use.
struct Transfer {
    uint64_t id = 0;
    size_t maxBodyBytes = 0;
    bool tooLarge = false;  // the body went over maxBodyBytes: the transfer was cut off
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string requestBody;
    HttpResponse response;
    HttpDone done;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // The subtraction cannot wrap, since the body is never allowed past the cap. With a cap of 10
    // and 8 bytes held, a chunk of 2 is kept and a chunk of 3 is refused whole.
    if (size * count > transfer->maxBodyBytes - transfer->response.body.size()) {
        // Anything but the full count makes the transfer fail with CURLE_WRITE_ERROR.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->response.body.append(data, size * count);
    return size * count;
}

// Header lines arrive with their CR LF, which goes here along with the blanks after the colon;
// text of nothing but whitespace gives an empty string.
std::string Trim(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    // A new status line (after "100 Continue" or a redirect) starts a fresh header set.
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear();
        return line.size();
    }
    const size_t colon = line.find(':');
    // Splits at the first colon, so a value may hold more of them. The blank line that ends the
    // headers has none and is skipped.
    if (colon != std::string_view::npos && colon > 0) {
        std::string name = Trim(line.substr(0, colon));
        // try_emplace leaves an existing entry alone, which is what keeps the first value of a
        // repeated header. The map compares names by exact case.
        if (!name.empty()) transfer->response.headers.try_emplace(std::move(name), Trim(line.substr(colon + 1)));
    }
    return line.size();
}

class CurlHttpClient final : public HttpClient {
public:
    // Throws when curl cannot be set up, so a constructed client always has a multi handle.
    explicit CurlHttpClient(HttpClientOptions options) : options_(std::move(options)) {
        GlobalInit();
        multi_ = curl_multi_init();
        if (!multi_) throw std::runtime_error("curl_multi_init failed");
    }

    ~CurlHttpClient() override {
        // Easy handles must leave the multi handle before either is cleaned up. Transfers in
        // ended_ need nothing here: their handle and header list were given up before they were
        // queued.
        for (auto& transfer : active_) {
            curl_multi_remove_handle(multi_, transfer->easy);
            curl_easy_cleanup(transfer->easy);
            curl_slist_free_all(transfer->headerList);
        }
        for (CURL* easy : idle_) curl_easy_cleanup(easy);
        curl_multi_cleanup(multi_);
    }

    uint64_t Send(HttpRequest request, HttpDone done) override {
        auto transfer = std::make_unique<Transfer>();
        transfer->id = ++lastId_;
        transfer->done = std::move(done);
        transfer->maxBodyBytes = options_.maxBodyBytes;
        // The handle comes without options, new or reset, so every setting below, certificate
        // checks included, has to be made again for each request.
        transfer->easy = TakeEasyHandle();
        CURL* easy = transfer->easy;

        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Redirects are not followed: a 302 reaches the caller as a Finished response with that
        // status.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options_.caFile.c_str());
        // Curl reads 0 as "no limit", so zero and negative values become 1 ms.
        const long timeout = std::max(1, request.timeoutMilliseconds);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout);
        // Connecting never gets longer than the whole attempt: a request of 2000 ms with a connect
        // limit of 3000 ms connects within 2000.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         std::min<long>(timeout, std::max(1, options_.connectTimeoutMilliseconds)));

        if (request.method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            transfer->requestBody = request.body.value_or(std::string());
            // Curl does not copy these bytes, so they live in the Transfer. The explicit size
            // below lets a body contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->requestBody.size()));
        } else if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }

        for (const auto& [name, value] : request.headers) {
            const std::string line = name + ": " + value;
            transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
        }
        // Waiting for "100 Continue" would cost a round trip on every large upload.
        transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

        // An announced length over the cap is refused before any of the body comes.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

        const uint64_t id = transfer->id;
        const CURLMcode added = curl_multi_add_handle(multi_, easy);
        if (added != CURLM_OK) {
            // Report it like any transport failure, from the next Poll().
            transfer->response.state = HttpState::Error;
            transfer->response.transportError = curl_multi_strerror(added);
            curl_slist_free_all(transfer->headerList);
            transfer->headerList = nullptr;
            ReturnEasyHandle(easy);
            transfer->easy = nullptr;
            // Queued rather than reported here, which keeps the callback from running inside Send.
            ended_.push_back(std::move(transfer));
            return id;
        }
        active_.push_back(std::move(transfer));
        return id;
    }

    // Only a transfer still in active_ can be aborted. An unknown id, or one that has already
    // ended, is ignored and keeps its result.
    void Abort(uint64_t id) override {
        auto it = std::find_if(active_.begin(), active_.end(), [id](const auto& t) { return t->id == id; });
        if (it == active_.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(*it);
        active_.erase(it);
        Finish(*transfer);
        // Drops whatever part of the answer had arrived, so Aborted carries no headers or body.
        transfer->response = HttpResponse{};
        transfer->response.state = HttpState::Aborted;
        ended_.push_back(std::move(transfer));
    }

    void Poll() override {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            auto it = std::find_if(active_.begin(), active_.end(), [easy](const auto& t) { return t->easy == easy; });
            if (it == active_.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(*it);
            active_.erase(it);
            // Must precede Finish, which clears transfer.easy; removing the handle from the multi
            // handle also invalidates the message.
            Classify(*transfer, message->data.result);
            Finish(*transfer);
            ended_.push_back(std::move(transfer));
        }
        // Callbacks run last and from a local list: they may send new requests.
        std::vector<std::unique_ptr<Transfer>> ended;
        // Anything a callback adds to ended_, by an Abort or a failed Send, waits for the next
        // Poll.
        ended.swap(ended_);
        for (auto& transfer : ended) {
            if (transfer->done) transfer->done(std::move(transfer->response));
        }
    }

    // Counts ended requests until the Poll that delivers them takes them off the queue.
    size_t InFlight() const override { return active_.size() + ended_.size(); }

private:
    CURL* TakeEasyHandle() {
        if (!idle_.empty()) {
            CURL* easy = idle_.back();
            idle_.pop_back();
            // Reset clears the options but keeps the handle's live connections and caches.
            curl_easy_reset(easy);
            return easy;
        }
        CURL* easy = curl_easy_init();
        if (!easy) throw std::runtime_error("curl_easy_init failed");
        return easy;
    }

    // The handle must already be outside the multi handle, as the next Send configures it and adds
    // it again.
    void ReturnEasyHandle(CURL* easy) { idle_.push_back(easy); }

    // Detaches the handle before freeing the header list it points to. Clearing both pointers
    // makes a second call harmless.
    void Finish(Transfer& transfer) {
        if (transfer.easy) {
            curl_multi_remove_handle(multi_, transfer.easy);
            ReturnEasyHandle(transfer.easy);
            transfer.easy = nullptr;
        }
        curl_slist_free_all(transfer.headerList);
        transfer.headerList = nullptr;
    }

    static void Classify(Transfer& transfer, CURLcode result) {
        HttpResponse& response = transfer.response;
        // Success here means an answer arrived, whatever its status: a 404 or 500 is Finished too.
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
            response.state = HttpState::Finished;
            response.status = static_cast<int>(status);
            return;
        }
        // The buffer holds curl's detailed message when there is one; otherwise the general text
        // for the code is used.
        response.transportError = transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
        if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            response.transportError = "the answer is larger than the " + std::to_string(transfer.maxBodyBytes) +
                                      " bytes an answer may have (\"maxAnswerBytes\")";
        }
        // A failure midway may leave headers and part of a body behind; they are cleared so only
        // Finished carries them.
        response.status = 0;
        response.headers.clear();
        response.body.clear();
        if (result == CURLE_OPERATION_TIMEDOUT) {
            // No finished TLS handshake means the connection itself never came up.
            curl_off_t handshake = 0;
            curl_easy_getinfo(transfer.easy, CURLINFO_APPCONNECT_TIME_T, &handshake);
            response.state = handshake == 0 ? HttpState::ConnectionTimedOut : HttpState::TimedOut;
        } else if (result == CURLE_ABORTED_BY_CALLBACK) {
            response.state = HttpState::Aborted;
        } else {
            response.state = HttpState::Error;
        }
    }

    HttpClientOptions options_;
    CURLM* multi_ = nullptr;
    uint64_t lastId_ = 0;
    // Transfers attached to multi_, each with its own easy handle.
    std::vector<std::unique_ptr<Transfer>> active_;
    // Transfers with their final response, waiting for Poll to run their callbacks.
    std::vector<std::unique_ptr<Transfer>> ended_;
    // Spare easy handles owned by the client, attached to no transfer.
    std::vector<CURL*> idle_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(HttpClientOptions options) {
    return std::make_unique<CurlHttpClient>(std::move(options));
}

}  // namespace platform
