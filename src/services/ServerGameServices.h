#pragma once
// The game services on volley-server: accounts (register, sign in with name and password), the
// leaderboard and achievements, through NetworkAPI. The password only passes through on its way to the
// server; it is never kept. What is kept, in the settings store, is the session the server gave (the
// account id, its name and token), so that the next launch can resume it, and only until sign-out.
// A token the server refuses (it expired, or the server's secret changed) ends the session: the
// player is asked to sign in again.
#include <functional>
#include <optional>
#include <string>

#include "services/GameServices.h"

class KeyValueStore;

class ServerGameServices final : public GameServices {
public:
    // The sign-in popup, as the screens show it (start-up installs them).
    struct Prompt {
        // Opens the popup (empty fields). `why` is Expired when the session ran out, else None.
        std::function<void(AccountError why)> open;
        // A refusal to show in the popup, which stays open for another try.
        std::function<void(const SignInResult& refusal)> showError;
        std::function<void()> close;
    };

    // `settings`: where the session is remembered (nullptr: only for this launch).
    explicit ServerGameServices(KeyValueStore* settings);

    void SetPrompt(Prompt prompt) { prompt_ = std::move(prompt); }
    // Called once when an account request is refused for its token while signed in.
    void SetSessionExpiredHandler(std::function<void()> handler) { sessionExpired_ = std::move(handler); }

    // GameServices.
    void SignIn(bool ask, std::function<void(const SignInResult&)> done) override;
    void SignOut() override;
    bool IsSignedIn() const override { return !session_.id.empty(); }
    const std::string& PlayerId() const override { return session_.id; }
    const std::string& PlayerName() const override { return session_.name; }
    bool InstallToken() override;
    void PostScore(const std::string& board, int64_t score, ServicesRun run, std::function<void(bool)> done) override;
    void SetAchievementSteps(const std::string& id, int32_t steps, std::function<void(bool)> done) override;
    void LoadAchievements(std::function<void(std::optional<std::vector<ServicesAchievement>>)> done) override;
    void LoadLeaderboard(const std::string& board, int32_t top,
                         std::function<void(std::optional<std::vector<ServicesRankRow>>, std::optional<ServicesRank>)> done) override;

    // The popup's buttons. Each refusal goes back to the popup; success closes it and ends the sign-in.
    void SubmitSignIn(const std::string& name, const std::string& password);
    void SubmitRegister(const std::string& name, const std::string& password);
    void CancelSignIn();
    bool SignInPending() const { return static_cast<bool>(pending_); }
    // A request is on its way for the popup (its buttons wait).
    bool Busy() const { return busy_; }

    // The refusal a server status stands for (0 = no answer).
    static SignInResult Refusal(int32_t status, bool registering, int32_t retryAfterSeconds = 0);
    // The name and password rules, checked before anything is sent.
    static bool NameFollowsRules(const std::string& name);
    static bool PasswordFollowsRules(const std::string& password);

private:
    struct Session {
        std::string id, name, token;
    };
    void Remember(const Session& session);
    void Forget();
    std::optional<Session> Remembered() const;
    void Finish(const SignInResult& result);
    // An account request answered with `status`: a refused token ends the session.
    void CheckToken(int32_t status);

    KeyValueStore* settings_ = nullptr;
    Session session_;
    Prompt prompt_;
    std::function<void()> sessionExpired_;
    std::function<void(const SignInResult&)> pending_;
    bool busy_ = false;
    bool expiryReported_ = false;
    // Answers of a session that ended since they were asked are dropped.
    uint64_t generation_ = 0;
};
