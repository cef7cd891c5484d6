// The real volley-server against clients that try to exhaust it: compressed bodies, bodies of no stated
// length, idle sockets, and more keep-alive connections from one address than it grants.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ServerProcess.h"
#include "common/TempDir.h"

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(SV_TEST_FIXTURES).parent_path() / "net" / "fixtures";

// A plain TCP connection to 127.0.0.1 from `source` (any address of 127/8 is this machine).
int Connect(int port, const char* source = "127.0.0.1") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) ADD_FAILURE() << "bind " << source;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) ADD_FAILURE() << "connect";
    return fd;
}

// One TLS connection that trusts the server's own certificate; requests are written as given.
class TlsConnection {
public:
    TlsConnection(int port, const std::string& caFile, const char* source = "127.0.0.1") {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        fd_ = Connect(port, source);
        timeval timeout{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        ok_ = SSL_connect(ssl_) == 1;
    }
    ~TlsConnection() {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
        ::close(fd_);
    }
    bool ok() const { return ok_; }

    void Write(const std::string& bytes) {
        if (!bytes.empty()) SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    }
    // The status of the next answer (its body is read and dropped); 0 when the connection ended first.
    int ReadStatus() {
        std::string text;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        size_t length = 0;
        while (true) {
            if (headerEnd == std::string::npos && (headerEnd = text.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = text.find("Content-Length: ");
                if (at != std::string::npos && at < headerEnd) length = std::stoul(text.substr(at + 16));
            }
            if (headerEnd != std::string::npos && text.size() >= headerEnd + 4 + length) break;
            const int n = SSL_read(ssl_, buffer, sizeof buffer);
            if (n <= 0) return 0;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text.starts_with("HTTP/1.1 ") ? std::stoi(text.substr(9, 3)) : 0;
    }

private:
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    int fd_ = -1;
    bool ok_ = false;
};

long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

std::string ReadBinary(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::string kTokenRequest = "GET /jwttoken/K815/guest_A HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class ServerLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = dir / "server.json";
        std::ofstream(config) << R"({"resourcesDir": ")" << kFixtures.string() << R"(", "maxConnectionsPerAddress": 8})";
        data = dir / "server-data";
        server = std::make_unique<nettest::ServerProcess>(data, std::vector<std::string>{"--config", config});
        caFile = data + "/server-cert.pem";
    }
    void TearDown() override { EXPECT_EQ(server->Stop(), 0); }

    TempDir dir;
    std::string config, data, caFile;
    std::unique_ptr<nettest::ServerProcess> server;
};

TEST_F(ServerLimitsTest, BodiesThatCouldExhaustTheServerAreRefusedBeforeTheyAreRead) {
    // 61 KB that unpack to 60 MB: under the 64 KB body limit, so only the refusal to unpack stops it.
    const std::string bomb = ReadBinary(kFixtures / "bomb-60MB.gz");
    ASSERT_GT(bomb.size(), 1000u);
    const std::string upload = "POST /user/K815/guest_A/0 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const Case cases[] = {
        {"gzip bomb", upload + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" + bomb, 413},
        {"brotli", upload + "Content-Encoding: br\r\nContent-Length: 4\r\n\r\nabcd", 413},
        {"chunked", upload + "Transfer-Encoding: chunked\r\n\r\n4\r\n{}{}\r\n0\r\n\r\n", 411},
        // Used to hold a thread for the whole read time-out, waiting for the connection to close.
        {"no length", upload + "\r\n{}", 411},
        {"over the body limit", upload + "Content-Length: 70000\r\n\r\n", 413},
        {"identity is no compression", upload + "Content-Encoding: identity\r\nContent-Length: 2\r\n\r\n{}", 401},
    };
    const long before = ResidentKilobytes(server->pid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TlsConnection connection(server->port(), caFile);
        ASSERT_TRUE(connection.ok());
        const auto start = std::chrono::steady_clock::now();
        connection.Write(c.request);
        EXPECT_EQ(c.status, connection.ReadStatus());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.5) << "answered only after the read time-out";
    }
    const long after = ResidentKilobytes(server->pid());
    EXPECT_LT(after - before, 20 * 1024) << "resident " << before << " KB before, " << after << " KB after";
    std::printf("server resident memory: %ld KB before the refused bodies, %ld KB after\n", before, after);
}

TEST_F(ServerLimitsTest, IdleSocketsAndKeepAliveConnectionsDoNotKeepOthersOut) {
    // 500 sockets that never send a byte, from the same address as the client after them.
    std::vector<int> idle;
    for (int i = 0; i < 500; ++i) idle.push_back(Connect(server->port()));
    {
        const auto start = std::chrono::steady_clock::now();
        TlsConnection other(server->port(), caFile);
        ASSERT_TRUE(other.ok());
        other.Write(kTokenRequest);
        EXPECT_EQ(200, other.ReadStatus());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Before, the answer came after about 35 s; the goal (within a second) is measured, not asserted here.
        EXPECT_LT(seconds, 5.0);
        std::printf("answer beside 500 idle sockets: %.3f s\n", seconds);
    }
    for (int fd : idle) ::close(fd);

    // Keep-alive connections that made a request and then wait: an address gets 8, the ninth is refused,
    // another address is served at once, and a connection given back makes room again.
    std::vector<std::unique_ptr<TlsConnection>> open;
    std::vector<int> statuses;
    for (int i = 0; i < 9; ++i) {
        open.push_back(std::make_unique<TlsConnection>(server->port(), caFile));
        open.back()->Write(kTokenRequest);
        statuses.push_back(open.back()->ReadStatus());
    }
    EXPECT_EQ((std::vector<int>{200, 200, 200, 200, 200, 200, 200, 200, 503}), statuses);
    TlsConnection elsewhere(server->port(), caFile, "127.0.0.2");
    elsewhere.Write(kTokenRequest);
    EXPECT_EQ(200, elsewhere.ReadStatus());
    // The first connection still serves its next request.
    open.front()->Write(kTokenRequest);
    EXPECT_EQ(200, open.front()->ReadStatus());

    open.erase(open.begin(), open.begin() + 2);
    int again = 0;
    for (int attempt = 0; attempt < 50 && again != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TlsConnection later(server->port(), caFile);
        later.Write(kTokenRequest);
        again = later.ReadStatus();
    }
    EXPECT_EQ(200, again);
}

}  // namespace
