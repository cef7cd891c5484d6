#pragma once
// `volley-data pattern <file>`: prints one pattern file as a JSON object with the pattern's field names.
// Exit 0 when it reads, 1 when the file is missing or breaks the format ("file:line: reason" on
// standard error), 2 on a usage error.
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

struct Patterns;

// The JSON form of one pattern: nLevel, fTimeScale, TargetMapId, Line[].Block[] with their fields.
std::string PatternToJson(const Patterns& pattern);

int RunPatternCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
