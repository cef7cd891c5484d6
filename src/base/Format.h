#pragma once
// Composite formatting shared by the log and the screens: "{0}", "{1:n0}" (grouped thousands),
// "{0:D2}" (zero-padded to two digits), "{0:F2}" (two decimals); "{{" and "}}" stand for braces.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

class FormatArg {
public:
    enum class Kind { Int, Float, Text };

    template <typename T>
        requires std::is_integral_v<T>
    FormatArg(T v) : kind_(Kind::Int), int_(static_cast<int64_t>(v)) {}
    FormatArg(bool v) : kind_(Kind::Text), text_(v ? "True" : "False") {}
    FormatArg(float v) : kind_(Kind::Float), float_(v) {}
    FormatArg(double v) : kind_(Kind::Float), float_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), text_(v ? v : "") {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}

    Kind kind() const { return kind_; }
    int64_t asInt() const { return int_; }
    double asFloat() const { return float_; }
    std::string_view asText() const { return text_; }

private:
    Kind kind_;
    int64_t int_ = 0;
    double float_ = 0;
    std::string_view text_;
};

// Writes into `out` without allocating; the result is cut at the buffer's end and always
// NUL-terminated when `out` is not empty. Returns the length written (without the NUL).
size_t FormatInto(std::span<char> out, std::string_view format, std::initializer_list<FormatArg> args);

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
    return FormatList(format, {FormatArg(args)...});
}
