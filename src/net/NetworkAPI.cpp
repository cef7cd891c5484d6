/*
 * Turns the game's server calls into paths, JSON bodies and callbacks over one shared WebClient.
 * The client is made from the current deployment settings when first needed, unless UseClient has
 * put one in place. Calls for user data go through Get and Post and report a status, while
 * account, leaderboard and achievement calls expect typed answers, which the from_json functions
 * check member by member. The token set by UpdateJWTToken or SignInAccount lives in that client,
 * so replacing the client drops it.
 */
#include "net/NetworkAPI.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "base/Format.h"
#include "base/Log.h"
#include "player/TimeManager.h"

namespace {

// The slot may be empty. Update and HasJWTToken read it directly so that they do not create a
// client; code that needs one goes through Client.
std::unique_ptr<WebClient>& ClientSlot() {
    static std::unique_ptr<WebClient> client;
    return client;
}

// Reads a required member and throws std::invalid_argument when it is missing or of another JSON
// type. Without the check the library would quietly turn 3.7 into 3 for an integer. bool is tested
// before the integers because it is an integral type too; any other T is taken as a text.
template <typename T>
T Member(const nlohmann::json& json, const char* name) {
    const auto it = json.find(name);
    bool fits = false;
    if (it != json.end()) {
        if constexpr (std::is_same_v<T, bool>) fits = it->is_boolean();
        else if constexpr (std::is_integral_v<T>) fits = it->is_number_integer();
        else fits = it->is_string();
    }
    if (!fits) throw std::invalid_argument(std::string("the answer's \"") + name + "\" is missing or of another type");
    return it->get<T>();
}

// Gives the common start of the game-services paths, "/account/", "/leaderboard/" or
// "/achievement/" followed by the encoded project number.
std::string GameServicesPath(std::string_view kind) { return Format("/{0}/{1}", kind, NetworkAPI::Segment(NetworkAPI::ProjectNumber)); }

}  // namespace

void from_json(const nlohmann::json& json, AccountSession& out) {
    out.id = Member<std::string>(json, "id");
    out.token = Member<std::string>(json, "token");
    out.name = Member<std::string>(json, "name");
}
void from_json(const nlohmann::json& json, LeaderboardRank& out) {
    out.rank = Member<int64_t>(json, "rank");
    out.score = Member<int64_t>(json, "score");
}
// In a list, one entry with a bad member makes the conversion of the whole list throw.
void from_json(const nlohmann::json& json, LeaderboardEntry& out) {
    out.rank = Member<int64_t>(json, "rank");
    out.name = Member<std::string>(json, "name");
    out.score = Member<int64_t>(json, "score");
}
void from_json(const nlohmann::json& json, AchievementState& out) {
    out.id = Member<std::string>(json, "id");
    out.completed = Member<bool>(json, "completed");
}

// Settings are read once, when the client is made. An Install after that does not change the
// address, certificate or answer limit of the existing client, so install the settings before the
// first call.
WebClient& NetworkAPI::Client() {
    std::unique_ptr<WebClient>& client = ClientSlot();
    if (!client) {
        const DeploymentSettings& settings = DeploymentSettings::Current();
        platform::HttpClientOptions options;
        options.caFile = settings.ServerCaPath().string();
        options.maxBodyBytes = settings.maxAnswerBytes;
        // UseClient fills the very slot that `client` refers to, so the reference is no longer
        // null at the return.
        UseClient(std::make_unique<WebClient>(settings.serverAddress, platform::CreateHttpClient(options)));
    }
    return *client;
}

// Gives every client put in place the handler that passes the server's time to TimeManager. The
// previous client is destroyed, so a reference kept from Client must not be used afterwards. A
// null empties the slot, and the next Client call builds a new one.
void NetworkAPI::UseClient(std::unique_ptr<WebClient> client) {
    if (client) client->SetPacketTimeHandler([](const std::string& time) { TimeManager::SetTimeDiff(time); });
    ClientSlot() = std::move(client);
}

