#pragma once
// Player accounts: the name and password rules, account ids, and the slow salted password hash.
// Only the hash, its salt and its iteration count are ever stored; the password itself never
// leaves the request that carried it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace volleyserver {

// "acc_" and 22 base64url characters of 16 random bytes. Guest ids never start with the prefix.
constexpr std::string_view AccountIdPrefix = "acc_";
bool IsAccountId(std::string_view id);
std::string NewAccountId();

// 3 to 24 ASCII letters, digits, '_' and '-'. Empty when fine, else the reason.
std::string CheckAccountName(std::string_view name);
// 8 to 128 bytes, any.
std::string CheckPassword(std::string_view password);
// The form two names are compared in: ASCII lower case (names hold only ASCII).
std::string NameKey(std::string_view name);

// PBKDF2-HMAC-SHA-256. The iteration count is stored with each hash, so raising the default later
// leaves older hashes readable (and they can be rehashed at their next sign-in).
struct PasswordHash {
    static constexpr int32_t DefaultIterations = 200000;
    static constexpr size_t SaltBytes = 16;
    static constexpr size_t HashBytes = 32;

    int32_t iterations = DefaultIterations;
    std::string salt;  // raw bytes
    std::string hash;  // raw bytes

    // A fresh random salt; throws std::runtime_error when the system has no randomness.
    static PasswordHash Make(std::string_view password, int32_t iterations = DefaultIterations);
    // Constant-time comparison of the derived key with the stored one.
    bool Matches(std::string_view password) const;
};

}  // namespace volleyserver
