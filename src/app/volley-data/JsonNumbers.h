#pragma once
// Numbers in the JSON that volley-data prints.
#include <charconv>
#include <string>
#include <system_error>

// The shortest text that reads back as the same float: 1.2 stays 1.2 and 0 prints as 0.
inline void AppendFloat(std::string& out, float value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, ec == std::errc() ? end : buf);
}
