// Against a real volley-server on 127.0.0.1: each ad watched to the end is recorded by the server under the
// network that showed it (1 primary, 0 fall-back); an ad closed early is not told at all.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

#include "ServicesWorld.h"
#include "net/NetTestSupport.h"
#include "net/NetworkAPI.h"
#include "net/ServerProcess.h"
#include "net/WebClient.h"
#include "platform/Http.h"
#include "platform/Scene.h"
#include "registry/GameInstance.h"
#include "services/AdsManager.h"

using namespace services_test;

namespace {

// (ads_type, rewarded) of every ad view the server stored, in order.
std::vector<std::pair<int, int>> AdViews(const std::string& databaseFile) {
    std::vector<std::pair<int, int>> views;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << databaseFile;
        sqlite3_close(db);
        return views;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT ads_type, rewarded FROM ad_views ORDER BY rowid", -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        views.emplace_back(sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return views;
}

}  // namespace

TEST(AdsServer, WatchedAdsAreRecordedUnderTheirNetwork) {
    TempDir dir;
    const std::filesystem::path tables = std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures";
    const std::string configFile = dir / "server.json";
    std::ofstream(configFile) << R"({"resourcesDir": ")" << tables.string() << R"("})";
    const std::string dataDir = dir / "server-data";
    auto server = std::make_unique<nettest::ServerProcess>(dataDir, std::vector<std::string>{"--config", configFile});
    platform::HttpClientOptions http;
    http.caFile = dataDir + "/server-cert.pem";
    NetworkAPI::UseClient(std::make_unique<WebClient>(server->Origin(), platform::CreateHttpClient(http)));
    auto settle = [] { nettest::Pump(NetworkAPI::Client(), [] { return NetworkAPI::Client().IsIdle(); }); };

    ServicesWorld world(AdSettings("ready", "ready", 0.5));
    std::optional<bool> issued;
    NetworkAPI::UpdateJWTToken("player-1", [&](bool ok) { issued = ok; });
    nettest::Pump(NetworkAPI::Client(), [&] { return issued.has_value(); });
    ASSERT_EQ(issued, std::optional<bool>(true));
    GameInstance::SetUserID("player-1");
    GameInstance::SetTokenIssued();

    int rewards = 0;
    auto watch = [&](bool closeEarly) {
        AdsManager::ShowRewardAds([&] { ++rewards; });
        world.Advance(5);
        if (closeEarly) world.backend().PressButton("CloseButton");
        world.Advance(40);
        settle();
    };
    AdsManager::InitializeFromAwake();  // the server notice through NetworkAPI, as the game sends it
    world.Advance();
    watch(false);
    watch(true);
    // The same again with the primary network empty, so the fall-back shows.
    AdsManager::Shutdown();
    DeploymentSettings::Install(AdSettings("unavailable", "ready", 0.5));
    AdsManager::InitializeFromAwake();
    world.Advance();
    watch(false);
    EXPECT_EQ(rewards, 2);

    NetworkAPI::UseClient(nullptr);
    ASSERT_EQ(server->Stop(), 0);
    EXPECT_EQ(AdViews(dataDir + "/volley-server.db"), (std::vector<std::pair<int, int>>{{1, 1}, {0, 1}}));
}
