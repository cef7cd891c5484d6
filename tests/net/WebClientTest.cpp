// WebClient against a real TLS server on 127.0.0.1 with certificates made for the test.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "NetTestSupport.h"
#include "base/GameError.h"
#include "base/Log.h"

using nettest::Pump;

namespace {

// One request as a server handler saw it. `authorization` is optional so that a missing header
// differs from an empty one, and `remotePort` shows whether two requests shared a connection.
struct Seen {
    std::string method;
    std::string path;
    std::string body;
    bool hasBody = false;
    std::optional<std::string> authorization;
    std::string contentType;
    int remotePort = 0;
};

// What a request's callback delivered. `calls` is counted rather than flagged, so a request
// reported twice is noticed.
struct Outcome {
    int32_t status = 0;
    std::string content;
    ResponseHeaders headers;
    int calls = 0;
};

std::string Envelope(const std::string& value, const std::string& error, const std::string& time = "") {
    return ResponsePacket{value, error, time}.Write();
}

// Runs a local TLS server whose handlers record each request, while the test thread drives the
// client with Pump or Update. Handlers run on the server's threads, so `requests` and `logs` are
// guarded by `mutex` and the counters and flags are atomic.
class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [cert, key] = pki.Issue("localhost", {"localhost"}, {"127.0.0.1"});
        server = std::make_unique<nettest::TlsServer>(cert, key);
        auto& http = server->server();
        // This lambda is local to SetUp, so the handlers below copy it; what it captures is the
        // fixture, which outlives them.
        const auto record = [this](const httplib::Request& request) {
            std::lock_guard guard(mutex);
            Seen seen;
            seen.method = request.method;
            seen.path = request.path;
            seen.body = request.body;
            // A Content-Length of 0 counts as no body, since a client may send that header with an
            // empty request.
            seen.hasBody = request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0";
            if (request.has_header("Authorization")) seen.authorization = request.get_header_value("Authorization");
            seen.contentType = request.get_header_value("Content-Type");
            seen.remotePort = request.remote_port;
            requests.push_back(seen);
            // Counted after the entry is stored and while the lock is held, so whoever sees the
            // new count and then takes the lock finds the entry too.
            arrivals.fetch_add(1);
        };
        http.Post("/first", [this, record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            // Slow enough that a second request sent early would arrive before this answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            response.set_content(Envelope("one", "", "2026-12-23T08:00:00Z"), "application/json");
        });
        http.Get("/second", [this, record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            // Sampled when the second request arrives, not at the end of the test, because by then
            // the first callback would have run in either case.
            secondSawFirstCallback = firstCallbackRan.load();
            response.set_content(Envelope("two", ""), "application/json");
        });
        http.Get("/missing", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 404;
            response.set_content(Envelope("", "no such user"), "application/json");
        });
        http.Get("/broken", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 500;
            response.set_content(Envelope("", "storage down"), "application/json");
        });
        http.Get("/slow", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            // Longer than the 250 ms attempt limit set by the time-out test, so each attempt there
            // gives up before this answer is sent.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            response.set_content(Envelope("late", ""), "application/json");
        });
        http.Get("/plain", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_header("X-Volley", "first");
            response.set_content("<html>not an envelope</html>", "text/html");
        });
        // Refuses every token but "fresh"; the two token paths hand out a good and a refused one.
        http.Get("/guarded", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            if (request.get_header_value("Authorization") == "Bearer fresh") {
                response.set_content(Envelope("in", ""), "application/json");
                return;
            }
            response.status = 401;
            response.set_content(Envelope("", "the token is not valid"), "application/json");
        });
        // The answer's ReturnValue is the token itself, which the client takes over as its new
        // token. Capturing the pointer is enough because it points to a string literal.
        for (const char* token : {"fresh", "stale"}) {
            http.Get(std::string("/token-") + token, [record, token](const httplib::Request& request, httplib::Response& response) {
                record(request);
                response.set_content(Envelope(token, ""), "application/json");
            });
        }
        server->Start();
        // The capture locks the same non-recursive mutex as the handlers. A test that holds it
        // while calling client code that logs would deadlock, which is why the tests lock in small
        // blocks or at their very end.
        DebugTool::SetCapture([this](LogSeverity severity, std::string_view text) {
            std::lock_guard guard(mutex);
            logs.emplace_back(severity, std::string(text));
        });
    }
    void TearDown() override {
        // The capture refers to this fixture, so it is removed before the fixture's members are
        // destroyed.
        DebugTool::SetCapture({});
        server->Stop();
    }

    std::unique_ptr<WebClient> MakeClient(const std::string& caFile, const std::string& origin) {
        platform::HttpClientOptions options;
        options.caFile = caFile;
        return std::make_unique<WebClient>(origin, platform::CreateHttpClient(options));
    }
    std::unique_ptr<WebClient> MakeClient() { return MakeClient(pki.caFile, server->Origin()); }

    // The callback keeps a reference, so the Outcome must still exist when the request is
    // reported. Each call overwrites the earlier values and only `calls` adds up.
    WebCallback Into(Outcome& outcome) {
        return [&outcome](int32_t status, const std::string& content, const ResponseHeaders& headers) {
            outcome.status = status;
            outcome.content = content;
            outcome.headers = headers;
            ++outcome.calls;
        };
    }

    // Takes the mutex itself, so it must not be called while a test holds it. The text must match
    // in full, not just in part.
    bool Logged(LogSeverity severity, const std::string& text) {
        std::lock_guard guard(mutex);
        for (const auto& [s, t] : logs)
            if (s == severity && t == text) return true;
        return false;
    }

    TempDir dir;
    // Built from `dir`, so it must be declared after it; members are initialised in declaration
    // order.
    nettest::TestPki pki{dir};
    std::unique_ptr<nettest::TlsServer> server;
    std::mutex mutex;
    std::vector<Seen> requests;
    std::atomic<int> arrivals{0};
    std::atomic<bool> firstCallbackRan{false};
    std::atomic<bool> secondSawFirstCallback{false};
    std::vector<std::pair<LogSeverity, std::string>> logs;
};

