// Launch against a real local volley-server: the guest's token, the server's record taking the
// place of the local one, no offline notice; a second launch finds the coins the first one sent.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <thread>

#include "../net/ServerProcess.h"
#include "common/LoopbackServer.h"
#include "Certificates.h"
#include "GameServer.h"
#include "SqliteUserStore.h"
#include "ScreenWorld.h"
#include "screens/ContinueUIManager.h"
#include "screens/NoticeUIManager.h"
#include "screens/QuitUIManager.h"
#include "screens/TitleUIManager.h"

using namespace screens_test;

namespace {
Launch Online(const nettest::ServerProcess& server, const std::filesystem::path& serverData) {
    Launch launch;
    launch.offline = false;
    launch.serverOrigin = server.Origin();
    launch.serverCaFile = (serverData / "server-cert.pem").string();
    launch.paceMicroseconds = 2000;
    return launch;
}
}  // namespace

TEST(ServerLaunch, GuestTokenAndTheServerRecordThenCoinsReachTheServer) {
    const std::filesystem::path serverData = MakeTempDir("sv-screens-server-");
    const std::filesystem::path data = MakeTempDir("sv-screens-client-");
    nettest::ServerProcess server(serverData.string(), {"--clock", "2026-12-23T08:00:00Z"});
    int32_t userIndex = 0;
    int64_t coins = 0;
    {
        ScreenWorld world(Online(server, serverData), data);
        ASSERT_TRUE(world.AdvanceUntil(
            [] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; }, 60 * 20));
        EXPECT_EQ(UIManager::eUIState_Title, world.State()) << "no offline notice";
        EXPECT_TRUE(GameInstance::IsTokenIssued());
        EXPECT_TRUE(world.data().bIsNetwork);
        EXPECT_FALSE(TitleUIManager::Instance()->Root()->FindChild("NoWifi")->activeSelf());
        EXPECT_GT(UserDataManager::Instance()->GetUserData().UserIndex, 0) << "the server's record is the live one";
        EXPECT_EQ(world.data().GetDeviceUniqueIdentifier(), world.data().LoginHandledUserId());
        // The day's first contact opens the limited gift for 15 minutes, counted down on real time.
        const UserData& record = UserDataManager::Instance()->GetUserData();
        ASSERT_TRUE(record.TodayFirstPacketTime.has_value());
        ASSERT_TRUE(world.data().IsLimitedGiftAvailable()) << "the server offers skin " << record.TimeLimitedFreeSkin;
        platform::GameObject* gift = TitleUIManager::Instance()->Root()->FindChild("LimitedGiftButton");
        EXPECT_TRUE(gift->activeSelf());
        const std::string left = gift->FindChild("Countdown")->GetComponent<platform::Label>()->text;
        // Minutes and seconds left; the server's clock runs on wall time, so a few seconds either way.
        EXPECT_TRUE(std::regex_match(left, std::regex("1[45]:[0-5][0-9]"))) << left;
        userIndex = UserDataManager::Instance()->GetUserData().UserIndex;
        world.data().AddCoin(250, true);
        // The upload goes out and is answered.
        ASSERT_TRUE(world.AdvanceUntil([&] { return !world.data().HasUnsyncedChanges(); }, 60 * 10));
        coins = world.Coins();
        ASSERT_GE(coins, 250);
        world.BackKey();
        world.Press("QuitUIManager/Quit/Popup/QuitButton");
    }
    // A fresh install on the same device at the same moment (the same guest id): the local record
    // is gone and the server's takes its place, coins and all.
    std::filesystem::remove(data / "progress.db");
    {
        ScreenWorld world(Online(server, serverData), data);
        EXPECT_EQ(0, world.Coins());
        ASSERT_TRUE(world.AdvanceUntil(
            [] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; }, 60 * 20));
        EXPECT_TRUE(GameInstance::IsTokenIssued());
        EXPECT_EQ(userIndex, UserDataManager::Instance()->GetUserData().UserIndex);
        EXPECT_EQ(coins, world.Coins());
        EXPECT_TRUE(world.Errors().empty()) << world.Errors().front();
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::filesystem::remove_all(serverData, ec);
}

namespace {
// The reference server in this process, on a port chosen beforehand, started when the test says.
class LocalServer {
public:
    explicit LocalServer(const std::filesystem::path& dir) : options_(LoopbackServerOptions(dir)) {
        // A free port: bound once and let go, so connecting is refused until the server starts.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        options_.port = ntohs(address.sin_port);
        close(fd);
    }
    ~LocalServer() { Stop(); }
    void Start() {
        server_ = Make();
        server_->Bind();
        serving_ = std::thread([this] { server_->Listen(); });
    }
    void Stop() {
        if (!server_) return;
        server_->Stop();
        serving_.join();
        server_.reset();
    }
    std::string Origin() const { return "https://127.0.0.1:" + std::to_string(options_.port); }
    const std::filesystem::path& Certificate() const { return options_.certificateFile; }

private:
    std::unique_ptr<volleyserver::GameServer> Make() {
        std::string problem;
        return std::make_unique<volleyserver::GameServer>(
            options_, std::make_unique<volleyserver::SqliteUserStore>(options_.dataDir / "users.db"),
            volleyserver::SkinCatalog::Load(options_.resourcesDir, problem),
            volleyserver::TokenIssuer(std::vector<unsigned char>(32, 7), 30), volleyserver::ServerClock());
    }
    volleyserver::ServerOptions options_;
    std::unique_ptr<volleyserver::GameServer> server_;
    std::thread serving_;
};
}  // namespace