// Takes real seconds, not scaled game time, and does nothing while there is no client.
void NetworkAPI::Update(double realDeltaSeconds) {
    if (ClientSlot()) ClientSlot()->Update(realDeltaSeconds);
}

void NetworkAPI::SetJWTToken(std::string token) { Client().SetJWTToken(std::move(token)); }

// Answers false when no client exists yet, without making one.
bool NetworkAPI::HasJWTToken() { return ClientSlot() && !ClientSlot()->JWTToken().empty(); }

// Percent-encodes a text byte by byte for use as one path segment. Letters, digits and "-._~"
// stay; "a b/c" becomes "a%20b%2Fc", so a slash inside an id cannot split the path. Encode each
// part once, before joining: a second pass would turn "%20" into "%2520".
std::string NetworkAPI::Segment(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, because a plain char above 0x7F may be negative and would then index outside
        // Hex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0f];
        }
    }
    return out;
}

// Names a status for the log, written without spaces. A status not listed comes back as its
// digits, so 418 gives "418".
std::string NetworkAPI::ReasonName(int32_t status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "NoContent";
    case 301: return "MovedPermanently";
    case 302: return "Found";
    case 304: return "NotModified";
    case 307: return "TemporaryRedirect";
    case 308: return "PermanentRedirect";
    case 400: return "BadRequest";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 405: return "MethodNotAllowed";
    case 408: return "RequestTimeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "RequestEntityTooLarge";
    case 415: return "UnsupportedMediaType";
    case 422: return "UnprocessableEntity";
    case 429: return "TooManyRequests";
    case 500: return "InternalServerError";
    case 501: return "NotImplemented";
    case 502: return "BadGateway";
    case 503: return "ServiceUnavailable";
    case 504: return "GatewayTimeout";
    default: return std::to_string(status);
    }
}

// Logs the failure with the response text, then hands on the status alone; the failover never sees
// the response.
void NetworkAPI::DefaultFailOver(int32_t status, const std::string& response, const Failover& failover) {
    Log::Warning("Code {0}({1}) : {2}", status, ReasonName(status), response);
    if (failover) failover(status);
}

// Asks for the answer as a text and drops it, so the callback means only that the request
// succeeded. An empty callback is allowed.
void NetworkAPI::SendIgnoringValue(const std::string& path, HttpMethod method, std::optional<RequestContent> content,
                                   std::function<void()> callback, Failover failover) {
    Send<std::string>(
        path, method, std::move(content),
        [callback = std::move(callback)](std::optional<std::string>) {
            if (callback) callback();
        },
        std::move(failover));
}

void NetworkAPI::Get(const std::string& path, std::optional<RequestContent> content, std::function<void()> callback,
                     Failover failover) {
    SendIgnoringValue(path, HttpMethod::Get, std::move(content), std::move(callback), std::move(failover));
}

void NetworkAPI::Post(const std::string& path, std::optional<RequestContent> content, std::function<void()> callback,
                      Failover failover) {
    SendIgnoringValue(path, HttpMethod::Post, std::move(content), std::move(callback), std::move(failover));
}

// Folds the success and failure paths of Post into one callback. Success is reported as 200
// whatever success status came, because Post's callback carries none. The callback is copied into
// both lambdas, since either may be the one that runs.
void NetworkAPI::PostForResult(const std::string& path, std::optional<RequestContent> content,
                               ResultCallback callback) {
    Post(
        path, std::move(content),
        [callback] {
            if (callback) callback(true, 200);
        },
        [callback](int32_t status) {
            if (callback) callback(false, status);
        });
}

// Both parts are encoded here, so callers pass the raw id and append further segments to the
// result.
std::string NetworkAPI::UserPath(const std::string& id) {
    return Format("/user/{0}/{1}", Segment(ProjectNumber), Segment(id));
}

