#pragma once
// The game server's HTTP side: every path the game calls, each answer wrapped in the envelope
// {"ReturnValue":…,"ErrorMessage":…,"PacketTime":…}, every user path behind a bearer token for
// that same player.
#include <memory>
#include <string>

#include "ServerClock.h"
#include "Promotions.h"
#include "ScoreLimits.h"
#include "ServerOptions.h"
#include "Accounts.h"
#include "AchievementList.h"
#include "SkinCatalog.h"
#include "Throttle.h"
#include "Tokens.h"
#include "UserStore.h"

namespace httplib {
class SSLServer;
}

namespace volleyserver {

class ConnectionCounter;

class GameServer {
public:
    GameServer(const ServerOptions& options, std::unique_ptr<UserStore> store, SkinCatalog catalog,
               TokenIssuer tokens, ServerClock clock);
    ~GameServer();

    bool IsValid() const;  // the certificate and key could be loaded
    // Binds the listening socket; returns the port, or -1.
    int Bind();
    // Serves until Stop(); false when serving failed.
    bool Listen();
    void Stop();

    UserStore& Store() { return *store_; }

private:
    void Routes();

    ServerOptions options_;
    std::unique_ptr<UserStore> store_;
    SkinCatalog catalog_;
    TokenIssuer tokens_;
    ServerClock clock_;
    Promotions promotions_;
    // Failed sign-ins per account name and per address, and registrations per address.
    Throttle signInsByName_;
    Throttle signInsByAddress_;
    Throttle registrations_;
    // Checked against when the name is unknown, so an unknown name costs the same time as a known one.
    PasswordHash decoy_;
    ScoreLimits scoreLimits_;
    AchievementList achievements_;
    std::unique_ptr<httplib::SSLServer> http_;
    std::shared_ptr<ConnectionCounter> connections_;
};

}  // namespace volleyserver
