#pragma once
// The game's calls to its game server. Each operation builds a path, hands it to the one
// WebClient (requests go out in call order), turns the envelope's "ReturnValue" into the expected
// type and tells its caller. Every path segment is percent-encoded, so an id can never change the
// path. All callbacks run on the main thread, from NetworkAPI::Update.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/DeploymentSettings.h"
#include "net/WebClient.h"
#include "player/UserData.h"

// What the game-services calls answer.
struct AccountSession {
    std::string id;     // "acc_…"
    std::string token;  // the bearer token for id
    std::string name;   // as registered
    bool operator==(const AccountSession&) const = default;
};
struct LeaderboardRank {
    int64_t rank = 0;   // 1 = the best
    int64_t score = 0;
    bool operator==(const LeaderboardRank&) const = default;
};
struct LeaderboardEntry {
    int64_t rank = 0;
    std::string name;
    int64_t score = 0;
    bool operator==(const LeaderboardEntry&) const = default;
};
struct AchievementState {
    std::string id;     // the achievement's key
    bool completed = false;
    bool operator==(const AchievementState&) const = default;
};
// Strict readers: a member missing or of another type fails the whole answer.
void from_json(const nlohmann::json& json, AccountSession& out);
void from_json(const nlohmann::json& json, LeaderboardRank& out);
void from_json(const nlohmann::json& json, LeaderboardEntry& out);
void from_json(const nlohmann::json& json, AchievementState& out);

class NetworkAPI {
public:
    static constexpr const char* ProjectNumber = DeploymentSettings::ProductCode;

    // The one client, created on first use from DeploymentSettings::Current(); its answers' time
    // stamps correct TimeManager.
    static WebClient& Client();
    // Replaces the client (start-up with other settings; tests); its answers correct TimeManager.
    // nullptr = make one from the settings on next use.
    static void UseClient(std::unique_ptr<WebClient> client);
    // Once per frame with the frame's real seconds (the frame loop calls it).
    static void Update(double realDeltaSeconds);

    // Token for `id`; on success every later request carries it. An answer without a token is a
    // failure, and a failure clears the token so that no request goes out with another id's token.
    // The client keeps the path, so a later 401 fetches a new token for the same id once and resends.
    static void UpdateJWTToken(const std::string& id, std::function<void(bool)> callback = {});
    static void SetJWTToken(std::string token);
    static bool HasJWTToken();

    using RecordCallback = std::function<void(std::optional<UserData> record, int32_t status)>;
    using ResultCallback = std::function<void(bool success, int32_t status)>;

    // beforeID empty = "null"; market is always 1 in the game; uuid = the device's identifier.
    static void GetUserData(const std::string& beforeID, const std::string& id, int32_t market,
                            const std::string& uuid, RecordCallback callback);
    static void UpdateUserData(const std::string& id, const UserData& data, ResultCallback callback);
    // `userIndex`: the live record's UserIndex at the moment of the call.
    static void AddSkin(const std::string& id, int32_t userIndex, int32_t type, ResultCallback callback = {});
    static void SetBoosterLevel(const std::string& id, int32_t userIndex, int32_t type, int32_t level,
                                ResultCallback callback = {});
    // adsType: the network that showed the ad (1 primary, 0 fall-back). Failures are only logged.
    static void AdsFinished(const std::string& id, int32_t adsType, bool isRewardAds);

    // Game services: accounts, the leaderboard and achievements. Every callback gets the answer
    // (nullopt on failure) and the status (200 on success). A refusal is not sent again.
    template <typename T>
    using ValueCallback = std::function<void(std::optional<T>, int32_t status)>;
    // Register and sign in also get the wait a 429 named in its Retry-After (seconds; 0 = none named).
    template <typename T>
    using AccountCallback = std::function<void(std::optional<T>, int32_t status, int32_t retryAfterSeconds)>;
    // The new account's id. 400 bad name or password, 409 name taken, 429 too many.
    static void RegisterAccount(const std::string& name, const std::string& password, AccountCallback<std::string> callback);
    // 401 wrong name or password, 429 too many failures. With installToken the session's token is
    // used for every later request; an account's token is never renewed through the token path, so
    // a later 401 reaches the caller, who signs in again.
    static void SignInAccount(const std::string& name, const std::string& password,
                              AccountCallback<AccountSession> callback, bool installToken = false);
    // The seconds a Retry-After header names (a number of seconds, as the game server sends it); 0 when
    // there is none or it is not a number. At most a day: a longer wait is shown as a day.
    static int32_t RetryAfterSeconds(const ResponseHeaders& headers);
    // Needs the token of `id` (an account). Answers the standing after the post. `frames` is the
    // run's length in sixtieths of a second of real time (not the frames drawn, which depend on the
    // display): the server refuses (400) a score no run that long can make.
    static void PostLeaderboardScore(const std::string& board, const std::string& id, int64_t score, int32_t stage,
                                     int64_t frames, ValueCallback<LeaderboardRank> callback);
    // The best `top` (1 to 100), best first.
    static void GetLeaderboardTop(const std::string& board, int32_t top,
                                  ValueCallback<std::vector<LeaderboardEntry>> callback);
    // 404 when `id` has no score on the board.
    static void GetLeaderboardRank(const std::string& board, const std::string& id,
                                   ValueCallback<LeaderboardRank> callback);
    // steps: percent, 0 to 100 (100 completes it); progress never goes down.
    static void PostAchievementSteps(const std::string& id, const std::string& key, int32_t steps,
                                     ValueCallback<AchievementState> callback);
    // Every achievement the server knows, in table order.
    static void GetAchievements(const std::string& id, ValueCallback<std::vector<AchievementState>> callback);

