/*
 * Answers the game's HTTPS requests: promotions, guest tokens, accounts, player records,
 * leaderboards and achievements. The constructor sets up the HTTP layer and registers the routes;
 * the caller then binds and, after that, listens. A request first passes the pre-routing checks,
 * then its route's handler, where a failed check throws a RequestError that a shared wrapper turns
 * into a JSON envelope. Player records are changed inside a store callback, so the index check and
 * the change see the same row. A connection stays on one thread for its whole life, which the
 * count per address relies on.
 */
#include "GameServer.h"

#include <httplib.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <optional>
#include <sstream>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Accounts.h"
#include "data/ClientConstants.h"

namespace volleyserver {

namespace {

// A refusal with its status and the text the game receives as "ErrorMessage".
struct RequestError {
    // This type does not derive from std::exception, so the wrapper around the handlers catches it
    // separately and cannot mistake a refusal for a server fault.
    int status;
    std::string message;
    int64_t retryAfterSeconds = 0;  // > 0: sent as Retry-After
};

bool IdCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // Unreserved and sub-delimiter characters; never '/', '%', '?', '#', space or control bytes.
    return std::string_view("-._~:@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Throws instead of returning a result, so a handler can go on with the id right after the call.
// The length is counted in bytes, which equals characters here because the allowed ones are all
// ASCII.
void CheckId(const std::string& id, const char* what) {
    if (id.empty() || id.size() > 128) throw RequestError{400, std::string(what) + " must be 1 to 128 characters"};
    for (char c : id)
        if (!IdCharacter(c)) throw RequestError{400, std::string(what) + " holds a character that is not allowed"};
}

// Takes the whole text or nothing. from_chars stops at the first character it cannot use, so "12a"
// leaves end short of the text's end and is refused, and a number too large for int64_t sets
// error. With bounds 0 and 99, "007" passes as 7 and "100" is refused.
int64_t CheckNumber(const std::string& text, int64_t low, int64_t high, const char* what) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] == '+' || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high)
        throw RequestError{400, std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high)};
    return value;
}

// The {"name","password"} body of the account routes.
struct Credentials {
    std::string name;
    std::string password;
};

// Exceptions are off in this parse, so malformed text gives a discarded value. That is not an
// object and meets the same 400 as an array would. Members other than the two are ignored.
Credentials ReadCredentials(const std::string& body) {
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_object()) throw RequestError{400, "the body must be a JSON object with \"name\" and \"password\""};
    const auto name = document.find("name");
    const auto password = document.find("password");
    if (name == document.end() || !name->is_string() || password == document.end() || !password->is_string())
        throw RequestError{400, "\"name\" and \"password\" must be strings"};
    return Credentials{name->get<std::string>(), password->get<std::string>()};
}

// For "too many failed sign-ins" and 1 this gives "too many failed sign-ins; try again in 1
// second".
std::string WaitMessage(const char* what, int64_t seconds) {
    return std::string(what) + "; try again in " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Gives a text to refusals that bring none of their own, such as those the HTTP layer makes. A
// status without a case falls by its size: 502 gets the server's text, 414 gets "the request
// failed".
const char* DefaultMessage(int status) {
    switch (status) {
    case 400: return "the request is not valid";
    case 401: return "a bearer token is required";
    case 403: return "not allowed";
    case 404: return "no such path";
    case 405: return "method not allowed";
    case 413: return "the request body is too large";
    default: return status >= 500 ? "the server could not complete the request" : "the request failed";
    }
}

// The HTTP layer's server with its listening socket in reach, for the socket options it does not set itself.
class Listener final : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    // svr_sock_ is a protected member of httplib's server, so only a derived class can hand it
    // out.
    int ListeningSocket() const { return svr_sock_; }
};

// Every connection runs on a thread of its own, from the first byte to its close, and only up to `limit` at
// once; later connections wait for a thread. Threads are made as connections need them and kept.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(size_t limit, std::shared_ptr<ConnectionCounter> counter)
        : limit_(limit), counter_(std::move(counter)) {}

    // Compares the queue's length with the idle threads instead of just looking for an idle one: a
    // woken thread counts as idle until it runs, so two quick connections could otherwise rely on
    // the same thread. With 1 idle thread, the first job wakes it, and a second one queued before
    // it runs starts a new thread. At the limit the job simply waits in the queue.
    void enqueue(std::function<void()> connection) override {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(connection));
        if (jobs_.size() > idle_ && workers_.size() < limit_) workers_.emplace_back([this] { Work(); });
        else wake_.notify_one();
    }

    // The flag is set under the lock so that a worker about to sleep cannot miss the wake-up. The
    // joins run without the lock, because the workers need it to finish. They empty the queue
    // before they leave, so this also waits for connections already queued.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

