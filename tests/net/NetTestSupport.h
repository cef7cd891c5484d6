#pragma once
// Real HTTPS on 127.0.0.1 for the network tests: a temporary folder, certificates made at test time,
// an httplib TLS server in a thread, and a frame pump that drives a WebClient the way the game does.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Certificates.h"
#include "common/TempDir.h"
#include "net/WebClient.h"

namespace nettest {

// A certificate authority and files for server certificates it signs.
struct TestPki {
    explicit TestPki(const TempDir& dir, const std::string& prefix = "ca") {
        volleyserver::CertificateRequest request;
        request.commonName = prefix + " test authority";
        request.dnsNames.clear();
        request.ipAddresses.clear();
        request.isAuthority = true;
        authority = volleyserver::MakeCertificate(request);
        caFile = dir / (prefix + ".pem");
        volleyserver::WriteCertificateFiles(authority, caFile, dir / (prefix + "-key.pem"));
        directory = dir.path();
    }
    // Writes a server certificate for these names; returns {certificate file, key file}.
    std::pair<std::string, std::string> Issue(const std::string& name, std::vector<std::string> dnsNames,
                                              std::vector<std::string> ipAddresses) const {
        volleyserver::CertificateRequest request;
        request.commonName = name;
        request.dnsNames = std::move(dnsNames);
        request.ipAddresses = std::move(ipAddresses);
        const auto pair = volleyserver::MakeCertificate(request, &authority);
        const std::string cert = (directory / (name + "-cert.pem")).string();
        const std::string key = (directory / (name + "-key.pem")).string();
        volleyserver::WriteCertificateFiles(pair, cert, key);
        return {cert, key};
    }

    volleyserver::KeyAndCertificate authority;
    std::string caFile;
    std::filesystem::path directory;
};

// An httplib TLS server on 127.0.0.1 and a free port, listening in its own thread.
class TlsServer {
public:
    TlsServer(const std::string& certFile, const std::string& keyFile)
        : server_(certFile.c_str(), keyFile.c_str()) {
        if (!server_.is_valid()) throw std::runtime_error("TLS server could not load its certificate");
        server_.set_tcp_nodelay(true);
    }
    ~TlsServer() { Stop(); }

    httplib::SSLServer& server() { return server_; }

    void Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("bind failed");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Stop() {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string Origin(const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_);
    }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
};

// Advances simulated real time by one frame per step until `done` holds or the wall-clock limit
// passes. Returns the simulated seconds that went by.
inline double Pump(WebClient& client, const std::function<bool()>& done, double frameSeconds = 1.0 / 60,
                   double wallLimitSeconds = 20, const std::function<void(double)>& onFrame = {},
                   int wallMillisecondsPerFrame = 1) {
    const auto start = std::chrono::steady_clock::now();
    double simulated = 0;
    while (!done()) {
        client.Update(frameSeconds);
        simulated += frameSeconds;
        if (onFrame) onFrame(simulated);
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(wallLimitSeconds)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(wallMillisecondsPerFrame));
    }
    return simulated;
}

}  // namespace nettest