// Asks for a token for `id` and installs it together with the path that renews it. Until the
// answer comes the previous token stays in use; a failure clears both token and path, so the
// caller then has no token at all.
void NetworkAPI::UpdateJWTToken(const std::string& id, std::function<void(bool)> callback) {
    // An account's token comes from SignInAccount; the server refuses this path for it.
    const std::string path = Format("/jwttoken/{0}/{1}", Segment(ProjectNumber), Segment(id));
    const auto failed = [callback](int32_t status) {
        // No token of an earlier id may stay in use for the id that asked for this one.
        Client().SetJWTToken({});
        Client().SetTokenRenewalPath({});
        Log::Warning("JWT Token Issue Failed : {0}", status);
        if (callback) callback(false);
    };
    Get<std::string>(
        path, std::nullopt,
        [failed, callback, path](std::optional<std::string> token) {
            // A successful answer without a token counts as a failure, and so the log shows status
            // 200 for it.
            if (!token || token->empty()) {
                failed(200);
                return;
            }
            SetJWTToken(*token);
            // The path that issued the token also renews it. It replaces the path of an earlier
            // id, which would otherwise fetch a token for the wrong user.
            Client().SetTokenRenewalPath(path);
            if (callback) callback(true);
        },
        failed);
}

// On success the callback gets 200 with the record, on failure no record and the failing status.
// The record is optional in both cases, so test it and not only the status.
void NetworkAPI::GetUserData(const std::string& beforeID, const std::string& id, int32_t market,
                             const std::string& uuid, RecordCallback callback) {
    // An empty beforeID is sent as "null", because an empty segment would leave two slashes in a
    // row in the path.
    const std::string path = Format("{0}/{1}/{2}/{3}", UserPath(id), beforeID.empty() ? "null" : Segment(beforeID),
                                    market, Segment(uuid));
    Log::Notice("Get UserData URL : {0}", path);
    Get<UserData>(
        path, std::nullopt,
        [callback](std::optional<UserData> record) {
            if (callback) callback(std::move(record), 200);
        },
        [callback](int32_t status) {
            if (callback) callback(std::nullopt, status);
        });
}

// The record's own UserIndex ends the path, so `data` must carry the right index before the call.
void NetworkAPI::UpdateUserData(const std::string& id, const UserData& data, ResultCallback callback) {
    const std::string path = Format("{0}/{1}", UserPath(id), data.UserIndex);
    // The record's own JSON form, member order and unknown members included.
    PostForResult(path, RequestContent::parse(data.ToJson()), std::move(callback));
}

// Everything travels in the path and there is no body: userIndex 2 and type 5 end it with
// "/addskin/2/5".
void NetworkAPI::AddSkin(const std::string& id, int32_t userIndex, int32_t type, ResultCallback callback) {
    PostForResult(Format("{0}/addskin/{1}/{2}", UserPath(id), userIndex, type), std::nullopt, std::move(callback));
}

void NetworkAPI::SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t type, int32_t level,
                                 ResultCallback callback) {
    PostForResult(Format("{0}/setbooster/{1}/{2}/{3}", UserPath(id), userIndex, type, level), std::nullopt,
                  std::move(callback));
}

// Passes no callback, so the caller does not learn whether the report arrived. The last segment is
// 1 for a reward ad and 0 otherwise.
void NetworkAPI::AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds) {
    Post(Format("{0}/{1}/{2}", UserPath(id), adsType, isRewardAds ? 1 : 0), std::nullopt, {});
}

// Sends the name and password in the body rather than the path, so they need no encoding by
// Segment. Registering installs no token; that is left to SignInAccount.
void NetworkAPI::RegisterAccount(const std::string& name, const std::string& password,
                                 AccountCallback<std::string> callback) {
    RequestContent body = RequestContent::object();
    body["name"] = name;
    body["password"] = password;
    SendForAccount<std::string>(GameServicesPath("account") + "/register", std::move(body), std::move(callback));
}

