/*
 * Signs a player in, by resuming the stored session or through a popup, and then reads and posts
 * scores and achievements for that account. SignIn parks its callback in `pending_`, and Finish
 * hands it the result after the token trial, a popup submit or a cancel. While a sign-in reply is
 * awaited, `busy_` holds back further submits. Requests note `generation_` when sent, apart from
 * the leaderboard reads; if the number has moved on by the time of the reply, the session or
 * sign-in it belonged to has ended. Replies capture `this`, so the object has to outlive them.
 */
#include "services/ServerGameServices.h"

#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/Log.h"
#include "net/NetworkAPI.h"
#include "platform/KeyValueStore.h"

namespace {
// The remembered session: {"id","name","token"} as JSON text, in the settings store.
constexpr const char* kSessionKey = "GameServicesSession";

// Both ends are allowed: a name of 3 or 24 bytes passes, one of 2 or 25 does not.
constexpr size_t kNameMin = 3, kNameMax = 24, kPasswordMin = 8, kPasswordMax = 128;
}  // namespace

// The store is not owned and may be null; Remembered then finds nothing, and the session lives in
// memory alone.
ServerGameServices::ServerGameServices(KeyValueStore* settings) : settings_(settings) {}

// Length is counted in bytes and the characters are compared with plain ASCII ranges, so the
// locale has no influence. "Ace_7" passes; a name with an accented letter fails, because its UTF-8
// bytes lie outside the ranges.
bool ServerGameServices::NameFollowsRules(const std::string& name) {
    if (name.size() < kNameMin || name.size() > kNameMax) return false;
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

// Only the length matters here, in bytes; any characters will do.
bool ServerGameServices::PasswordFollowsRules(const std::string& password) {
    return password.size() >= kPasswordMin && password.size() <= kPasswordMax;
}

// Maps an HTTP status to the reason shown to the player. For example, status 429 with 30 seconds
// gives TooManyAttempts and retrySeconds 30. Statuses without a case of their own, 0 among them,
// count as Offline.
SignInResult ServerGameServices::Refusal(int32_t status, bool registering, int32_t retryAfterSeconds) {
    SignInResult result;
    result.error = Format("status {0}", status);
    switch (status) {
    case 400: result.reason = AccountError::BadRules; break;
    case 401: result.reason = AccountError::WrongPassword; break;
    // A conflict means a taken name just when registering; a sign-in has no name to claim.
    case 409: result.reason = registering ? AccountError::NameTaken : AccountError::BadRules; break;
    case 429:
        result.reason = AccountError::TooManyAttempts;
        result.retrySeconds = retryAfterSeconds;
        break;
    default: result.reason = AccountError::Offline; break;
    }
    return result;
}

// ---- the remembered session ----

void ServerGameServices::Remember(const Session& session) {
    // Memory is updated before the store, so the session counts as signed in even without
    // settings. Clearing `expiryReported_` lets CheckToken report a refusal of this new token too.
    session_ = session;
    expiryReported_ = false;
    if (!settings_) return;
    const nlohmann::json text = {{"id", session.id}, {"name", session.name}, {"token", session.token}};
    settings_->SetString(kSessionKey, text.dump());
}

// Ends the session in memory and in the store. Moving the generation on makes replies still under
// way count as stale.
void ServerGameServices::Forget() {
    session_ = Session{};
    ++generation_;
    if (settings_ && settings_->HasKey(kSessionKey)) settings_->DeleteKey(kSessionKey);
}

// Gives the stored session, or nothing when it is absent or damaged. It does not touch `session_`;
// SignIn decides whether to use it.
std::optional<ServerGameServices::Session> ServerGameServices::Remembered() const {
    if (!settings_) return std::nullopt;
    // The last argument turns parse exceptions off: broken text gives a discarded value, which is
    // not an object and is rejected below.
    const nlohmann::json text = nlohmann::json::parse(settings_->GetString(kSessionKey), nullptr, false);
    if (!text.is_object()) return std::nullopt;
    Session session;
    const auto read = [&text](const char* key, std::string& out) {
        const auto it = text.find(key);
        if (it == text.end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return !out.empty();
    };
    if (!read("id", session.id) || !read("token", session.token)) return std::nullopt;
    // The name is for display and logs, so the result is ignored: a session without one can still
    // be resumed.
    read("name", session.name);
    return session;
}

// ---- sign-in ----

void ServerGameServices::SignIn(bool ask, std::function<void(const SignInResult&)> done) {
    if (pending_) {
        // A newer sign-in (the loading screen run again) takes over the one under way: its answer,
        // or the popup's, goes to the newer caller.
        Log::Notice("[GameServices] a newer sign-in takes over the one under way");
        // The older callback is replaced without being called, and the newer call's `ask` is not
        // looked at.
        pending_ = std::move(done);
        return;
    }
    pending_ = std::move(done);
    const std::optional<Session> remembered = Remembered();
    if (!remembered) {
        if (ask) {
            // `pending_` stays set after the popup opens. From there SubmitSignIn, SubmitRegister
            // or CancelSignIn carries the sign-in on.
            if (prompt_.open) {
                // After a refused token the popup says why it is back.
                prompt_.open(expiryReported_ ? AccountError::Expired : AccountError::None);
                return;
            }
            Log::Warning("[GameServices] there is no sign-in popup to ask for a name and password");
        }
        // Without `ask`, or without a popup to open, the caller still gets an answer, and gets it
        // before SignIn returns.
        SignInResult none;
        none.reason = AccountError::NoSession;
        none.error = "no account signed in on this device";
        Finish(none);
        return;
    }
    // The remembered token is tried with a request that needs it: the player's achievements.
    session_ = *remembered;
    // The token must be installed before the trial request below, which is sent with it. The new
    // generation number makes replies to earlier requests stale, and `busy_` makes the popup's
    // submits wait for the outcome.
    expiryReported_ = false;
    InstallToken();
    const uint64_t generation = ++generation_;
    busy_ = true;
    NetworkAPI::GetAchievements(session_.id, [this, generation, ask](std::optional<std::vector<AchievementState>> list,
                                                                       int32_t status) {
        // A cancel or sign-out in the meantime has already answered the caller and settled the
        // state.
        if (generation != generation_) return;
        busy_ = false;
        if (list) {
            SignInResult ok;
            ok.success = true;
            ok.playerId = session_.id;
            expiryReported_ = false;
            Finish(ok);
            return;
        }
        // Only 401 and 403 say that the token itself is bad. Another failure, such as 500 or no
        // answer, leaves the stored session in place for now.
        const bool refused = status == 401 || status == 403;
        Log::Notice("[GameServices] the remembered session of {0} was {1} ({2})", session_.name,
                    refused ? "refused" : "not checked", status);
        SignInResult failed;
        failed.reason = refused ? AccountError::Expired : AccountError::Offline;
        failed.error = Format("the remembered session could not be resumed: status {0}", status);
        // A session the server refused is of no more use. One that could not be checked (no server) is
        // forgotten by the sign-out that follows a failed sign-in, as any other failure.
        if (refused) Forget();
        else session_ = Session{};
        // InstallToken put this token into NetworkAPI for the trial; it is taken out again so that
        // later requests do not carry it.
        NetworkAPI::SetJWTToken({});
        // Only a refused token leads to the popup, with `pending_` kept for its submits. Forget
        // has moved the generation on, and those submits pick up the new number.
        if (refused && ask && prompt_.open) {
            prompt_.open(AccountError::Expired);
            return;
        }
        Finish(failed);
    });
}

// The callback is moved out and `pending_` cleared before the call, so the callback may start
// another SignIn without being taken for one under way. The explicit null is needed because a
// moved-from std::function has no specified state.
void ServerGameServices::Finish(const SignInResult& result) {
    busy_ = false;
    auto done = std::move(pending_);
    pending_ = nullptr;
    if (done) done(result);
}

void ServerGameServices::SubmitSignIn(const std::string& name, const std::string& password) {
    // Ignored when no sign-in waits or a request is already out, so a double press sends one
    // request.
    if (!pending_ || busy_) return;
    if (!NameFollowsRules(name) || !PasswordFollowsRules(password)) {
        // The server refuses these anyway (and counts them as attempts); no request for them.
        SignInResult refusal;
        // The same reason a 401 gives, whereas registering reports BadRules. `pending_` is left
        // alone, so the player can try again.
        refusal.reason = AccountError::WrongPassword;
        refusal.error = "name or password outside the rules";
        if (prompt_.showError) prompt_.showError(refusal);
        return;
    }
    busy_ = true;
    const uint64_t generation = generation_;
    NetworkAPI::SignInAccount(name, password, [this, generation](std::optional<AccountSession> session, int32_t status, int32_t retryAfterSeconds) {
        // CancelSignIn moves the generation on, so a session arriving after the popup was closed
        // is not stored.
        if (generation != generation_ || !pending_) return;
        busy_ = false;
        if (!session || session->id.empty() || session->token.empty()) {
            // A reply that came with an empty id or token is unusable whatever its status; passing
            // 0 turns it into Offline.
            SignInResult refusal = Refusal(session ? 0 : status, false, retryAfterSeconds);
            Log::Notice("[GameServices] sign-in refused: {0}", refusal.error);
            if (prompt_.showError) prompt_.showError(refusal);
            return;
        }
        // The session is stored before Finish, so the callback already sees IsSignedIn and the
        // player's name.
        Remember(Session{session->id, session->name, session->token});
        if (prompt_.close) prompt_.close();
        SignInResult ok;
        ok.success = true;
        ok.playerId = session_.id;
        Finish(ok);
    });
}

void ServerGameServices::SubmitRegister(const std::string& name, const std::string& password) {
    if (!pending_ || busy_) return;
    if (!NameFollowsRules(name) || !PasswordFollowsRules(password)) {
        SignInResult refusal;
        refusal.reason = AccountError::BadRules;
        refusal.error = "name or password outside the rules";
        if (prompt_.showError) prompt_.showError(refusal);
        return;
    }
    busy_ = true;
    const uint64_t generation = generation_;
    // Name and password are captured by value because the caller's strings may be gone when the
    // reply comes and the sign-in needs them.
    NetworkAPI::RegisterAccount(name, password, [this, generation, name, password](std::optional<std::string> id, int32_t status,
                                                                                 int32_t retryAfterSeconds) {
        if (generation != generation_ || !pending_) return;
        // This has to be cleared before SubmitSignIn below, which returns at once while `busy_` is
        // set.
        busy_ = false;
        if (!id || id->empty()) {
            SignInResult refusal = Refusal(id ? 0 : status, true, retryAfterSeconds);
            Log::Notice("[GameServices] register refused: {0}", refusal.error);
            if (prompt_.showError) prompt_.showError(refusal);
            return;
        }
        Log::Notice("[GameServices] account {0} registered", *id);
        // A new account signs in at once with what the player just typed.
        SubmitSignIn(name, password);
    });
}

// Answers the waiting caller with Cancelled. The generation moves on first, so a reply still under
// way cannot finish the sign-in a second time.
void ServerGameServices::CancelSignIn() {
    if (!pending_) return;
    ++generation_;
    if (prompt_.close) prompt_.close();
    SignInResult cancelled;
    cancelled.reason = AccountError::Cancelled;
    cancelled.error = "the player closed the sign-in";
    Finish(cancelled);
}

// A waiting sign-in is cancelled first, so its caller is answered before the session goes.
// Resetting `expiryReported_` makes the next popup open without the Expired reason.
void ServerGameServices::SignOut() {
    if (pending_) CancelSignIn();
    Forget();
    expiryReported_ = false;
}

// Hands the session's token to NetworkAPI; false means there is no token and nothing was changed.
bool ServerGameServices::InstallToken() {
    if (session_.token.empty()) return false;
    NetworkAPI::SetJWTToken(session_.token);
    // An account's token never comes from the guest path: a refusal is answered by signing in again.
    NetworkAPI::Client().SetTokenRenewalPath({});
    return true;
}

// Unlike the trial in SignIn, a 403 does not count here. If three requests are refused with 401 in
// one session, the first calls the handler and the flag stops the other two.
void ServerGameServices::CheckToken(int32_t status) {
    if (status != 401 || !IsSignedIn() || expiryReported_) return;
    expiryReported_ = true;
    Log::Warning("[GameServices] the server refused the token of {0}; asking to sign in again", session_.name);
    // The stored token is of no more use; the account stays this game's until the player decides.
    if (settings_ && settings_->HasKey(kSessionKey)) settings_->DeleteKey(kSessionKey);
    // Called last: a SignIn started by the handler finds no stored session and the flag set, so it
    // opens the popup with Expired.
    if (sessionExpired_) sessionExpired_();
}

// ---- leaderboard and achievements ----

void ServerGameServices::PostScore(const std::string& board, int64_t score, ServicesRun run, std::function<void(bool)> done) {
    // Without an account nothing is sent, and `done` gets false before the call returns.
    if (!IsSignedIn()) {
        if (done) done(false);
        return;
    }
    const uint64_t generation = generation_;
    NetworkAPI::PostLeaderboardScore(board, session_.id, score, run.stage, run.frames,
                                     [this, generation, done](std::optional<LeaderboardRank> rank, int32_t status) {
                                         // A 401 for an earlier session's token must not expire
                                         // the present one. The caller is told the result either
                                         // way.
                                         if (generation == generation_) CheckToken(status);
                                         if (done) done(rank.has_value());
                                     });
}

void ServerGameServices::SetAchievementSteps(const std::string& id, int32_t steps, std::function<void(bool)> done) {
    if (!IsSignedIn()) {
        if (done) done(false);
        return;
    }
    const uint64_t generation = generation_;
    NetworkAPI::PostAchievementSteps(session_.id, id, steps,
                                     [this, generation, done](std::optional<AchievementState> state, int32_t status) {
                                         // As in PostScore, a stale reply skips the token check
                                         // but still reaches `done`.
                                         if (generation == generation_) CheckToken(status);
                                         if (done) done(state.has_value());
                                     });
}

void ServerGameServices::LoadAchievements(std::function<void(std::optional<std::vector<ServicesAchievement>>)> done) {
    if (!IsSignedIn()) {
        if (done) done(std::nullopt);
        return;
    }
    const uint64_t generation = generation_;
    NetworkAPI::GetAchievements(session_.id, [this, generation, done](std::optional<std::vector<AchievementState>> list,
                                                                      int32_t status) {
        if (generation == generation_) CheckToken(status);
        if (!done) return;
        // The generation is compared again after CheckToken, whose handler may have signed out. A
        // list from an ended session is withheld, as it may be another player's.
        if (!list || generation != generation_) {
            done(std::nullopt);
            return;
        }
        std::vector<ServicesAchievement> out;
        out.reserve(list->size());
        for (const AchievementState& state : *list) out.push_back(ServicesAchievement{state.id, state.completed});
        done(std::move(out));
    });
}

void ServerGameServices::LoadLeaderboard(
    const std::string& board, int32_t top,
    std::function<void(std::optional<std::vector<ServicesRankRow>>, std::optional<ServicesRank>)> done) {
    if (!IsSignedIn()) {
        if (done) done(std::nullopt, std::nullopt);
        return;
    }
    // The two answers arrive in the order asked (one client, requests in call order).
    auto rows = std::make_shared<std::optional<std::vector<ServicesRankRow>>>();
    // This reply just fills the shared `rows`; the rank reply below passes both on, so `done` runs
    // once. A failed list leaves `rows` empty.
    NetworkAPI::GetLeaderboardTop(board, top, [rows](std::optional<std::vector<LeaderboardEntry>> list, int32_t) {
        if (!list) return;
        std::vector<ServicesRankRow> out;
        out.reserve(list->size());
        for (const LeaderboardEntry& entry : *list) out.push_back(ServicesRankRow{entry.rank, entry.name, entry.score});
        *rows = std::move(out);
    });
    // The two parts are independent: a player without a rank still gets the rows, and failed rows
    // do not hide the rank.
    NetworkAPI::GetLeaderboardRank(board, session_.id, [rows, done](std::optional<LeaderboardRank> rank, int32_t) {
        std::optional<ServicesRank> own;
        if (rank) own = ServicesRank{rank->rank, rank->score};
        if (done) done(std::move(*rows), own);
    });
}
