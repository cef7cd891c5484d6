#pragma once
// The component on the first scene object: runs the start-up sequence once, in its Awake, and keeps the
// services that are not scene components (the player data, the boosters, the server connection) for the
// game's life.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Backend.h"
#include "platform/Component.h"

class BoosterManager;
class DataManager;
class PlayerPreferences;
class ServerGameServices;
class ServerSync;
class UserDataManager;

struct StartupOptions {
    std::optional<uint64_t> seed;  // fixes the random generator
    bool offline = false;          // no network at all (`--offline`): no server, no ads
    bool serverAvailable = true;   // a game server is configured and trusted
    bool bot = false;              // the autopilot plays
    int64_t runs = 0;              // with bot: runs to play, then quit (0: no end)
    bool botWatchesOnly = false;   // with bot, in a replay: the bot prints its run lines, presses nothing
    std::function<void(const std::string&)> onRunLine;  // with bot: each run line also goes here
};

class GameInitializer final : public platform::Component, private platform::FrameService {
public:
    explicit GameInitializer(StartupOptions options = {});
    ~GameInitializer() override;

    void Awake() override;
    void OnDestroy() override;

    const StartupOptions& options() const { return options_; }

private:
    void CreatePlayerData();
    // Server answers are taken once a frame, on the main thread; saves a store held back are tried
    // again every so many frames.
    void PollFrame() override;
    // The notice that saving keeps failing, once the screen is not in a run or loading.
    void ShowSaveNoticeWhenFree();
    // The game services: the platform, SocialManager's hooks and the sign-in popup.
    void CreateGameServices();
    // Whether a popup may come up now (not over a run, loading or the first-start notice).
    static bool ScreenIsFree();

    StartupOptions options_;
    bool polling_ = false;
    bool network_ = false;
    int framesSinceSaveRetry_ = 0;
    bool saveNoticeOwed_ = false;
    // The server refused the account's token: the sign-in popup comes up once the screen is free.
    bool signInAgainOwed_ = false;
    std::unique_ptr<ServerSync> server_;
    std::unique_ptr<UserDataManager> userData_;
    std::unique_ptr<DataManager> data_;
    std::unique_ptr<BoosterManager> booster_;
    std::unique_ptr<PlayerPreferences> preferences_;
    std::unique_ptr<ServerGameServices> gameServices_;
};
