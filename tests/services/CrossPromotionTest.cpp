// Cross-promotion against servers on 127.0.0.1: a table of answers a promotion server might give (only a
// sound one with an https link is shown), the view report's percent-encoding, the https-only rules, and
// the real volley-server answering the check from its promotions file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "ServicesWorld.h"
#include "common/LoopbackServer.h"
#include "GameServer.h"
#include "SqliteUserStore.h"
#include "net/NetTestSupport.h"
#include "services/CrossPromotionManager.h"

using namespace services_test;

namespace {

// Runs the manager's frames until the check has ended (or 10 s of wall time).
void PumpUntilChecked() {
    // The manager moves on only when Update() is called, so this loop plays the part of the game's
    // frames. If the check never ends, the loop gives up with IsChecking() still true, and the
    // caller's own expectation then fails instead of the test hanging.
    const auto start = std::chrono::steady_clock::now();
    while (CrossPromotionManager::IsChecking() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        CrossPromotionManager::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
// Runs frames for the whole of `wall`, whatever happens meanwhile. It suits the view report, for
// which the tests have no flag to wait on as they have IsChecking() for the check.
void PumpFor(std::chrono::milliseconds wall) {
    const auto end = std::chrono::steady_clock::now() + wall;
    while (std::chrono::steady_clock::now() < end) {
        CrossPromotionManager::Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ReturnValue is text, so a promotion put in it is JSON inside a JSON string: dump() escapes its
// quotes, and a reader has to parse twice. Envelope("") is therefore a well-formed answer that
// promotes nothing.
std::string Envelope(const std::string& returnValue) {
    nlohmann::json envelope = {{"ReturnValue", returnValue}, {"ErrorMessage", ""}, {"PacketTime", "2026-12-23T08:00:00Z"}};
    return envelope.dump();
}

// A promotion server of the test's own: answers the check with `body`, records every query it was sent.
struct PromotionServer {
    // The handler registered here keeps `this`, so the object has to stay where it was built for
    // as long as the server runs.
    explicit PromotionServer(const TempDir& dir) : pki(dir) {
        const auto [cert, key] = pki.Issue("promotions", {"localhost"}, {"127.0.0.1"});
        server = std::make_unique<nettest::TlsServer>(cert, key);
        server->server().Get("/crosspromotion", [this](const httplib::Request& request, httplib::Response& response) {
            // Requests are handled away from the test's thread, which reads the list through
            // Queries(), hence the lock. The query is stored before the branch below, so checks
            // and view reports both land in the list, in order of arrival.
            std::lock_guard lock(mutex);
            queries.push_back(request.params);
            // A view report gets an empty envelope whatever `status` and `body` hold; those two
            // shape the answer to the check alone.
            if (request.has_param("view")) {
                response.set_content(Envelope(""), "application/json");
                return;
            }
            response.status = status;
            response.set_content(body, "application/json");
        });
        server->Start();
    }
    // Each call makes a new HTTP client that accepts the test's own certificate authority. Without
    // `opened` the openLink hook stays unset; with it, the vector must outlive the manager's use
    // of the hooks.
    CrossPromotionManager::Hooks Hooks(std::vector<std::string>* opened = nullptr) const {
        CrossPromotionManager::Hooks hooks;
        platform::HttpClientOptions options;
        options.caFile = pki.caFile;
        hooks.http = platform::CreateHttpClient(options);
        hooks.origin = server->Origin();
        // The space, the slash and the two-byte letter would not all survive in a query unless
        // encoded, so their arrival unchanged proves the encoding.
        hooks.deviceId = "device 1/é";
        if (opened) hooks.openLink = [opened](const std::string& link) { opened->push_back(link); };
        return hooks;
    }
    // Returns a copy made under the lock, so the caller can look through it while the server goes
    // on recording.
    std::vector<std::multimap<std::string, std::string>> Queries() {
        std::lock_guard lock(mutex);
        return queries;
    }

    nettest::TestPki pki;
    std::unique_ptr<nettest::TlsServer> server;
    std::mutex mutex;
    int status = 200;
    std::string body;
    std::vector<std::multimap<std::string, std::string>> queries;
};

}  // namespace

TEST(CrossPromotion, OnlyASoundAnswerWithAnHttpsLinkIsShown) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool shown;
    };
    const std::string valid = R"({"Title":"Sky Volley Tactics","Image":"https://example.org/p.png","Link":"https://example.org/get","TargetPID":"K816"})";
    // Each bad row departs from a sound answer in one respect. The huge body is the valid
    // promotion followed by 204800 spaces, which JSON permits, so its size is the sole ground for
    // refusing it. The javascript row needs the R"j( )j" delimiters because its text contains )"
    // and would end a plain raw string early.
    const Case cases[] = {
        {"valid", 200, Envelope(valid), true},
        {"an image kept by the promotion server", 200,
         Envelope(R"({"Title":"T","Image":"/crosspromotion/image/p.png","Link":"https://example.org/get","TargetPID":"K816"})"), true},
        {"nothing promoted", 200, Envelope(""), false},
        {"status 204", 204, "", false},
        {"status 500", 500, Envelope(valid), false},
        {"not JSON", 200, "<html>promotion</html>", false},
        {"a ReturnValue that is not JSON", 200, Envelope("{Title: T"), false},
        {"missing link", 200, Envelope(R"({"Title":"T","Image":"https://example.org/p.png","TargetPID":"K816"})"), false},
        {"javascript: link", 200,
         Envelope(R"j({"Title":"T","Image":"https://example.org/p.png","Link":"javascript:alert(1)","TargetPID":"K816"})j"), false},
        {"http link", 200,
         Envelope(R"({"Title":"T","Image":"https://example.org/p.png","Link":"http://example.org/get","TargetPID":"K816"})"), false},
        {"a link that is not text", 200, Envelope(R"({"Title":"T","Image":"https://example.org/p.png","Link":7,"TargetPID":"K816"})"), false},
        {"huge body", 200, Envelope(valid + std::string(200 * 1024, ' ')), false},
    };
    ServicesWorld world;
    TempDir dir;
    PromotionServer server(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.status = c.status;
        server.body = c.body;
        LogLines log;
        CrossPromotionManager::InitializeOnAwake(server.Hooks());
        EXPECT_TRUE(CrossPromotionManager::IsChecking()) << "loading waits for the check";
        PumpUntilChecked();
        EXPECT_FALSE(CrossPromotionManager::IsChecking());
        EXPECT_EQ(c.shown, CrossPromotionManager::IsAdsExist());
        if (c.shown) {
            // For the image given as a bare path, this holds only if the manager has put the
            // server's https origin in front of it.
            EXPECT_TRUE(CrossPromotionManager::Current()->Image.starts_with("https://")) << CrossPromotionManager::Current()->Image;
        } else if (c.status == 200 && c.body != Envelope("")) {
            // A log line is demanded just for a 200 answer that carries something unusable. Having
            // nothing to promote is a normal answer, and the 204 and 500 rows are not held to this
            // line.
            EXPECT_TRUE(log.Contains("ignored")) << "a bad promotion is logged";
        }
        // Ends this row's run so that the next one starts without the promotion just shown.
        CrossPromotionManager::Shutdown();
    }
    // Every check carried its values encoded: the device id arrives as it was.
    const auto queries = server.Queries();
    ASSERT_FALSE(queries.empty());
    EXPECT_EQ("device 1/é", queries[0].find("uuid")->second);
    EXPECT_EQ("K815", queries[0].find("pid")->second);
    EXPECT_EQ("google", queries[0].find("market")->second);
    // Fourteen characters, the length of a time such as 20261223080000.
    EXPECT_EQ(14u, queries[0].find("t")->second.size());
}

TEST(CrossPromotion, AClickReportsTheViewEncodedAndOpensOnlyHttpsLinks) {
    ServicesWorld world;
    TempDir dir;
    PromotionServer server(dir);
    // Left unencoded in a query, the & in this TargetPID would start a new parameter and the #
    // would cut off the rest as a fragment.
    server.body = Envelope(R"({"Title":"T","Image":"https://example.org/p.png","Link":"https://example.org/get?a=1","TargetPID":"a&b#c"})");
    std::vector<std::string> opened;
    CrossPromotionManager::InitializeOnAwake(server.Hooks(&opened));
    PumpUntilChecked();
    ASSERT_TRUE(CrossPromotionManager::IsAdsExist());
    const CrossPromotion promotion = *CrossPromotionManager::Current();

    LogLines log;
    CrossPromotionManager::OnClicked({promotion.TargetPID, promotion.Link});
    // Checked before any further Update(): the link opens within the click itself, while the
    // report needs the frames pumped next.
    EXPECT_EQ(std::vector<std::string>{"https://example.org/get?a=1"}, opened);
    PumpFor(std::chrono::milliseconds(300));
    const auto queries = server.Queries();
    // One check and one view report; the second entry is the report.
    ASSERT_EQ(2u, queries.size());
    EXPECT_EQ("view", queries[1].find("view")->second);
    EXPECT_EQ("a&b#c", queries[1].find("vpid")->second) << "the report's TargetPID must arrive whole";
    EXPECT_TRUE(log.Contains("view report: Success"));

    // A link that is not https never reaches the browser, whatever a click carries.
    for (const char* link : {"javascript:alert(1)", "http://example.org", "file:///etc/passwd", "https://", "https:// x"}) {
        CrossPromotionManager::OnClicked({"K816", link});
        EXPECT_EQ(1u, opened.size()) << link;
    }
    CrossPromotionManager::Shutdown();
}

TEST(CrossPromotion, AddressesAreEncodedAndHttpsOnly) {
    EXPECT_EQ("https://p.example/crosspromotion?uuid=a%20b&pid=K815&market=google&t=20261223080000",
              CrossPromotionManager::CheckAddress("https://p.example", "a b", "K815", "google", "20261223080000"));
    // The report's parameters are appended with &, so the address passed in must already have a
    // query, as the one from CheckAddress does.
    EXPECT_EQ("X&view=view&vpid=a%26b%23c", CrossPromotionManager::ViewReportAddress("X", "a&b#c"));
    EXPECT_EQ("X&view=view&vpid=", CrossPromotionManager::ViewReportAddress("X", ""));
    // Encoding works on UTF-8 bytes: é becomes the two bytes C3 A9, while ~ . _ - are unreserved
    // in URLs and stay as they are.
    EXPECT_EQ("%C3%A9%2F%3F%3D%25~._-", CrossPromotionManager::PercentEncode("é/?=%~._-"));

    ServicesWorld world;
    LogLines log;
    CrossPromotionManager::Hooks hooks;
    hooks.origin = "http://127.0.0.1:1";
    CrossPromotionManager::InitializeOnAwake(std::move(hooks));
    // No Update() has run yet, so the refusal happens inside InitializeOnAwake and loading has
    // nothing to wait for.
    EXPECT_FALSE(CrossPromotionManager::IsChecking()) << "nothing is asked of a server that is not https";
    EXPECT_FALSE(CrossPromotionManager::IsAdsExist());
    EXPECT_TRUE(log.Contains("not an https address"));
    CrossPromotionManager::Shutdown();
}

// The real server: its promotions file, the check's envelope, a promotion of the asking game itself never
// offered, the view report accepted, a kept image served, and a bad check refused.
TEST(CrossPromotion, VolleyServerAnswersTheCheckFromItsPromotionsFile) {
    TempDir dir;
    volleyserver::ServerOptions options = LoopbackServerOptions(dir.path());
    options.databaseFile = dir.path() / "volley-server.db";
    options.promotionsFile = dir.path() / "promotions.json";
    // The sound entry comes last, so the server must pass over three others to reach it: one for
    // the asking game K815, one for the apple market only, and one with an http link.
    std::ofstream(options.promotionsFile) << R"({"promotions": [
        {"Title": "Ourselves", "Image": "self.png", "Link": "https://example.org/self", "TargetPID": "K815"},
        {"Title": "Not here", "Image": "https://example.org/i.png", "Link": "https://example.org/ios", "TargetPID": "K817", "Markets": ["apple"]},
        {"Title": "Bad link", "Image": "https://example.org/i.png", "Link": "http://example.org/x", "TargetPID": "K818"},
        {"Title": "Sky Volley Tactics", "Image": "tactics.png", "Link": "https://example.org/tactics", "TargetPID": "K816", "Markets": ["google"]}]})";
    // An Image without an address names a file in the images folder next to the promotions file.
    // Only tactics.png is created there.
    std::filesystem::create_directories(dir.path() / "images");
    std::ofstream(dir.path() / "images" / "tactics.png") << "png bytes";
    std::string problem;
    volleyserver::GameServer server(options, std::make_unique<volleyserver::SqliteUserStore>(options.databaseFile),
                                    volleyserver::SkinCatalog::Load(options.resourcesDir, problem),
                                    volleyserver::TokenIssuer(std::vector<unsigned char>(32, 7), 30), volleyserver::ServerClock{});
    ASSERT_TRUE(server.IsValid());
    // The port must be known before the address can be built, so binding comes first; Listen()
    // then blocks and gets its own thread.
    const int port = server.Bind();
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.Listen(); });
    const std::string origin = "https://127.0.0.1:" + std::to_string(port);

    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(options.certificateFile.c_str());
    client.enable_server_certificate_verification(true);
    const auto check = client.Get("/crosspromotion?uuid=device-1&pid=K815&market=google&t=20261223080000");
    ASSERT_TRUE(check);
    EXPECT_EQ(200, check->status);
    const std::optional<ResponsePacket> packet = ResponsePacket::Read(check->body);
    ASSERT_TRUE(packet) << check->body;
    EXPECT_EQ("", packet->ErrorMessage);
    EXPECT_FALSE(packet->PacketTime.empty());
    std::string why;
    // The server's real output goes through the game's own reader, so this catches the two sides
    // drifting apart. `why` holds the reader's reason when it refuses.
    const std::optional<CrossPromotion> promotion = CrossPromotionManager::ReadPromotion(packet->ReturnValue, origin, why);
    ASSERT_TRUE(promotion) << why << ": " << packet->ReturnValue;
    EXPECT_EQ("Sky Volley Tactics", promotion->Title);
    EXPECT_EQ("K816", promotion->TargetPID);
    EXPECT_EQ(origin + "/crosspromotion/image/tactics.png", promotion->Image);

    const auto image = client.Get("/crosspromotion/image/tactics.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(200, image->status);
    EXPECT_EQ("png bytes", image->body);
    // %2F is an encoded slash, so the first path points one folder up at the promotions file,
    // which does exist and must still give 404. self.png is named in a promotion but has no file,
    // and other.png is neither named nor present.
    for (const char* path : {"/crosspromotion/image/..%2Fpromotions.json", "/crosspromotion/image/self.png",
                             "/crosspromotion/image/other.png"}) {
        const auto refused = client.Get(path);
        ASSERT_TRUE(refused);
        EXPECT_EQ(404, refused->status) << path;
    }

    // The reported id a&b#c belongs to no entry in the promotions file, and the report is accepted
    // all the same.
    const auto view = client.Get("/crosspromotion?uuid=device-1&pid=K815&market=google&t=20261223080000&view=view&vpid=a%26b%23c");
    ASSERT_TRUE(view);
    EXPECT_EQ(200, view->status);
    // Each address spoils one parameter: an unknown pid, an empty uuid, a time that is not digits.
    // The refusal still comes as a readable envelope, with the reason in ErrorMessage.
    for (const char* bad : {"/crosspromotion?uuid=device-1&pid=NOPE&market=google&t=20261223080000",
                            "/crosspromotion?uuid=&pid=K815&market=google&t=20261223080000",
                            "/crosspromotion?uuid=device-1&pid=K815&market=google&t=soon"}) {
        const auto refused = client.Get(bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(400, refused->status) << bad;
        const std::optional<ResponsePacket> refusal = ResponsePacket::Read(refused->body);
        ASSERT_TRUE(refusal) << bad;
        EXPECT_FALSE(refusal->ErrorMessage.empty());
    }
    // A market with nothing for it: the envelope with an empty ReturnValue.
    const auto none = client.Get("/crosspromotion?uuid=device-1&pid=K815&market=amazon&t=20261223080000");
    ASSERT_TRUE(none);
    EXPECT_EQ(200, none->status);
    EXPECT_EQ("", ResponsePacket::Read(none->body)->ReturnValue);

    // Listen() returns only once the server is stopped, so joining first would wait forever. The
    // join must also come before `server` goes out of scope, since the thread uses it by
    // reference.
    server.Stop();
    serving.join();
}
