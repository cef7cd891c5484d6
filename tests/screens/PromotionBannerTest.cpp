// The promotion banner on the title, from a real volley-server on 127.0.0.1: with a promotion the banner
// shows its title beside the play button (x = 190) and a press opens only its https link; without one the
// play button stands in the middle.
#include <fstream>
#include <thread>

#include "GameServer.h"
#include "ScreenWorld.h"
#include "SqliteUserStore.h"
#include "common/LoopbackServer.h"
#include "screens/ScreenUtil.h"
#include "services/CrossPromotionManager.h"

using namespace screens_test;

namespace {
class PromotingServer {
public:
    PromotingServer(const std::filesystem::path& dir, const std::string& promotions) : options_(LoopbackServerOptions(dir)) {
        options_.promotionsFile = dir / "promotions.json";
        if (!promotions.empty()) std::ofstream(options_.promotionsFile) << promotions;
        std::string problem;
        server_ = std::make_unique<volleyserver::GameServer>(
            options_, std::make_unique<volleyserver::SqliteUserStore>(dir / "users.db"),
            volleyserver::SkinCatalog::Load(options_.resourcesDir, problem),
            volleyserver::TokenIssuer(std::vector<unsigned char>(32, 7), 30), volleyserver::ServerClock());
        port_ = server_->Bind();
        serving_ = std::thread([this] { server_->Listen(); });
    }
    ~PromotingServer() {
        server_->Stop();
        serving_.join();
    }
    Launch Online() const {
        Launch launch;
        launch.offline = false;
        launch.serverOrigin = "https://127.0.0.1:" + std::to_string(port_);
        launch.serverCaFile = options_.certificateFile.string();
        launch.paceMicroseconds = 2000;
        return launch;
    }

private:
    volleyserver::ServerOptions options_;
    std::unique_ptr<volleyserver::GameServer> server_;
    int port_ = -1;
    std::thread serving_;
};

// Found under the title's root (a hidden object is not found by a scene-wide search).
platform::GameObject* TitleChild(const char* path) {
    platform::GameObject* play = platform::Scene::Find("TitleUIManager/Title/PlayButton");
    return play && play->parent() ? play->parent()->FindChild(path) : nullptr;
}
}  // namespace

TEST(PromotionBanner, ShowsBesideThePlayButtonAndOpensItsLink) {
    TempDir serverDir;
    PromotingServer server(serverDir.path(), R"({"promotions": [{"Title": "Sky Volley Tactics", "Image": "https://example.org/t.png",
        "Link": "https://example.org/tactics", "TargetPID": "K816"}]})");
    ScreenWorld world(server.Online());
    world.WaitForTitle();
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    ASSERT_TRUE(CrossPromotionManager::IsAdsExist()) << world.DumpLog();
    platform::GameObject* banner = TitleChild("CrossPromotion");
    ASSERT_TRUE(banner && banner->activeInHierarchy());
    EXPECT_FLOAT_EQ(190, TitleChild("PlayButton")->localPosition().x);
    EXPECT_FLOAT_EQ(-190, banner->localPosition().x);
    EXPECT_EQ("Sky Volley Tactics", screens::LabelAt(banner, "Label")->text);

    ASSERT_TRUE(world.Press("TitleUIManager/Title/CrossPromotion"));
    EXPECT_EQ(std::vector<std::string>{"https://example.org/tactics"}, CrossPromotionManager::OpenedLinks());
    EXPECT_TRUE(world.AdvanceUntil([&] { return world.Logged("view report: Success"); }, 600)) << world.DumpLog();
    EXPECT_EQ(UIManager::eUIState_Title, world.State());
}

TEST(PromotionBanner, WithoutAPromotionThePlayButtonStandsInTheMiddle) {
    TempDir serverDir;
    PromotingServer server(serverDir.path(), "");
    ScreenWorld world(server.Online());
    world.WaitForTitle();
    EXPECT_FALSE(CrossPromotionManager::IsAdsExist());
    ASSERT_TRUE(TitleChild("CrossPromotion"));
    EXPECT_FALSE(TitleChild("CrossPromotion")->activeInHierarchy());
    EXPECT_FLOAT_EQ(0, TitleChild("PlayButton")->localPosition().x);
}
