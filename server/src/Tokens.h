#pragma once
// Bearer tokens: "v1.<product>.<id>.<expiry>.<signature>", the middle parts base64url, the
// signature an HMAC-SHA-256 over everything before it with a secret only the server holds.
// A token is bound to one product code and one player id and expires after a set number of days.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace volleyserver {

// Reads the secret from `file`; when the file does not exist, creates 32 random bytes there
// (readable by the owner only). Throws std::runtime_error when it cannot read or create it, or
// when the file holds fewer than 32 bytes.
std::vector<unsigned char> LoadOrCreateSecret(const std::filesystem::path& file);

enum class TokenCheck { Valid, Missing, Malformed, BadSignature, Expired, OtherPlayer };
const char* TokenCheckMessage(TokenCheck check);

class TokenIssuer {
public:
    TokenIssuer(std::vector<unsigned char> secret, int validDays);

    std::string Issue(std::string_view product, std::string_view id, int64_t nowUnixSeconds) const;
    // `token` without the "Bearer " prefix.
    TokenCheck Check(std::string_view token, std::string_view product, std::string_view id,
                     int64_t nowUnixSeconds) const;

private:
    std::string Sign(std::string_view text) const;

    std::vector<unsigned char> secret_;
    int validDays_;
};

std::string Base64Url(std::string_view bytes);
bool FromBase64Url(std::string_view text, std::string& out);

}  // namespace volleyserver