private:
    void Work();

    const size_t limit_;
    // Shared with the GameServer and its queue factory, so the counter lasts as long as a worker
    // may still call Release.
    std::shared_ptr<ConnectionCounter> counter_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    // The number of threads inside the wait in Work. mutex_ guards it together with the queue, the
    // thread list and stopping_.
    size_t idle_ = 0;
    bool stopping_ = false;
};

// Like the two loaders below, this runs while the server is being constructed. A problem is
// printed and start-up goes on with whatever Load returned.
Promotions LoadPromotions(const std::filesystem::path& file) {
    std::string problem;
    Promotions promotions = Promotions::Load(file, problem);
    if (!problem.empty()) std::cerr << "volley-server: " << problem << '\n';
    return promotions;
}

// Judged by HasTables, the same test the score route makes before it answers 503.
ScoreLimits LoadScoreLimits(const std::filesystem::path& resourcesDir) {
    std::string problem;
    ScoreLimits limits = ScoreLimits::Load(resourcesDir, problem);
    if (!limits.HasTables())
        std::cerr << "volley-server: no stage tables to check scores against (" << problem
                  << "); leaderboard posts are refused\n";
    return limits;
}

AchievementList LoadAchievementList(const std::filesystem::path& resourcesDir) {
    std::string problem;
    AchievementList list = AchievementList::Load(resourcesDir, problem);
    if (!problem.empty()) std::cerr << "volley-server: no achievement table (" << problem << "); no achievements are kept\n";
    return list;
}

// A whole number member of a JSON object within [low, high].
int64_t WholeMember(const nlohmann::json& document, const char* name, int64_t low, int64_t high) {
    const auto it = document.find(name);
    // A JSON number above INT64_MAX is held as unsigned and would come out wrong from
    // get<int64_t>, so it is ruled out before the conversion. A number written as 5.0 is floating
    // point to the parser and is refused as well.
    const bool whole = it != document.end() && it->is_number_integer() &&
                       !(it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX));
    const int64_t value = whole ? it->get<int64_t>() : 0;
    if (!whole || value < low || value > high)
        throw RequestError{400, std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high)};
    return value;
}

// Broken JSON becomes a 400 here; letting the parser throw would reach the client as a 500.
nlohmann::json ReadObject(const std::string& body) {
    nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_object()) throw RequestError{400, "the body must be a JSON object"};
    return document;
}

// Posted scores take their time from here, finer than the whole seconds kept for accounts,
// achievements and ad views.
int64_t UnixMicroseconds(ServerTime time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

// A new player owns the default plane and bullet, as the game itself assumes.
Progress NewProgress() {
    Progress progress;
    progress.SkinList = {ClientConstants::DefaultPlaneUniqueID, ClientConstants::DefaultBulletUniqueID};
    return progress;
}

}  // namespace

// Open connections per address, counted from their first request (a connection that sends nothing holds
// no more than a thread, and only for the read time-out). A connection is counted on the thread that serves
// it, so the thread knows which address to give back when the connection ends.
class ConnectionCounter {
public:
    explicit ConnectionCounter(int perAddress) : perAddress_(perAddress) {}

    // For every request, on the connection's thread; false when the address already has its share.
    bool Admit(const std::string& address) {
        // A filled current_ means this connection is already counted, so its later requests pass
        // without taking the lock. It is set only on success: a refused connection leaves it
        // empty, and Release then has nothing to give back.
        if (!current_.empty()) return true;
        std::lock_guard lock(mutex_);
        // A new address starts at 0 through operator[]. With a limit of 2, its first two
        // connections are admitted and the third is refused until one of them ends.
        int& count = counts_[address];
        if (count >= perAddress_) return false;
        ++count;
        current_ = address;
        return true;
    }
    // On the connection's thread, once the connection is closed.
    void Release() {
        // Empty when the connection sent no request or was refused by Admit; neither was counted.
        if (current_.empty()) return;
        std::lock_guard lock(mutex_);
        // The entry goes when its count reaches zero, so the map does not grow with each address
        // ever seen.
        if (auto it = counts_.find(current_); it != counts_.end() && --it->second <= 0) counts_.erase(it);
        current_.clear();
    }

private:
    // One string per thread can stand for one per connection only because a worker serves a
    // connection to its end and calls Release before it takes the next. It is static, so all
    // counters used on a thread would share it.
    static thread_local std::string current_;  // the address this thread's connection is counted under
    const int perAddress_;
    std::mutex mutex_;
    std::map<std::string, int> counts_;
};
thread_local std::string ConnectionCounter::current_;