// The server comes up while the title is open: the title's retry gets a token and then takes the
// server's record before anything is uploaded, so the local record never overwrites it unchecked.
TEST(ServerLaunch, TitleRetryGetsATokenThenLogsInBeforeUploading) {
    const std::filesystem::path serverData = MakeTempDir("sv-screens-server-");
    LocalServer server(serverData);
    Launch launch;
    launch.offline = false;
    launch.serverOrigin = server.Origin();
    launch.serverCaFile = server.Certificate().string();
    launch.paceMicroseconds = 2000;
    ScreenWorld world(launch);
    ASSERT_TRUE(world.AdvanceUntil([] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; },
                                   60 * 30));
    ASSERT_EQ(UIManager::eUIState_Notice, world.State());
    EXPECT_EQ(ConstStringEnum::UI_Notice_Offline, NoticeUIManager::Instance()->Message());
    world.BackKey();
    platform::GameObject* wifi = TitleUIManager::Instance()->Root()->FindChild("NoWifi");
    EXPECT_TRUE(wifi->activeSelf());
    EXPECT_FALSE(GameInstance::IsTokenIssued());
    EXPECT_EQ(0, UserDataManager::Instance()->GetUserData().UserIndex);

    server.Start();
    ASSERT_TRUE(world.AdvanceUntil([&] { return !wifi->activeSelf(); }, 60 * 30)) << "the title retries every 5 s";
    EXPECT_TRUE(GameInstance::IsTokenIssued());
    EXPECT_TRUE(world.data().bIsNetwork);
    ASSERT_TRUE(world.AdvanceUntil([&] { return UserDataManager::Instance()->GetUserData().UserIndex > 0; }, 60 * 10))
        << "the server's record was fetched";
    EXPECT_EQ(GameInstance::UserID(), world.data().LoginHandledUserId());
    EXPECT_TRUE(world.Logged("signed in after going online"));
    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(serverData, ec);
}

// A language change starts the screens again from loading, which takes the server's copy of the
// record. Coins won while the server could not be reached are sent first, so they stay.
TEST(ServerLaunch, ALanguageChangeRightAfterAnOfflineRunKeepsItsCoins) {
    const std::filesystem::path serverData = MakeTempDir("sv-screens-server-");
    LocalServer server(serverData);
    server.Start();
    Launch launch;
    launch.offline = false;
    launch.serverOrigin = server.Origin();
    launch.serverCaFile = server.Certificate().string();
    launch.paceMicroseconds = 2000;
    ScreenWorld world(launch);
    ASSERT_TRUE(world.AdvanceUntil([] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; },
                                   60 * 30));
    ASSERT_EQ(UIManager::eUIState_Title, world.State()) << "online: no notice";
    ASSERT_GT(UserDataManager::Instance()->GetUserData().UserIndex, 0);

    // The server goes away; a run is played and its coins can only be kept on the device.
    server.Stop();
    PlayFromTitle(world);
    if (HasFatalFailure()) return;
    CrashPlane(world);
    if (HasFatalFailure()) return;
    if (world.State() == UIManager::eUIState_Continue) {
        ASSERT_TRUE(world.AdvanceUntil([] { return ContinueUIManager::Instance()->IsNoThanksShown(); }, 60 * 4));
        ASSERT_TRUE(world.Press("ContinueUIManager/Continue/Popup/NoThanksButton"));
    }
    ASSERT_EQ(UIManager::eUIState_Result, world.State());
    world.data().AddCoin(300, true);  // more than any run's coins: a loss cannot hide
    ASSERT_TRUE(world.Press("ResultUIManager/Result/HomeButton"));
    ASSERT_TRUE(world.AdvanceUntil([] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title; }, 60 * 10));
    ASSERT_TRUE(world.AdvanceUntil([&] { return world.data().HasUnsyncedChanges(); }, 60 * 10));
    if (world.State() == UIManager::eUIState_Notice) world.BackKey();
    const int64_t coins = world.Coins();
    ASSERT_GE(coins, 300);

    // The server is back; the player picks another language at once.
    server.Start();
    ASSERT_TRUE(world.Press("TitleUIManager/Title/LanguageButton"));
    ASSERT_TRUE(world.Press("LanguageUIManager/Language/SelectLang/LangKor"));
    ASSERT_TRUE(world.AdvanceUntil(
        [&] { return UIManager::Instance()->ScreenState() == UIManager::eUIState_Title && !world.data().HasUnsyncedChanges(); },
        60 * 30))
        << "state " << UIManager::StateName(world.State());
    EXPECT_EQ(coins, world.Coins()) << "the coins of the offline run survive the reload";
    EXPECT_EQ(GameInstance::UserID(), world.data().LoginHandledUserId());
    server.Stop();
    std::error_code ec;
    std::filesystem::remove_all(serverData, ec);
}
