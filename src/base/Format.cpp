/*
 * Expands numbered placeholders in one pass over the format string. FormatImpl copies plain text
 * and hands each valid placeholder to PutArg, which writes the value by its kind and spec. Both
 * write through a Sink, so the string and fixed-buffer entry points share the same code. Text
 * arguments are only views, so the strings behind them must live until the call returns.
 */
#include "base/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// A sink that either appends to a string or fills a fixed buffer.
struct Sink {
    // When set, characters go to this string and the buffer is not used.
    std::string* text = nullptr;
    std::span<char> buffer;
    // Counts the characters accepted, not those dropped once the buffer is full.
    size_t length = 0;

    void put(char c) {
        if (text) {
            // One place stays free for the closing NUL: a buffer of 8 takes 7 characters, and an
            // empty one takes none.
            text->push_back(c);
        } else if (length + 1 < buffer.size()) {
            buffer[length] = c;
        } else {
            return;
        }
        ++length;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
};

void PutGrouped(Sink& sink, int64_t value) {
    char digits[24];
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    (void)ec;
    const int count = static_cast<int>(end - digits);
    if (value < 0) sink.put('-');
    for (int i = 0; i < count; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is at i = 1 (6 left) and i = 4 (3 left), giving 1,234,567.
        if (i > 0 && (count - i) % 3 == 0) sink.put(',');
        sink.put(digits[i]);
    }
}

// The first letter of the spec is the kind and the rest its precision: "D2" gives 'D' and 2.
// Precision stays -1 when it is missing or not entirely a number, and each kind then uses its own
// default. Text arguments ignore the spec.
void PutArg(Sink& sink, const FormatArg& arg, std::string_view spec) {
    const char kind = spec.empty() ? '\0' : spec[0];
    int precision = -1;
    if (spec.size() > 1) {
        int p = 0;
        auto [ptr, ec] = std::from_chars(spec.data() + 1, spec.data() + spec.size(), p);
        if (ec == std::errc() && ptr == spec.data() + spec.size()) precision = p;
    }
    char tmp[64];
    switch (arg.kind()) {
    case FormatArg::Kind::Text:
        sink.put(arg.asText());
        return;
    case FormatArg::Kind::Int: {
        const int64_t v = arg.asInt();
        if (kind == 'n' || kind == 'N') {
            PutGrouped(sink, v);
            // An integer has no fraction, so its decimals are zeros: 1234 with "n2" becomes
            // 1,234.00.
            if (precision > 0) {
                sink.put('.');
                for (int i = 0; i < precision; ++i) sink.put('0');
            }
        } else if (kind == 'D' || kind == 'd') {
            uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, magnitude);
            (void)ec;
            if (v < 0) sink.put('-');
            // The sign is not counted in the width: -7 with "D3" needs 3 - 1 = 2 zeros and becomes
            // -007. Without a precision the count is negative and nothing is padded.
            for (int pad = precision - static_cast<int>(end - tmp); pad > 0; --pad) sink.put('0');
            sink.put(std::string_view(tmp, end - tmp));
        } else if (kind == 'F' || kind == 'f') {
            std::snprintf(tmp, sizeof tmp, "%.*f", precision < 0 ? 2 : precision, static_cast<double>(v));
            sink.put(tmp);
        } else {
            auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
            (void)ec;
            sink.put(std::string_view(tmp, end - tmp));
        }
        return;
    }
    case FormatArg::Kind::Float: {
        const double v = arg.asFloat();
        if (kind == 'n' || kind == 'N') {
            const int digits = precision < 0 ? 2 : precision;
            const double scale = std::pow(10.0, digits);
            // Rounding comes before the split into whole and fraction, so a carry reaches the
            // whole part: 1.996 with two digits becomes 2, then "2" and ".00".
            const double rounded = std::round(std::fabs(v) * scale) / scale;
            const auto whole = static_cast<int64_t>(rounded);
            // Tests the rounded value, so -0.001 with two digits prints 0.00 without a minus sign.
            if (v < 0 && rounded > 0) sink.put('-');
            PutGrouped(sink, whole);
            if (digits > 0) {
                std::snprintf(tmp, sizeof tmp, "%.*f", digits, rounded - static_cast<double>(whole));
                sink.put(std::string_view(tmp).substr(1));  // drop the leading "0"
            }
        } else if (kind == 'F' || kind == 'f') {
            std::snprintf(tmp, sizeof tmp, "%.*f", precision < 0 ? 2 : precision, v);
            sink.put(tmp);
        } else if (kind == 'D' || kind == 'd') {
            // The fraction is cut off, not rounded: 3.9 with "D2" prints 03.
            PutArg(sink, FormatArg(static_cast<int64_t>(v)), spec);
        } else {
            auto [end, ec] = std::to_chars(tmp, tmp + sizeof tmp, v);
            (void)ec;
            sink.put(std::string_view(tmp, end - tmp));
        }
        return;
    }
    }
}

void FormatImpl(Sink& sink, std::string_view format, std::initializer_list<FormatArg> args) {
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '{') {
            // Doubled braces are tested before placeholders, so "{{0}}" comes out as {0} and uses
            // no argument.
            if (i + 1 < format.size() && format[i + 1] == '{') {
                sink.put('{');
                ++i;
                continue;
            }
            const size_t close = format.find('}', i);
            if (close == std::string_view::npos) {
                // With no closing brace left, the rest is copied as it stands and the scan ends.
                sink.put(format.substr(i));
                return;
            }
            std::string_view inside = format.substr(i + 1, close - i - 1);
            std::string_view spec;
            // The spec is cut off first, then an alignment width, which is dropped: "{1,5:n0}"
            // gives index 1 and spec "n0".
            if (const size_t colon = inside.find(':'); colon != std::string_view::npos) {
                spec = inside.substr(colon + 1);
                inside = inside.substr(0, colon);
            }
            if (const size_t comma = inside.find(','); comma != std::string_view::npos) inside = inside.substr(0, comma);
            size_t index = 0;
            auto [ptr, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), index);
            if (ec != std::errc() || ptr != inside.data() + inside.size() || index >= args.size()) {
                // An unknown placeholder is kept as written, so a broken text shows where it is broken.
                sink.put(format.substr(i, close - i + 1));
            } else {
                PutArg(sink, *(args.begin() + index), spec);
            }
            i = close;
        } else if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            sink.put('}');
            ++i;
        } else {
            sink.put(c);
        }
    }
}

}  // namespace

size_t FormatInto(std::span<char> out, std::string_view format, std::initializer_list<FormatArg> args) {
    Sink sink;
    sink.buffer = out;
    FormatImpl(sink, format, args);
    // The sink stops one short of the buffer's size, so the NUL lands right after the last
    // character kept.
    if (!out.empty()) out[std::min(sink.length, out.size() - 1)] = '\0';
    return sink.length;
}

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string text;
    text.reserve(format.size() + 16);
    Sink sink;
    sink.text = &text;
    FormatImpl(sink, format, args);
    return text;
}