namespace {
void ConnectionThreads::Work() {
    while (true) {
        std::function<void()> connection;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            // The condition is tested before the first sleep, so a thread that enqueue has just
            // started takes its job at once, although nobody notified it.
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            // The wait ends with an empty queue only when stopping, so jobs queued before shutdown
            // are still served.
            if (jobs_.empty()) return;
            connection = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock: a connection can last long, and holding the lock would keep the
        // others from being queued or taken.
        connection();
        // Must follow the job on this same thread. Without it the address's count would never
        // fall, and the next connection served here would pass Admit under the previous address.
        counter_->Release();
    }
}
}  // namespace

// Loads the tables and computes a decoy password hash before any connection is taken. A table that
// does not load is only reported, while a certificate or key that OpenSSL cannot use shows in
// IsValid.
GameServer::GameServer(const ServerOptions& options, std::unique_ptr<UserStore> store, SkinCatalog catalog,
                       TokenIssuer tokens, ServerClock clock)
    : options_(options),
      store_(std::move(store)),
      catalog_(std::move(catalog)),
      tokens_(std::move(tokens)),
      clock_(clock),
      promotions_(LoadPromotions(options.promotionsFile)),
      signInsByName_(Throttle::Rule{5, std::chrono::seconds(60), std::chrono::seconds(30), std::chrono::hours(1)}),
      // One address may stand for many players (a shared network), so it gets more tries.
      signInsByAddress_(Throttle::Rule{20, std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::hours(1)}),
      registrations_(Throttle::Rule{20, std::chrono::seconds(60), std::chrono::seconds(60), std::chrono::hours(1)}),
      decoy_(PasswordHash::Make(NewAccountId())),
      scoreLimits_(LoadScoreLimits(options.resourcesDir)),
      achievements_(LoadAchievementList(options.resourcesDir)),
      http_(std::make_unique<Listener>(options.certificateFile.c_str(), options.keyFile.c_str())),
      connections_(std::make_shared<ConnectionCounter>(options.maxConnectionsPerAddress)) {
    const auto threads = static_cast<size_t>(options_.threads);
    // The HTTP layer calls this when it starts to listen and deletes the queue itself, hence the
    // plain new. The lambda holds a share of the counter and does not refer to this object.
    http_->new_task_queue = [threads, counter = connections_] { return new ConnectionThreads(threads, counter); };
    http_->set_tcp_nodelay(true);
    // A client can send 1000 requests before the layer closes its connection, so it rarely pays
    // for another TLS handshake.
    http_->set_keep_alive_max_count(1000);
    // A quiet connection still occupies one of the limited threads, so this time-out bounds how
    // long it can keep a waiting connection from its turn.
    http_->set_keep_alive_timeout(options_.keepAliveSeconds);
    http_->set_read_timeout(options_.readTimeoutSeconds, 0);
    http_->set_write_timeout(5, 0);
    // The pre-routing handler tests the announced length against this same limit, before the body
    // is read.
    http_->set_payload_max_length(options_.maxBodyBytes);
    if (options_.accessLog) {
        // Method, path and status only: headers (the bearer token) and bodies (records) stay out.
        http_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
            const std::string line = FormatUtc(clock_.Now()) + ' ' + request.remote_addr + ' ' + request.method + ' ' +
                                     request.path + ' ' + std::to_string(response.status) + '\n';
            // The line goes out in a single fwrite, so lines logged by different connection
            // threads do not mix.
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        });
    }
    Routes();
}

// Defined where httplib's types are complete, which destroying http_ requires.
GameServer::~GameServer() = default;