    // The general forms. failover gets the status of a failure.
    using Failover = std::function<void(int32_t)>;
    static void Get(const std::string& path, std::optional<RequestContent> content, std::function<void()> callback,
                    Failover failover = {});
    static void Post(const std::string& path, std::optional<RequestContent> content, std::function<void()> callback,
                     Failover failover = {});
    template <typename T>
    static void Get(const std::string& path, std::optional<RequestContent> content,
                    std::function<void(std::optional<T>)> callback, Failover failover = {}) {
        Send<T>(path, HttpMethod::Get, std::move(content), std::move(callback), std::move(failover));
    }
    template <typename T>
    static void Post(const std::string& path, std::optional<RequestContent> content,
                     std::function<void(std::optional<T>)> callback, Failover failover = {}) {
        Send<T>(path, HttpMethod::Post, std::move(content), std::move(callback), std::move(failover));
    }

    // Logs "Code {0}({1}) : {2}" and calls failover when given.
    static void DefaultFailOver(int32_t status, const std::string& response, const Failover& failover);

    // The result text as T: numbers parsed whole, strings as they are, anything else (the user
    // record) from its JSON form. No text, or text that is not a T, gives no value.
    template <typename T>
    static std::optional<T> GetReturnValue(const std::string& text);

    // One path segment, percent-encoded: every byte outside A-Z a-z 0-9 - . _ ~ becomes %XX.
    static std::string Segment(std::string_view text);
    // The standard reason name of a status ("NotFound", "RequestTimeout"), or the number.
    static std::string ReasonName(int32_t status);

private:
    template <typename T>
    static void Send(const std::string& path, HttpMethod method, std::optional<RequestContent> content,
                     std::function<void(std::optional<T>)> callback, Failover failover,
                     RetryPolicy retry = RetryPolicy::Default) {
        Client().Request(
            path, method, std::move(content),
            [callback = std::move(callback), failover = std::move(failover)](int32_t status, const std::string& text,
                                                                             const ResponseHeaders&) {
                if (status < 200 || status >= 300) {
                    DefaultFailOver(status, text, failover);
                    return;
                }
                if (callback) callback(GetReturnValue<T>(text));
            },
            retry);
    }
    // A game-services call: refusals are final, an answer without a readable value is a failure
    // with status 200.
    template <typename T>
    static void SendForValue(const std::string& path, HttpMethod method, std::optional<RequestContent> content,
                             ValueCallback<T> callback) {
        Send<T>(
            path, method, std::move(content),
            [callback](std::optional<T> value) {
                if (callback) callback(std::move(value), 200);
            },
            [callback](int32_t status) {
                if (callback) callback(std::nullopt, status);
            },
            RetryPolicy::TransportOnly);
    }
    // Like SendForValue, with the wait a refusal's Retry-After names.
    template <typename T>
    static void SendForAccount(const std::string& path, std::optional<RequestContent> content, AccountCallback<T> callback) {
        Client().Request(
            path, HttpMethod::Post, std::move(content),
            [callback = std::move(callback)](int32_t status, const std::string& text, const ResponseHeaders& headers) {
                if (status < 200 || status >= 300) {
                    DefaultFailOver(status, text, {});
                    if (callback) callback(std::nullopt, status, RetryAfterSeconds(headers));
                    return;
                }
                if (callback) callback(GetReturnValue<T>(text), 200, 0);
            },
            RetryPolicy::TransportOnly);
    }
    static std::string UserPath(const std::string& id);
    // A request whose answer's value is not read: `callback` on success, `failover` with the status otherwise.
    static void SendIgnoringValue(const std::string& path, HttpMethod method, std::optional<RequestContent> content,
                                  std::function<void()> callback, Failover failover);
    // A post whose outcome goes to a ResultCallback: (true, 200) or (false, status).
    static void PostForResult(const std::string& path, std::optional<RequestContent> content, ResultCallback callback);
};

template <typename T>
std::optional<T> NetworkAPI::GetReturnValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        T value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return value;
    } else if constexpr (std::is_same_v<T, UserData>) {
        return UserData::FromJson(text);
    } else {
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        if (document.is_discarded()) return std::nullopt;
        try {
            return document.get<T>();
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        } catch (const std::invalid_argument&) {  // a reader of this file refused a member
            return std::nullopt;
        }
    }
}