// Queues two requests before any frame runs and checks that the second leaves only after the first
// one's callback has finished. That order matters when a callback sets something the next request
// depends on, such as a token.
TEST_F(WebClientTest, RequestsOfOneFrameGoOutOneAfterTheOtherWithTheRightHeaders) {
    auto client = MakeClient();
    std::vector<std::string> packetTimes;
    client->SetPacketTimeHandler([&](const std::string& time) { packetTimes.push_back(time); });
    Outcome first, second;
    client->Request("/first", HttpMethod::Post, RequestContent{{"CoinAmount", 5}},
                    [&](int32_t status, const std::string& content, const ResponseHeaders& headers) {
                        Into(first)(status, content, headers);
                        // Set after the Outcome is filled, so the /second handler sees true only
                        // if the whole callback body came first.
                        firstCallbackRan = true;
                    });
    client->Request("/second", HttpMethod::Get, std::nullopt, Into(second));
    // Only the second request is counted as queued; the first has already been taken up.
    EXPECT_EQ(client->QueuedCount(), 1u);
    Pump(*client, [&] { return second.calls > 0; });

    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.content, "one");
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.content, "two");
    EXPECT_TRUE(secondSawFirstCallback) << "the second request started before the first one's callback";
    // Only non-empty server times reach the clock.
    EXPECT_EQ(packetTimes, std::vector<std::string>{"2026-12-23T08:00:00Z"});

    std::lock_guard guard(mutex);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/first");
    EXPECT_EQ(requests[0].body, R"({"CoinAmount":5})");
    EXPECT_EQ(requests[0].contentType, "application/json");
    EXPECT_FALSE(requests[0].authorization.has_value()) << "no token yet: no Authorization header";
    EXPECT_EQ(requests[1].path, "/second");
    EXPECT_FALSE(requests[1].hasBody);
    EXPECT_EQ(requests[1].contentType, "application/json");
    // An equal client port means the kept-alive connection was used again, which saves a second
    // TLS handshake.
    EXPECT_EQ(requests[0].remotePort, requests[1].remotePort) << "the second request opened a new connection";
}