// With installToken false the session is only handed to the callback, and the token in use stays
// as it is.
void NetworkAPI::SignInAccount(const std::string& name, const std::string& password,
                               AccountCallback<AccountSession> callback, bool installToken) {
    RequestContent body = RequestContent::object();
    body["name"] = name;
    body["password"] = password;
    SendForAccount<AccountSession>(
        GameServicesPath("account") + "/signin", std::move(body),
        [callback = std::move(callback), installToken](std::optional<AccountSession> session, int32_t status,
                                                       int32_t retryAfterSeconds) {
            // A session without a token is dropped, but the status is passed on unchanged. The
            // callback can therefore see a success status with no session and must test the
            // session.
            if (session && session->token.empty()) session.reset();
            if (session && installToken) {
                SetJWTToken(session->token);
                // Renewed only by signing in again.
                Client().SetTokenRenewalPath({});
            }
            if (callback) callback(std::move(session), status, retryAfterSeconds);
        });
}

// Finds the first Retry-After header, whatever its letter case, and returns its seconds, at most
// one day. 0 means no usable wait: "120" gives 120 and "200000" gives 86400, while "120s", a date,
// a negative number or one too large for 64 bits gives 0.
int32_t NetworkAPI::RetryAfterSeconds(const ResponseHeaders& headers) {
    constexpr int64_t kDay = 24 * 60 * 60;
    for (const auto& [name, value] : headers) {
        // The length is compared first because std::equal reads as many characters from the
        // literal as the name has; "retry-after" has 11.
        if (name.size() != 11 || !std::equal(name.begin(), name.end(), "retry-after",
                                             [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            continue;
        int64_t seconds = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        // The number must fill the whole value, so digits followed by other text are not taken as
        // seconds.
        if (error != std::errc() || end != value.data() + value.size() || seconds <= 0) return 0;
        // The cap comes before the cast, which keeps a large 64-bit number from overflowing
        // int32_t.
        return static_cast<int32_t>(std::min(seconds, kDay));
    }
    return 0;
}

// Posts to the same path that GetLeaderboardRank reads, and both answer with a LeaderboardRank, so
// the caller gets the rank without a second request.
void NetworkAPI::PostLeaderboardScore(const std::string& board, const std::string& id, int64_t score, int32_t stage,
                                      int64_t frames, ValueCallback<LeaderboardRank> callback) {
    RequestContent body = RequestContent::object();
    body["score"] = score;
    body["stage"] = stage;
    body["frames"] = frames;
    SendForValue<LeaderboardRank>(Format("{0}/{1}/{2}", GameServicesPath("leaderboard"), Segment(board), Segment(id)),
                                  HttpMethod::Post, std::move(body), std::move(callback));
}

void NetworkAPI::GetLeaderboardTop(const std::string& board, int32_t top,
                                   ValueCallback<std::vector<LeaderboardEntry>> callback) {
    // The limit goes in the query, after the encoded board name; it is an integer and needs no
    // encoding.
    SendForValue<std::vector<LeaderboardEntry>>(
        Format("{0}/{1}?top={2}", GameServicesPath("leaderboard"), Segment(board), top), HttpMethod::Get, std::nullopt,
        std::move(callback));
}

void NetworkAPI::GetLeaderboardRank(const std::string& board, const std::string& id,
                                    ValueCallback<LeaderboardRank> callback) {
    SendForValue<LeaderboardRank>(Format("{0}/{1}/{2}", GameServicesPath("leaderboard"), Segment(board), Segment(id)),
                                  HttpMethod::Get, std::nullopt, std::move(callback));
}

// The user's id comes before the achievement key in the path, whereas the leaderboard paths put
// the board before the id.
void NetworkAPI::PostAchievementSteps(const std::string& id, const std::string& key, int32_t steps,
                                      ValueCallback<AchievementState> callback) {
    RequestContent body = RequestContent::object();
    body["steps"] = steps;
    SendForValue<AchievementState>(Format("{0}/{1}/{2}", GameServicesPath("achievement"), Segment(id), Segment(key)),
                                   HttpMethod::Post, std::move(body), std::move(callback));
}

// Uses the path of PostAchievementSteps without the key, and so asks for a list of states instead
// of a single one.
void NetworkAPI::GetAchievements(const std::string& id, ValueCallback<std::vector<AchievementState>> callback) {
    SendForValue<std::vector<AchievementState>>(Format("{0}/{1}", GameServicesPath("achievement"), Segment(id)),
                                                HttpMethod::Get, std::nullopt, std::move(callback));
}
