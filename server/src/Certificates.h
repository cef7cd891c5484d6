#pragma once
// TLS certificates made in code (OpenSSL), so a fresh install of the server, and every test, can
// run HTTPS without an outside tool: a self-signed certificate for the local machine, or a small
// certificate authority and the server certificates it signs.
#include <filesystem>
#include <string>
#include <vector>

namespace volleyserver {

struct CertificateRequest {
    std::string commonName = "localhost";
    std::vector<std::string> dnsNames = {"localhost"};
    std::vector<std::string> ipAddresses = {"127.0.0.1"};
    int validDays = 825;
    bool isAuthority = false;  // may sign other certificates
};

struct KeyAndCertificate {
    std::string keyPem;          // PKCS#8 private key (EC P-256)
    std::string certificatePem;  // X.509 v3
};

// issuer empty = self-signed. Throws std::runtime_error when OpenSSL fails.
KeyAndCertificate MakeCertificate(const CertificateRequest& request, const KeyAndCertificate* issuer = nullptr);

// Writes the certificate and key (the key readable by the owner only). Throws on failure.
void WriteCertificateFiles(const KeyAndCertificate& pair, const std::filesystem::path& certificateFile,
                           const std::filesystem::path& keyFile);

}  // namespace volleyserver
