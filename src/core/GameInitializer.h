#pragma once
// The component on the first scene object: runs the start-up sequence once, in its Awake, and keeps the
// services that are not scene components (the player data and the server connection) for the game's life.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Component.h"

class DataManager;
class ServerSync;
class UserDataManager;

struct StartupOptions {
    std::optional<uint64_t> seed;  // fixes the random generator
    bool offline = false;          // no network: the server is never asked
};

class GameInitializer final : public platform::Component {
public:
    explicit GameInitializer(StartupOptions options = {});
    ~GameInitializer() override;

    void Awake() override;
    void OnDestroy() override;

    static GameInitializer* Instance();
    ServerSync& serverSync() const { return *server_; }

private:
    void CreatePlayerData();

    StartupOptions options_;
    std::unique_ptr<ServerSync> server_;
    std::unique_ptr<UserDataManager> userData_;
    std::unique_ptr<DataManager> data_;
};