TEST_F(WebClientTest, TokenIsSentAsBearerAndNeverLogged) {
    auto client = MakeClient();
    client->SetJWTToken("secret-token-value");
    Outcome outcome;
    client->Request("/second", HttpMethod::Get, std::nullopt, Into(outcome));
    Pump(*client, [&] { return outcome.calls > 0; });
    {
        std::lock_guard guard(mutex);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].authorization.value_or(""), "Bearer secret-token-value");
        // Searches for a part of the token, so a shortened form in the log would be found as well.
        for (const auto& [severity, text] : logs) EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
    }
    // The log gives the size in place of the content: "two" is 3 bytes. A token answer would
    // otherwise appear in the log as its ReturnValue.
    EXPECT_TRUE(Logged(LogSeverity::Notice, "ReturnValue : (3 bytes)"));
}

// Follows a 401 through the renewal. With /token-fresh the client asks once, stores "fresh" and
// repeats the request, which succeeds. With /token-stale the repeated request is refused too and
// then gets its two usual retries, so /guarded is reached 1 + 3 times. An empty path turns renewal
// off, leaving three attempts with the old token.
TEST_F(WebClientTest, RefusedTokenIsRenewedOnceAndTheRequestSentAgain) {
    struct Case {
        const char* renewalPath;
        std::vector<std::string> wantPaths;
        int32_t wantStatus;
        std::string wantToken;
    };
    const Case cases[] = {
        {"/token-fresh", {"/guarded", "/token-fresh", "/guarded"}, 200, "fresh"},
        // A new token that is refused too: no second renewal, the usual retries, one report.
        {"/token-stale", {"/guarded", "/token-stale", "/guarded", "/guarded", "/guarded"}, 401, "stale"},
        {"", {"/guarded", "/guarded", "/guarded"}, 401, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renewalPath);
        {
            std::lock_guard guard(mutex);
            // The server and its list are shared by all cases, so each case starts with an empty
            // list to compare whole paths.
            requests.clear();
        }
        auto client = MakeClient();
        client->SetJWTToken("old");
        client->SetTokenRenewalPath(c.renewalPath);
        Outcome outcome;
        client->Request("/guarded", HttpMethod::Get, std::nullopt, Into(outcome));
        Pump(*client, [&] { return outcome.calls > 0; });
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.status, c.wantStatus);
        EXPECT_EQ(client->JWTToken(), c.wantToken);
        // Declared after `client`, so it is released before the client is destroyed at the end of
        // the pass.
        std::lock_guard guard(mutex);
        std::vector<std::string> paths;
        for (const Seen& seen : requests) paths.push_back(seen.path);
        EXPECT_EQ(paths, c.wantPaths);
        for (const Seen& seen : requests) {
            if (seen.path.starts_with("/token-")) {
                EXPECT_FALSE(seen.authorization) << "a token request carries none";
            }
        }
    }
}

