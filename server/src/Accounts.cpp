/*
 * Checks names and passwords, makes account ids and hashes passwords. OpenSSL's random bytes feed
 * both the ids and the salts. One key derivation serves making a hash and matching it, so the two
 * agree as long as the salt and the iteration count are kept beside the hash. The two checks hand
 * back a reason as text instead of throwing.
 */
#include "Accounts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "Tokens.h"

namespace volleyserver {

namespace {

std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no randomness available");
    return bytes;
}

// The key length asked of OpenSSL is the size the string is given here, so the result is HashBytes
// raw bytes and may hold zeros.
std::string Derive(std::string_view password, const std::string& salt, int32_t iterations) {
    std::string key(PasswordHash::HashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                          EVP_sha256(), static_cast<int>(key.size()), reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw std::runtime_error("the password hash could not be computed");
    return key;
}

}  // namespace

bool IsAccountId(std::string_view id) { return id.starts_with(AccountIdPrefix); }

std::string NewAccountId() { return std::string(AccountIdPrefix) + Base64Url(RandomBytes(16)); }

std::string CheckAccountName(std::string_view name) {
    if (name.size() < 3 || name.size() > 24) return "the name must be 3 to 24 characters";
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return "the name may hold only letters, digits, '_' and '-'";
    }
    return {};
}

std::string CheckPassword(std::string_view password) {
    if (password.size() < 8 || password.size() > 128) return "the password must be 8 to 128 characters";
    return {};
}

// Only A to Z change, whatever the locale: "Ann_B9" becomes "ann_b9".
std::string NameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

PasswordHash PasswordHash::Make(std::string_view password, int32_t iterations) {
    PasswordHash made;
    made.iterations = iterations;
    made.salt = RandomBytes(SaltBytes);
    made.hash = Derive(password, made.salt, iterations);
    return made;
}

bool PasswordHash::Matches(std::string_view password) const {
    // A default-built hash has no salt and matches nothing. The size test also keeps the
    // comparison below within the bytes that hash holds.
    if (iterations < 1 || salt.empty() || hash.size() != HashBytes) return false;
    const std::string derived = Derive(password, salt, iterations);
    return CRYPTO_memcmp(derived.data(), hash.data(), HashBytes) == 0;
}

}  // namespace volleyserver
