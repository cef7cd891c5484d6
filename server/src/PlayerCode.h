#pragma once
// The support code a new player is given: ten characters without the easily confused 0, O, 1 and I.
#include <string>

namespace volleyserver {

// Throws std::runtime_error when the system has no randomness to give.
std::string NewCsCode();

}  // namespace volleyserver