// A 404 is tried three times in all, and the callback runs once, after the last attempt. Arrivals
// are stamped with the clock that Pump passes in, so the gaps are measured in game time.
TEST_F(WebClientTest, ClientErrorIsRetriedTwiceOneSecondApartThenReportedOnce) {
    auto client = MakeClient();
    Outcome outcome;
    client->Request("/missing", HttpMethod::Get, std::nullopt, Into(outcome));
    std::vector<double> arrivalTimes;
    int seen = 0;
    // Frames of real length, so a transfer takes a few frames as it does in the game.
    Pump(
        *client, [&] { return outcome.calls > 0; }, 1.0 / 60, 20,
        [&](double now) {
            // More than one request could arrive between two frames, so the loop catches up and
            // gives each arrival its own entry.
            while (seen < arrivals.load()) {
                ++seen;
                arrivalTimes.push_back(now);
            }
        },
        16);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.status, 404);
    EXPECT_EQ(outcome.content, "no such user");
    ASSERT_EQ(arrivalTimes.size(), 3u);
    for (size_t i = 1; i < arrivalTimes.size(); ++i) {
        const double gap = arrivalTimes[i] - arrivalTimes[i - 1];
        // The small tolerance absorbs rounding from adding up steps of 1/60, which has no exact
        // binary form.
        EXPECT_GE(gap, 1.0 - 1e-6) << "retry " << i << " came early";
        EXPECT_LT(gap, 1.9) << "retry " << i << " came late";
    }
    EXPECT_TRUE(Logged(LogSeverity::Warning, "[Get /missing Error] 404 no such user"));
}