bool GameServer::IsValid() const { return http_->is_valid(); }
// Returns the port in use, picked by the system when the option is 0, or a negative number when
// binding fails. It must succeed before Listen, which serves the socket opened here.
int GameServer::Bind() {
    const int port = options_.port == 0 ? http_->bind_to_any_port(options_.bindAddress)
                                        : (http_->bind_to_port(options_.bindAddress, options_.port) ? options_.port : -1);
    if (port < 0) return port;
    // The cast holds because the constructor fills http_ with a Listener. The socket exists only
    // after the bind above, so its options are set here and not in the constructor.
    const int sock = static_cast<Listener&>(*http_).ListeningSocket();
    // The HTTP layer listens with a backlog of a handful: a burst of connections would be refused.
    ::listen(sock, SOMAXCONN);
    // A connection that sends nothing (no TLS hello) stays with the kernel for this long instead of a thread.
    if (options_.deferAcceptSeconds > 0) {
        // TCP_DEFER_ACCEPT is a Linux option that takes its time in seconds through a pointer to
        // int.
        const int seconds = options_.deferAcceptSeconds;
        ::setsockopt(sock, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
    }
    return port;
}
// Blocks the calling thread while the server runs, so Stop has to come from another one.
bool GameServer::Listen() { return http_->listen_after_bind(); }
void GameServer::Stop() { http_->stop(); }

// httplib matches a pattern against the whole path, and [^/]+ stays within one segment. The POST
// routes under /user are therefore told apart by the number of segments after it: 3 for an upload,
// 4 for an ad view, 5 for addskin and 6 for setbooster. A new route there needs a shape that none
// of these takes. The handlers run long after this method returns, so they capture the helper
// lambdas by copy.
void GameServer::Routes() {
    using httplib::Request;
    using httplib::Response;

    // ordered_json keeps the three members in the order written. ReturnValue is a string even when
    // it carries JSON, so {"rank":1} travels as escaped text that the receiver has to parse a
    // second time.
    const auto respond = [this](Response& response, int status, const std::string& value, const std::string& error) {
        nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
        envelope["ReturnValue"] = value;
        envelope["ErrorMessage"] = error;
        envelope["PacketTime"] = FormatUtc(clock_.Now());
        response.status = status;
        // The replace handler substitutes invalid UTF-8 instead of throwing. That matters because
        // respond also runs inside the catch blocks of guarded, where a throw would leave the
        // wrapper.
        response.set_content(envelope.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "application/json");
    };

    // Every handler runs through here: refusals become their status, faults a 500 without details.
    const auto guarded = [this, respond](auto body) {
        // body returns the ReturnValue text and throws to refuse. It runs to its end before
        // respond touches the response, so a throw midway leaves nothing of a 200 behind.
        return [this, respond, body](const Request& request, Response& response) {
            try {
                respond(response, 200, body(request), "");
            } catch (const RequestError& refusal) {
                if (refusal.retryAfterSeconds > 0)
                    response.set_header("Retry-After", std::to_string(refusal.retryAfterSeconds));
                respond(response, refusal.status, "", refusal.message);
            } catch (const std::exception& fault) {
                std::cerr << "volley-server: " << request.method << ' ' << request.path << ": " << fault.what() << '\n';
                respond(response, 500, "", DefaultMessage(500));
            }
        };
    };

    const auto checkProduct = [this](const std::string& product) {
        for (const std::string& known : options_.products)
            if (known == product) return;
        throw RequestError{400, "unknown product code"};
    };

    // Checks product, then id, then token, so a malformed path gets a 400 before the token counts.
    // The token is checked against this product and id, which ties it to one player. A missing
    // header or another scheme leaves it empty, and Check decides on that as on any other text.
    const auto authorize = [this, checkProduct](const Request& request, const std::string& product, const std::string& id) {
        checkProduct(product);
        CheckId(id, "the player id");
        const std::string header = request.get_header_value("Authorization");
        const std::string_view prefix = "Bearer ";
        const std::string token = header.starts_with(prefix) ? header.substr(prefix.size()) : std::string();
        const TokenCheck check = tokens_.Check(token, product, id, clock_.UnixSeconds());
        if (check != TokenCheck::Valid) throw RequestError{401, TokenCheckMessage(check)};
    };

    // The day's offers and first contact, renewed on the first request of each server day.
    const auto refreshDay = [this](StoredUser& user) {
        // The clock is read once, so the offer day and the first-packet time cannot fall on
        // different sides of midnight.
        const ServerTime now = clock_.Now();
        // The comparison below is between texts, so it relies on FormatDay giving a form that
        // sorts by date.
        const std::string day = FormatDay(now);
        // Days only move forward: a node whose clock lags another's must not take a player back
        // to yesterday's offers around midnight.
        if (user.server.OfferDay >= day) return;
        user.server.OfferDay = day;
        user.server.TodayFirstPacketTime = RecordTimestamp::From(now);
        // The choice takes the skins owned at this moment, so handlers that add skins do so before
        // they call refreshDay.
        const SkinCatalog::Offers offers = catalog_.ChooseOffers(user.server.UserIndex, day, user.progress.SkinList);
        user.server.TodayFreeSkin = offers.todayFreeSkin;
        user.server.TimeLimitedFreeSkin = offers.timeLimitedFreeSkin;
    };

    // The index in a path must name the player's record, or be 0 (a record the game has not yet
    // received from the server).
    const auto checkIndex = [](const StoredUser& user, int64_t index) {
        // Called first in the store callbacks that take an index, so a mismatch throws before the
        // row has been changed.
        if (index != 0 && index != user.server.UserIndex)
            throw RequestError{409, "the record index does not match this player's record"};
    };

    // The cross-promotion check, and with "view=view" the report of a click on the promotion. The device's
    // local time "t" is checked for its form only.
    http_->Get("/crosspromotion", guarded([this, checkProduct](const Request& request) {
        const std::string pid = request.get_param_value("pid");
        checkProduct(pid);
        CheckId(request.get_param_value("uuid"), "the device id");
        const std::string market = request.get_param_value("market");
        if (market.empty() || market.size() > 32 ||
            !std::all_of(market.begin(), market.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
            throw RequestError{400, "the market must be 1 to 32 lower-case letters or digits"};
        const std::string t = request.get_param_value("t");
        if (t.size() != 14 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw RequestError{400, "t must be the local time as yyyyMMddHHmmss"};
        // The test is for the presence of view, not for its value. A report gets an empty
        // ReturnValue instead of a promotion.
        if (request.has_param("view")) {
            const std::string vpid = request.get_param_value("vpid");
            if (vpid.size() > 128) throw RequestError{400, "vpid must be at most 128 characters"};
            return std::string();
        }
        return promotions_.AnswerFor(pid, market);
    }));
    // A promotion's picture that the server keeps itself.
    http_->Get(R"(/crosspromotion/image/([^/]+))", [this](const Request& request, Response& response) {
        // Not wrapped in guarded, because a successful answer is the picture's bytes and not an
        // envelope. The requested name goes through ImageFile, and only a path that it returns is
        // opened.
        const std::optional<std::filesystem::path> file = promotions_.ImageFile(request.matches[1].str());
        std::ifstream in = file ? std::ifstream(*file, std::ios::binary) : std::ifstream();
        if (!file || !in) {
            // The body stays empty here, so the error handler at the end of this method fills in
            // the usual envelope.
            response.status = 404;
            return;
        }
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string ext = file->extension().string();
        // An extension other than .png and .jpg is sent as SVG, so a new picture type needs a case
        // here.
        response.set_content(bytes.str(), ext == ".png" ? "image/png" : ext == ".jpg" ? "image/jpeg" : "image/svg+xml");
    });

    // Guest ids only: whoever asks gets the token. An account's token comes only from signing in.
    http_->Get(R"(/jwttoken/([^/]+)/([^/]+))", guarded([this, checkProduct](const Request& request) {
        const std::string product = request.matches[1], id = request.matches[2];
        checkProduct(product);
        CheckId(id, "the player id");
        // The player routes ask for nothing but the token, so issuing one for an account id here
        // would bypass its password.
        if (IsAccountId(id)) throw RequestError{403, "account tokens come only from sign-in"};
        return tokens_.Issue(product, id, clock_.UnixSeconds());
    }));

    http_->Post(R"(/account/([^/]+)/register)", guarded([this, checkProduct](const Request& request) {
        const std::string product = request.matches[1];
        checkProduct(product);
        // Every registration costs a password hash: an address gets only so many at a time.
        if (const int64_t wait = registrations_.WaitSeconds(request.remote_addr); wait > 0)
            throw RequestError{429, WaitMessage("too many registrations from this address", wait), wait};
        const Credentials credentials = ReadCredentials(request.body);
        if (std::string problem = CheckAccountName(credentials.name); !problem.empty()) throw RequestError{400, problem};
        if (std::string problem = CheckPassword(credentials.password); !problem.empty()) throw RequestError{400, problem};
        // Fail serves as a plain counter: it is called for each attempt that passes the checks,
        // before the hash is computed and even if the name turns out to be taken. A name or
        // password refused above is not counted.
        registrations_.Fail(request.remote_addr);
        StoredAccount account;
        account.product = product;
        account.accountId = NewAccountId();
        account.name = credentials.name;
        account.nameKey = NameKey(credentials.name);
        account.password = PasswordHash::Make(credentials.password);
        account.createdAt = clock_.UnixSeconds();
        // The name is not looked up beforehand. AddAccount's answer alone decides, which leaves no
        // gap between a check and the insert for a second request with the same name.
        if (!store_->AddAccount(account)) throw RequestError{409, "that name is taken"};
        return account.accountId;
    }));

    http_->Post(R"(/account/([^/]+)/signin)", guarded([this, checkProduct](const Request& request) {
        const std::string product = request.matches[1];
        checkProduct(product);
        const Credentials credentials = ReadCredentials(request.body);
        // Only a name that could exist is counted under its own key: the throttle's memory stays small.
        const bool possibleName = CheckAccountName(credentials.name).empty();
        // The product is part of the key, so failures in one product do not lock the same name in
        // another. NameKey folds case, so "Ann" and "ANN" share one count.
        const std::string nameKey = possibleName ? product + '/' + NameKey(credentials.name) : std::string();
        const std::string& address = request.remote_addr;
        // A locked name or address is refused before any hashing: guessing costs the guesser time, not the server.
        const int64_t wait = std::max(possibleName ? signInsByName_.WaitSeconds(nameKey) : 0,
                                      signInsByAddress_.WaitSeconds(address));
        if (wait > 0) throw RequestError{429, WaitMessage("too many failed sign-ins", wait), wait};
        // A password that breaks the length rule could not have been registered, so the look-up is
        // skipped and the attempt is answered through the decoy like an unknown name.
        std::optional<StoredAccount> account;
        if (possibleName && CheckPassword(credentials.password).empty())
            account = store_->FindAccountByName(product, NameKey(credentials.name));
        // An unknown name costs one hash too and gets the same answer, so names cannot be told by either.
        bool matches = false;
        if (account) matches = account->password.Matches(credentials.password);
        else static_cast<void>(decoy_.Matches(credentials.password));
        if (!matches) {
            // Unknown names are counted as well, so a lock does not tell whether the account
            // exists.
            if (possibleName) signInsByName_.Fail(nameKey);
            signInsByAddress_.Fail(address);
            throw RequestError{401, "wrong name or password"};
        }
        // Only the name's count is cleared. The address keeps its own, since other names may have
        // been tried from it.
        if (possibleName) signInsByName_.Reset(nameKey);
        nlohmann::ordered_json session = nlohmann::ordered_json::object();
        session["id"] = account->accountId;
        session["token"] = tokens_.Issue(product, account->accountId, clock_.UnixSeconds());
        session["name"] = account->name;
        return session.dump();
    }));

    http_->Get(R"(/user/([^/]+)/([^/]+)/([^/]+)/([^/]+)/([^/]+))",
               guarded([this, authorize, refreshDay](const Request& request) {
                   const std::string product = request.matches[1], id = request.matches[2],
                                     beforeId = request.matches[3], uuid = request.matches[5];
                   authorize(request, product, id);
                   CheckId(beforeId, "the previous player id");
                   // The upper bound also makes the later cast to int32_t exact.
                   const int64_t market = CheckNumber(request.matches[4], 0, 99, "the market");
                   CheckId(uuid, "the device id");
                   // A read still goes through Modify, because it may renew the day's offers and
                   // it notes the ids and market the request came with. The answer is written from
                   // the row that Modify returns.
                   const std::optional<StoredUser> user = store_->Modify(product, id, NewProgress(), [&](StoredUser& row) {
                       refreshDay(row);
                       row.lastBeforeId = beforeId;
                       row.lastUuid = uuid;
                       row.lastMarket = static_cast<int32_t>(market);
                   });
                   return WriteRecord(user->server, user->progress);
               }));

    http_->Post(R"(/user/([^/]+)/([^/]+)/([^/]+))",
                guarded([this, authorize, refreshDay, checkIndex](const Request& request) {
                    const std::string product = request.matches[1], id = request.matches[2];
                    authorize(request, product, id);
                    const int64_t index = CheckNumber(request.matches[3], 0, INT32_MAX, "the user index");
                    std::string error;
                    // The body is read and checked against the catalog before the store is called,
                    // so a malformed upload does not touch the player's row.
                    const std::optional<Progress> upload = ReadProgress(request.body, catalog_, error);
                    if (!upload) throw RequestError{400, error};
                    store_->Modify(product, id, NewProgress(), [&](StoredUser& row) {
                        checkIndex(row, index);
                        MergeUpload(row.progress, *upload);
                        refreshDay(row);
                    });
                    return std::string();
                }));

    http_->Post(R"(/user/([^/]+)/([^/]+)/addskin/([^/]+)/([^/]+))",
                guarded([this, authorize, refreshDay, checkIndex](const Request& request) {
                    const std::string product = request.matches[1], id = request.matches[2];
                    authorize(request, product, id);
                    const int64_t index = CheckNumber(request.matches[3], 0, INT32_MAX, "the user index");
                    const auto skin = static_cast<int32_t>(CheckNumber(request.matches[4], 1, INT32_MAX, "the skin id"));
                    if (!catalog_.IsKnown(skin)) throw RequestError{400, "unknown skin id " + std::to_string(skin)};
                    store_->Modify(product, id, NewProgress(), [&](StoredUser& row) {
                        checkIndex(row, index);
                        auto& skins = row.progress.SkinList;
                        // A skin already owned is not added twice, so the game can repeat a notice
                        // whose answer was lost.
                        if (std::find(skins.begin(), skins.end(), skin) == skins.end()) skins.push_back(skin);
                        refreshDay(row);
                    });
                    return std::string();
                }));

    http_->Post(R"(/user/([^/]+)/([^/]+)/setbooster/([^/]+)/([^/]+)/([^/]+))",
                guarded([this, authorize, refreshDay, checkIndex](const Request& request) {
                    const std::string product = request.matches[1], id = request.matches[2];
                    authorize(request, product, id);
                    const int64_t index = CheckNumber(request.matches[3], 0, INT32_MAX, "the user index");
                    // Both numbers are bounded before the store is called, because type goes
                    // straight into BoosterStatus as its index.
                    const auto type =
                        static_cast<int32_t>(CheckNumber(request.matches[4], MinBoosterType, MaxBoosterType, "the booster type"));
                    const auto level =
                        static_cast<int32_t>(CheckNumber(request.matches[5], 1, MaxBoosterLevel, "the booster level"));
                    store_->Modify(product, id, NewProgress(), [&](StoredUser& row) {
                        checkIndex(row, index);
                        // Levels are bought one at a time and never sold: a late notice cannot lower one.
                        int32_t& kept = row.progress.BoosterStatus[type];
                        // With level 3 kept, a notice of 2 leaves 3 and a notice of 4 gives 4.
                        kept = std::max(kept, level);
                        refreshDay(row);
                    });
                    return std::string();
                }));

    http_->Post(R"(/user/([^/]+)/([^/]+)/([^/]+)/([^/]+))", guarded([this, authorize](const Request& request) {
                    const std::string product = request.matches[1], id = request.matches[2];
                    authorize(request, product, id);
                    const auto adsType = static_cast<int32_t>(CheckNumber(request.matches[3], 0, 1, "the ad network"));
                    const bool rewarded = CheckNumber(request.matches[4], 0, 1, "the reward flag") == 1;
                    // The callback changes nothing. The call is made for the row's UserIndex,
                    // under which the ad view is stored.
                    const std::optional<StoredUser> user = store_->Modify(product, id, NewProgress(), [](StoredUser&) {});
                    store_->AddAdView(AdView{user->server.UserIndex, adsType, rewarded, clock_.UnixSeconds()});
                    return std::string();
                }));

    // Game services belong to accounts: a guest id is refused whatever its token.
    const auto authorizeAccount = [authorize](const Request& request, const std::string& product, const std::string& id) {
        // The id's form comes before its prefix, so a malformed id gets a 400 and a guest id a
        // 403, both before the token is looked at.
        CheckId(id, "the player id");
        if (!IsAccountId(id)) throw RequestError{403, "only a signed-in account has game services"};
        authorize(request, product, id);
    };
    const auto checkBoard = [this](const std::string& board) {
        // One leaderboard is served, the one named in the options.
        if (board != options_.leaderboardId) throw RequestError{404, "unknown leaderboard"};
    };
    const auto standingText = [](const BoardStanding& standing) {
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["rank"] = standing.rank;
        value["score"] = standing.score;
        return value.dump();
    };

    http_->Post(R"(/leaderboard/([^/]+)/([^/]+)/([^/]+))",
                guarded([this, authorizeAccount, checkBoard, standingText](const Request& request) {
                    const std::string product = request.matches[1], board = request.matches[2], id = request.matches[3];
                    authorizeAccount(request, product, id);
                    checkBoard(board);
                    const nlohmann::json body = ReadObject(request.body);
                    StoredScore post;
                    post.product = product;
                    post.board = board;
                    post.accountId = id;
                    // These bounds only rule out wrong types and negative or oversized numbers.
                    // Whether score, stage and frames fit together is left to scoreLimits_.Check
                    // below.
                    post.score = WholeMember(body, "score", 0, INT64_MAX);
                    post.stage = static_cast<int32_t>(WholeMember(body, "stage", 1, INT32_MAX));
                    post.frames = WholeMember(body, "frames", 0, INT64_MAX);
                    // Without tables no score can be judged, so the post is refused instead of
                    // being kept unchecked. It is a 503 because the cause lies with the server and
                    // not with the request.
                    if (!scoreLimits_.HasTables()) throw RequestError{503, "the server cannot check scores now"};
                    if (const std::string doubt = scoreLimits_.Check(post.score, post.stage, post.frames); !doubt.empty()) {
                        std::cerr << "volley-server: refused the score of " << id << " on " << board << ": " << doubt << '\n';
                        throw RequestError{400, "implausible score: " + doubt};
                    }
                    post.postedAt = UnixMicroseconds(clock_.Now());
                    return standingText(store_->PostScore(post));
                }));

    http_->Get(R"(/leaderboard/([^/]+)/([^/]+))", guarded([this, checkProduct, checkBoard](const Request& request) {
                   const std::string product = request.matches[1], board = request.matches[2];
                   checkProduct(product);
                   checkBoard(board);
                   // A missing top means 10, while one outside 1 to 100 is refused and not
                   // clamped. The list needs no token, and its rows carry the players' names but
                   // not their account ids.
                   const int64_t top =
                       request.has_param("top") ? CheckNumber(request.get_param_value("top"), 1, 100, "top") : 10;
                   nlohmann::ordered_json entries = nlohmann::ordered_json::array();
                   for (const BoardEntry& entry : store_->TopScores(product, board, static_cast<int>(top))) {
                       nlohmann::ordered_json row = nlohmann::ordered_json::object();
                       row["rank"] = entry.rank;
                       row["name"] = entry.name;
                       row["score"] = entry.score;
                       entries.push_back(std::move(row));
                   }
                   return entries.dump();
               }));

    http_->Get(R"(/leaderboard/([^/]+)/([^/]+)/([^/]+))",
               guarded([this, checkProduct, checkBoard, standingText](const Request& request) {
                   const std::string product = request.matches[1], board = request.matches[2], id = request.matches[3];
                   checkProduct(product);
                   CheckId(id, "the player id");
                   checkBoard(board);
                   // A guest id passes the check above, but only accounts can post scores, so it
                   // ends in the 404 below.
                   const std::optional<BoardStanding> standing = store_->FindStanding(product, board, id);
                   if (!standing) throw RequestError{404, "no score for that player"};
                   return standingText(*standing);
               }));

    const auto achievementText = [](const std::string& key, int32_t steps) {
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["id"] = key;
        // Steps run from 0 to 100: 99 is not completed, 100 is. The count itself is not sent.
        value["completed"] = steps >= 100;
        return value;
    };

    http_->Post(R"(/achievement/([^/]+)/([^/]+)/([^/]+))",
                guarded([this, authorizeAccount, achievementText](const Request& request) {
                    const std::string product = request.matches[1], id = request.matches[2], key = request.matches[3];
                    authorizeAccount(request, product, id);
                    // Keeps keys outside the loaded table from reaching the store. If the table
                    // did not load, every post ends here with a 404.
                    if (!achievements_.IsKnown(key)) throw RequestError{404, "unknown achievement"};
                    StoredAchievement progress;
                    progress.product = product;
                    progress.accountId = id;
                    progress.key = key;
                    progress.steps = static_cast<int32_t>(WholeMember(ReadObject(request.body), "steps", 0, 100));
                    progress.updatedAt = clock_.UnixSeconds();
                    // Whether it is completed is judged by the steps the store returns, not by
                    // those just posted.
                    return achievementText(key, store_->RaiseAchievement(progress)).dump();
                }));

    http_->Get(R"(/achievement/([^/]+)/([^/]+))", guarded([this, authorizeAccount, achievementText](const Request& request) {
                   const std::string product = request.matches[1], id = request.matches[2];
                   authorizeAccount(request, product, id);
                   const std::map<std::string, int32_t> progress = store_->Achievements(product, id);
                   nlohmann::ordered_json list = nlohmann::ordered_json::array();
                   // Walks the table's keys and not the stored progress, so the answer lists the
                   // known achievements in table order, those without progress as not completed.
                   // Stored keys that the table does not hold are left out.
                   for (const std::string& key : achievements_.Keys()) {
                       const auto it = progress.find(key);
                       list.push_back(achievementText(key, it == progress.end() ? 0 : it->second));
                   }
                   return list.dump();
               }));

    // Before any body is read. Compressed bodies are refused: the HTTP layer would unpack one whole, with no
    // limit, before its size is known. A body needs its length up front: without one the layer reads until
    // the connection closes.
    http_->set_pre_routing_handler([this, respond](const Request& request, Response& response) {
        // The refused request's body may still be unread, and on a kept connection its bytes would
        // be taken for the next request, so the connection is closed. Handled tells the HTTP layer
        // to skip the routes.
        const auto refuse = [&](int status, const std::string& message) {
            response.set_header("Connection", "close");
            respond(response, status, "", message);
            return httplib::Server::HandlerResponse::Handled;
        };
        // Comes first, so a connection over the share is turned away before its other headers are
        // looked at.
        if (!connections_->Admit(request.remote_addr))
            return refuse(503, "too many connections from this address");
        if (request.has_header("Content-Encoding") && request.get_header_value("Content-Encoding") != "identity")
            return refuse(413, "compressed request bodies are not accepted");
        if (request.method == "POST" && (request.has_header("Transfer-Encoding") || !request.has_header("Content-Length")))
            return refuse(411, "a request body needs a Content-Length");
        // The HTTP layer would first read and drop the whole body (or wait for it until the time-out).
        if (request.has_header("Content-Length")) {
            const std::string length = request.get_header_value("Content-Length");
            uint64_t bytes = 0;
            // Reading into an unsigned number refuses a sign, so "-1" gets the 400 below, as do an
            // empty value, "12x" and a length beyond 64 bits.
            const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
            if (error != std::errc() || end != length.data() + length.size())
                return refuse(400, "the Content-Length is not a number");
            // A body of exactly maxBodyBytes still passes.
            if (bytes > options_.maxBodyBytes) return refuse(413, DefaultMessage(413));
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Unknown paths, oversized bodies and other refusals made by the HTTP layer get the envelope too.
    http_->set_error_handler(httplib::Server::HandlerWithResponse(
        [respond](const Request&, Response& response) {
            // Refusals from guarded and the pre-routing handler reach this hook too, with their
            // envelope already written, so a filled body is left as it is.
            if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            respond(response, response.status, "", DefaultMessage(response.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
}

}  // namespace volleyserver
