#include "PlayerCode.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace volleyserver {

std::string NewCsCode() {
    static constexpr char Alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    unsigned char bytes[10];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no randomness for a player code");
    std::string code;
    for (unsigned char b : bytes) code += Alphabet[b % 32];
    return code;
}

}  // namespace volleyserver
