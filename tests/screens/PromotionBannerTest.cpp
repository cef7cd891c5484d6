// The promotion banner on the title, from a real volley-server on 127.0.0.1: with a promotion the banner
// shows its title beside the play button (x = 190) and a press opens only its https link; without one the
// play button stands in the middle.
#include <fstream>
#include <thread>

#include "GameServer.h"
#include "ScreenWorld.h"
#include "SqliteUserStore.h"
#include "common/Files.h"
#include "common/LoopbackServer.h"
#include "platform/Resources.h"
#include "screens/ScreenUtil.h"
#include "services/CrossPromotionManager.h"

using namespace screens_test;

namespace {
// Runs a GameServer on a background thread for the life of one test and hands out the launch
// settings that point the game at it. A test makes its temporary folder, then this server, then a
// ScreenWorld from Online(). Destruction runs in reverse, so the game ends while the server can
// still answer, and the folder goes last. The tests then advance frames to the title and read the
// banner and play button through TitleChild.
class PromotingServer {
public:
    PromotingServer(const std::filesystem::path& dir, const std::string& promotions) : options_(LoopbackServerOptions(dir)) {
        options_.promotionsFile = dir / "promotions.json";
        // Empty text leaves the file absent, though the option still names it. The temporary
        // stream closes at the end of the statement, so the content is on disk before the
        // GameServer is built.
        if (!promotions.empty()) std::ofstream(options_.promotionsFile) << promotions;
        std::string problem;
        server_ = std::make_unique<volleyserver::GameServer>(
            options_, std::make_unique<volleyserver::SqliteUserStore>(dir / "users.db"),
            volleyserver::SkinCatalog::Load(options_.resourcesDir, problem),
            volleyserver::TokenIssuer(std::vector<unsigned char>(32, 7), 30), volleyserver::ServerClock());
        // Bound before the thread starts, so port_ is already set when Online() builds the origin
        // from it.
        port_ = server_->Bind();
        serving_ = std::thread([this] { server_->Listen(); });
    }
    ~PromotingServer() {
        // Stop has to come before join, which waits for Listen to return; destroying the thread
        // unjoined would terminate the process.
        server_->Stop();
        serving_.join();
    }
    Launch Online() const {
        Launch launch;
        launch.offline = false;
        // A non-empty origin makes ScreenWorld use this server for both the game's requests and
        // the promotions.
        launch.serverOrigin = "https://127.0.0.1:" + std::to_string(port_);
        launch.serverCaFile = options_.certificateFile.string();
        // Frames take almost no wall time, but answers do: at 2 ms each, a 600-frame wait leaves
        // at least 1.2 s.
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
    // The play button is the anchor because it is visible with or without a promotion; its parent
    // is the Title object.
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
    // WaitForTitle looks at the screen underneath, so it can return with a notice in front; the
    // back key closes it.
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    ASSERT_TRUE(CrossPromotionManager::IsAdsExist()) << world.DumpLog();
    platform::GameObject* banner = TitleChild("CrossPromotion");
    ASSERT_TRUE(banner && banner->activeInHierarchy());
    EXPECT_FLOAT_EQ(190, TitleChild("PlayButton")->localPosition().x);
    EXPECT_FLOAT_EQ(-190, banner->localPosition().x);
    EXPECT_EQ("Sky Volley Tactics", screens::LabelAt(banner, "Label")->text);

    ASSERT_TRUE(world.Press("TitleUIManager/Title/CrossPromotion"));
    // The whole list is compared, so a second opening or another link fails too.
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
    // Checked first, so that a missing banner is not taken for a hidden one.
    ASSERT_TRUE(TitleChild("CrossPromotion"));
    EXPECT_FALSE(TitleChild("CrossPromotion")->activeInHierarchy());
    EXPECT_FLOAT_EQ(0, TitleChild("PlayButton")->localPosition().x);
}

// The promotion's own picture replaces the banner's icon once it has arrived from the server; an answer that
// is not a picture leaves the icon.
TEST(PromotionBanner, ShowsThePromotionsPictureOnlyWhenItIsOne) {
    // A whole 1x1 PNG.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
        0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
        0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    struct Case {
        const char* name;
        // The PNG is built with an explicit length: its ninth byte is zero, and a plain C string
        // would end there after 8 bytes.
        std::string bytes;
        bool shown;
    } cases[] = {
        {"a PNG", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), true},
        {"text that is not a picture", "<html>not found</html>", false},
    };
    // Each case has its own folders, server and game, so a picture kept by one cannot satisfy the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir serverDir;
        std::filesystem::create_directories(serverDir.path() / "images");
        std::ofstream(serverDir.path() / "images" / "tactics.png", std::ios::binary) << c.bytes;
        PromotingServer server(serverDir.path(), R"({"promotions": [{"Title": "Sky Volley Tactics", "Image": "tactics.png",
            "Link": "https://example.org/tactics", "TargetPID": "K816"}]})");
        ScreenWorld world(server.Online());
        world.WaitForTitle();
        if (world.State() == UIManager::eUIState_Notice) world.BackKey();
        ASSERT_TRUE(CrossPromotionManager::IsAdsExist()) << world.DumpLog();
        platform::Sprite* picture = screens::SpriteAt(TitleChild("CrossPromotion"), "Picture");
        ASSERT_TRUE(picture);
        // For the text case all 900 frames run out, at least 1.8 s, and false is the expected
        // result.
        const bool arrived = world.AdvanceUntil([&] { return picture->spriteName != "icon_games"; }, 900);
        EXPECT_EQ(c.shown, arrived) << world.DumpLog();
        if (!c.shown) {
            // The log line shows that an answer came and was refused; an unchanged icon alone
            // could also mean that nothing arrived.
            EXPECT_TRUE(world.Logged("neither PNG, JPEG nor SVG")) << world.DumpLog();
            continue;
        }
        // The sprite names a copy kept in the player's data folder, whole.
        const std::optional<std::filesystem::path> file = platform::Resources::Find("sprites/" + picture->spriteName);
        ASSERT_TRUE(file);
        EXPECT_EQ(c.bytes, ReadFile(*file));
    }
}
