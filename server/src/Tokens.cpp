/*
 * Makes and checks the signed tokens that tie a player id to a product until an expiry time, and
 * keeps the secret they are signed with. LoadOrCreateSecret supplies the bytes a TokenIssuer is
 * built from; Issue and Check both run the token body through Sign, so a token verifies only under
 * the secret that made it. Base64Url writes product, id and signature without dots, which leaves
 * the dot free as separator, and FromBase64Url turns the first two back for comparison. Nothing is
 * stored per token: Check recomputes all it needs from the text.
 */
#include "Tokens.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace volleyserver {

namespace {
constexpr size_t SecretBytes = 32;
constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
}  // namespace

std::vector<unsigned char> LoadOrCreateSecret(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        std::vector<unsigned char> secret(SecretBytes);
        if (RAND_bytes(secret.data(), static_cast<int>(secret.size())) != 1)
            throw std::runtime_error("no randomness for the token secret");
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        // Written whole to a temporary file, then linked into place: the secret file is never seen
        // half written, and of two servers starting at once only one secret wins.
        const std::filesystem::path temporary = file.string() + ".new-" + std::to_string(::getpid());
        // The mode is set at creation, and the link below names the same inode, so the final file
        // has it too. O_TRUNC clears what an earlier run with the same process id may have left.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) throw std::runtime_error("cannot create the token secret " + file.string());
        const bool written = ::write(fd, secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
        // Synced before linking, so the final name does not appear ahead of its contents.
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        // EEXIST means another server linked its secret first, which counts as success: the read
        // below then picks up that server's bytes instead of these.
        const bool linked = written && synced && (::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST);
        ::unlink(temporary.c_str());
        if (!linked) throw std::runtime_error("cannot write the token secret " + file.string());
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the token secret " + file.string());
    std::vector<unsigned char> secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (secret.size() < SecretBytes)
        throw std::runtime_error("the token secret " + file.string() + " is shorter than 32 bytes");
    return secret;
}

const char* TokenCheckMessage(TokenCheck check) {
    switch (check) {
    case TokenCheck::Valid: return "";
    case TokenCheck::Missing: return "a bearer token is required";
    case TokenCheck::Malformed: return "the token is malformed";
    case TokenCheck::BadSignature: return "the token is not valid";
    case TokenCheck::Expired: return "the token has expired";
    case TokenCheck::OtherPlayer: return "the token belongs to another player";
    }
    return "the token is not valid";
}

// Unpadded: leftover bits are filled with zeros on the right. The single byte 0x4d gives 19 (T)
// with bits 01 left over, which become 16 (Q), so the result is "TQ".
std::string Base64Url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += Alphabet[(buffer >> bits) & 0x3f];
        }
    }
    if (bits > 0) out += Alphabet[(buffer << (6 - bits)) & 0x3f];
    return out;
}

// Reverses Base64Url, dropping the fill bits: "TQ" is 19 and 16, twelve bits, of which the top
// eight are 0x4d. Padding characters are refused, and on false `out` may hold a partial result.
bool FromBase64Url(std::string_view text, std::string& out) {
    out.clear();
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const size_t value = Alphabet.find(c);
        if (value == std::string_view::npos) return false;
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return true;
}

TokenIssuer::TokenIssuer(std::vector<unsigned char> secret, int validDays)
    : secret_(std::move(secret)), validDays_(validDays) {}

std::string TokenIssuer::Sign(std::string_view text) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
              reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length))
        throw std::runtime_error("HMAC failed");
    return Base64Url(std::string_view(reinterpret_cast<const char*>(mac), length));
}

std::string TokenIssuer::Issue(std::string_view product, std::string_view id, int64_t nowUnixSeconds) const {
    // Widened before multiplying, since int seconds would overflow beyond 24855 days. With 30
    // days, 2592000 is added.
    const int64_t expiry = nowUnixSeconds + static_cast<int64_t>(validDays_) * 24 * 60 * 60;
    const std::string body = "v1." + Base64Url(product) + "." + Base64Url(id) + "." + std::to_string(expiry);
    return body + "." + Sign(body);
}

TokenCheck TokenIssuer::Check(std::string_view token, std::string_view product, std::string_view id,
                              int64_t nowUnixSeconds) const {
    if (token.empty()) return TokenCheck::Missing;
    const size_t signatureAt = token.rfind('.');
    if (signatureAt == std::string_view::npos || !token.starts_with("v1.")) return TokenCheck::Malformed;
    const std::string_view body = token.substr(0, signatureAt);
    const std::string expected = Sign(body);
    const std::string_view given = token.substr(signatureAt + 1);
    // Sizes are compared first because CRYPTO_memcmp reads the same length from both sides; its
    // time does not depend on where they differ. This must precede the parsing: "v1.abc" has the
    // body "v1", too short for the substr(3) below.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return TokenCheck::BadSignature;

    // Signed by us: the parts are well formed unless the secret leaked.
    std::string_view rest = body.substr(3);
    std::string_view parts[3];
    for (int i = 0; i < 3; ++i) {
        const size_t dot = rest.find('.');
        // The first two parts must end in a dot and the third must not, so exactly three are
        // accepted.
        if ((dot == std::string_view::npos) != (i == 2)) return TokenCheck::Malformed;
        parts[i] = rest.substr(0, dot);
        rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    }
    std::string tokenProduct, tokenId;
    int64_t expiry = 0;
    if (!FromBase64Url(parts[0], tokenProduct) || !FromBase64Url(parts[1], tokenId)) return TokenCheck::Malformed;
    const auto [end, error] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), expiry);
    // Requiring the whole part to be consumed refuses trailing characters, as in "12x".
    if (error != std::errc() || end != parts[2].data() + parts[2].size()) return TokenCheck::Malformed;
    // Tested before expiry, so an expired token of another player reports OtherPlayer.
    if (tokenProduct != product || tokenId != id) return TokenCheck::OtherPlayer;
    if (nowUnixSeconds >= expiry) return TokenCheck::Expired;
    return TokenCheck::Valid;
}

}  // namespace volleyserver
