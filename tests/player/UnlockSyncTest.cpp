// A bought plane reaches the real volley-server even when the server's answer to the unlock notice
// is lost: the whole record goes up after every unlock, so a 5xx on the notice (here from a proxy in
// front of the server that fails only that request) loses nothing, and a fresh login on another
// device still finds the plane owned and the coins spent.
#include <atomic>
#include <fstream>

#include "PlayerFixture.h"
#include "net/NetTestSupport.h"
#include "net/NetworkAPI.h"
#include "net/NetworkServerSync.h"
#include "net/ServerProcess.h"

namespace {

// Passes every request on to the server, except the unlock notice, which it answers with a 500.
class FailingNoticeProxy {
public:
    FailingNoticeProxy(const TempDir& dir, int serverPort) : pki_(dir, "proxy-ca") {
        auto [cert, key] = pki_.Issue("proxy", {"localhost"}, {"127.0.0.1"});
        tls_ = std::make_unique<nettest::TlsServer>(cert, key);
        auto forward = [serverPort](const httplib::Request& request, httplib::Response& response) {
            httplib::SSLClient client("127.0.0.1", serverPort);
            client.enable_server_certificate_verification(false);
            httplib::Headers headers;
            for (const char* name : {"Authorization", "Content-Type"})
                if (request.has_header(name)) headers.emplace(name, request.get_header_value(name));
            const std::string type = request.get_header_value("Content-Type");
            httplib::Result result = request.method == "POST"
                                         ? client.Post(request.path, headers, request.body, type.empty() ? "application/json" : type)
                                         : client.Get(request.path, headers);
            if (!result) {
                response.status = 502;
                return;
            }
            response.status = result->status;
            response.set_content(result->body, result->get_header_value("Content-Type"));
        };
        auto& http = tls_->server();
        http.Post(R"(/user/[^/]+/[^/]+/addskin/.*)", [this](const httplib::Request&, httplib::Response& response) {
            noticesFailed.fetch_add(1);
            response.status = 500;
            response.set_content(R"({"Value":"","Error":"storage down","Time":""})", "application/json");
        });
        http.Post(".*", forward);
        http.Get(".*", forward);
        tls_->Start();
    }
    std::string Origin() const { return tls_->Origin(); }
    const std::string& CaFile() const { return pki_.caFile; }

    std::atomic<int> noticesFailed{0};

private:
    nettest::TestPki pki_;
    std::unique_ptr<nettest::TlsServer> tls_;
};

}  // namespace

TEST(UnlockSync, APlaneBoughtUnderALostNoticeIsStillOwnedAtTheNextLogin) {
    TempDir serverDir, playerDir, otherDeviceDir, proxyDir;
    const auto tables = std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures";
    const std::string configFile = (serverDir.path() / "server.json").string();
    std::ofstream(configFile) << R"({"resourcesDir": ")" << tables.string() << R"("})";
    const std::string serverData = (serverDir.path() / "data").string();
    nettest::ServerProcess server(serverData, {"--config", configFile, "--clock", "2026-12-23T08:00:00Z"});
    FailingNoticeProxy proxy(proxyDir, server.port());
    platform::HttpClientOptions options;
    options.caFile = proxy.CaFile();
    NetworkAPI::UseClient(std::make_unique<WebClient>(proxy.Origin(), platform::CreateHttpClient(options)));
    const auto pump = [](const std::function<bool()>& done) { nettest::Pump(NetworkAPI::Client(), done); };
    const auto login = [&](PlayerData& player) {
        player.userId = "guest_B";
        std::optional<bool> issued;
        NetworkAPI::UpdateJWTToken("guest_B", [&](bool ok) { issued = ok; });
        pump([&] { return issued.has_value(); });
        ASSERT_TRUE(issued.value_or(false));
        player.tokenIssued = true;
        bool loggedIn = false;
        player.data.InitializeAfterAuthenticate("", [&] { loggedIn = true; });
        pump([&] { return loggedIn; });
        ASSERT_TRUE(loggedIn);
    };

    NetworkServerSync link;
    link.SetNetworkReachable(true);
    {
        PlayerData player(playerDir.path(), link);
        login(player);
        ASSERT_TRUE(player.data.AddCoin(1000, true));
        ASSERT_TRUE(player.data.UseCoin(400));
        player.data.AddUnlockPlane(1002);
        pump([] { return NetworkAPI::Client().IsIdle(); });
        EXPECT_EQ(1, proxy.noticesFailed.load()) << "the notice went and was lost";
        EXPECT_FALSE(player.data.HasUnsyncedChanges()) << "the whole record was confirmed";
    }
    {
        // A fresh login from a device that never saw the purchase.
        PlayerData player(otherDeviceDir.path(), link);
        login(player);
        const UserData& live = player.userData.GetUserData();
        EXPECT_TRUE(live.HasSkin(1002)) << "the plane is still owned";
        EXPECT_EQ(600, live.CoinAmount);
    }
    NetworkAPI::UseClient(nullptr);
    EXPECT_EQ(0, server.Stop());
}