// Holds the game clock still for 1.3 real seconds, longer than the one-second retry wait, and
// expects no second request. Once Pump advances the clock again, the two remaining attempts
// follow.
TEST_F(WebClientTest, RetryWaitFollowsTheGameClockNotTheWallClock) {
    auto client = MakeClient();
    Outcome outcome;
    client->Request("/missing", HttpMethod::Get, std::nullopt, Into(outcome));
    // Frames with no real time passing (a paused real clock) never end the wait.
    Pump(*client, [&] { return arrivals.load() >= 1; });
    const auto pausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1300);
    while (std::chrono::steady_clock::now() < pausedUntil) {
        // A step of zero still lets the client take in the first answer, so the retry wait has
        // begun and is what holds the next request back.
        client->Update(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(arrivals.load(), 1);
    Pump(*client, [&] { return outcome.calls > 0; });
    EXPECT_EQ(arrivals.load(), 3);
}

// Unlike a 404, a 500 is not retried: one arrival, and the report comes in less than the one
// second that a retry would have waited.
TEST_F(WebClientTest, ServerErrorIsReportedAtOnce) {
    auto client = MakeClient();
    Outcome outcome;
    client->Request("/broken", HttpMethod::Get, std::nullopt, Into(outcome));
    const double took = Pump(*client, [&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.status, 500);
    EXPECT_EQ(outcome.content, "storage down");
    EXPECT_EQ(arrivals.load(), 1);
    EXPECT_LT(took, 1.0);
}

// The limit applies to each attempt, not to the request as a whole, so all three reach the server.
// The handler counts an arrival before it sleeps, which makes abandoned attempts visible.
TEST_F(WebClientTest, TimeOutIsRetriedThenReportedAs408Timeout) {
    auto client = MakeClient();
    client->SetAttemptTimeLimit(250);
    Outcome outcome;
    // Put there beforehand so that the empty check below proves the callback replaced the headers.
    outcome.headers["stale"] = "x";
    client->Request("/slow", HttpMethod::Get, std::nullopt, Into(outcome));
    Pump(*client, [&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.status, 408);
    EXPECT_EQ(outcome.content, "timeout");
    EXPECT_TRUE(outcome.headers.empty());
    EXPECT_EQ(arrivals.load(), 3);
    EXPECT_TRUE(Logged(LogSeverity::Warning, "[/slow Error] Time Out : TimedOut"));
}

// A 200 whose body is not an envelope is still a success: the callback gets empty content instead
// of the raw HTML, and the headers remain readable.
TEST_F(WebClientTest, SuccessWithoutEnvelopeHasEmptyContentAndKeepsHeaders) {
    auto client = MakeClient();
    Outcome outcome;
    client->Request("/plain", HttpMethod::Get, std::nullopt, Into(outcome));
    Pump(*client, [&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.content, "");
    EXPECT_EQ(outcome.headers["X-Volley"], "first");
}

// Three ways for the certificate check to fail: an authority that is not trusted, a trusted one
// vouching for another name, and a trust file that does not exist. The last must refuse the server
// rather than fall back to accepting it.
TEST_F(WebClientTest, UntrustedCertificatesAreRefused) {
    // A server whose certificate names another host, signed by the trusted authority.
    auto [otherCert, otherKey] = pki.Issue("elsewhere", {"elsewhere.invalid"}, {});
    nettest::TlsServer wrongName(otherCert, otherKey);
    wrongName.Start();
    nettest::TestPki strangers(dir, "stranger");

    struct Case {
        const char* name;
        std::string caFile;
        std::string origin;
    } cases[] = {
        {"unknown authority", strangers.caFile, server->Origin()},
        {"wrong host name", pki.caFile, wrongName.Origin()},
        {"no trust file", dir / "absent.pem", server->Origin()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = MakeClient(c.caFile, c.origin);
        Outcome outcome;
        client->Request("/second", HttpMethod::Get, std::nullopt, Into(outcome));
        Pump(*client, [&] { return outcome.calls > 0; }, 0.25);
        // A failed connection shares status 408 with a time-out; the content, "unknown error" or
        // "timeout", tells them apart.
        EXPECT_EQ(outcome.status, 408);
        EXPECT_EQ(outcome.content, "unknown error");
        EXPECT_TRUE(Logged(LogSeverity::Warning, "[/second Error] Connection Error : Error"));
    }
    EXPECT_EQ(arrivals.load(), 0) << "a request reached a handler over an untrusted connection";
}

// The bytes FF FE are not valid UTF-8, so writing the JSON body fails. The error is thrown from
// Request itself, before anything is sent, and is also logged with severity Exception.
TEST_F(WebClientTest, RequestThatCannotBeBuiltIsFatalAndReported) {
    auto client = MakeClient();
    Outcome outcome;
    EXPECT_THROW(client->Request("/first", HttpMethod::Post, RequestContent{{"name", std::string("\xff\xfe")}},
                                 Into(outcome)),
                 GameError);
    {
        // Released before the next Request, since the log capture takes the same mutex.
        std::lock_guard guard(mutex);
        bool reported = false;
        for (const auto& [severity, text] : logs)
            reported |= severity == LogSeverity::Exception && text.find("type_error") != std::string::npos;
        EXPECT_TRUE(reported);
    }
    // The client is free again: the fault does not block later requests.
    client->Request("/second", HttpMethod::Get, std::nullopt, Into(outcome));
    Pump(*client, [&] { return outcome.calls > 0; });
    EXPECT_EQ(outcome.status, 200);
}

// An object counts as an envelope when ReturnValue is present as a string or null, and null reads
// as an empty string. Key order, extra keys and missing other fields do not matter. A number, a
// different top-level type, cut-off JSON and empty input are rejected without throwing.
TEST(ResponsePacketTest, ReadsOnlyEnvelopes) {
    struct Case {
        const char* body;
        bool isEnvelope;
        const char* value;
    } cases[] = {
        {R"({"ReturnValue":"7","ErrorMessage":"","PacketTime":"2026-12-23T08:00:00Z"})", true, "7"},
        {R"({"PacketTime":"2026-12-23T08:00:00Z","ReturnValue":"x","Extra":1})", true, "x"},
        {R"({"ReturnValue":null,"ErrorMessage":"bad"})", true, ""},
        {R"({"ReturnValue":7})", false, ""},
        {R"({"Other":"x"})", false, ""},
        {R"(["ReturnValue"])", false, ""},
        {R"("ReturnValue")", false, ""},
        {R"({"ReturnValue":"x")", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto packet = ResponsePacket::Read(c.body);
        // The expected value applies only to envelopes, so it is compared only when a packet was
        // read.
        ASSERT_EQ(packet.has_value(), c.isEnvelope);
        if (packet) {
            EXPECT_EQ(packet->ReturnValue, c.value);
        }
    }
}

}  // namespace
