/*
 * Validates, repairs, counts, decodes and encodes UTF-8. Valid and Sanitize share one strict
 * sequence check, while Length, Offset and Next trust the byte patterns and expect text that is
 * already well formed. Positions are byte offsets; indexes and lengths count code points.
 */
#include "platform/Utf8.h"

namespace platform::utf8 {
namespace {
// The length of the well-formed sequence starting at `at`, or 0 when it is ill-formed (the bounds of the
// second byte follow the table of well-formed sequences: no overlongs, no surrogates, nothing past U+10FFFF).
size_t SequenceAt(std::string_view s, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) return 1;
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        // ED followed by A0 or more would encode a surrogate, from U+D800 on.
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a cut-off
    // sequence.
    if (at + n > s.size()) return 0;
    if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return n;
}
}  // namespace

bool Valid(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceAt(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Each broken sequence becomes one U+FFFD: 'a', E2, 82, 'z' gives 'a', U+FFFD, 'z'. Valid text
// comes back unchanged.
std::string Sanitize(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceAt(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            // The rest of a broken sequence goes with its lead byte.
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

size_t Length(std::string_view text) {
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// The index drops only at bytes that start a code point. For "éa" and index 1, the é uses up the
// 1, its second byte is passed over, and 2 is returned. An index past the end gives the text's
// size.
size_t Offset(std::string_view text, size_t index) {
    size_t i = 0;
    for (; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && index-- == 0) return i;
    return text.size();
}

// `at` must be below the text's size and on a lead byte; it moves on to the next code point. C3 A9
// gives (3 << 6) | 0x29 = U+00E9.
char32_t Next(std::string_view text, size_t& at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t i = 1; i < n && at + i < text.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += n;
    return cp;
}

// The caller must pass a valid code point, as none is rejected here. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace platform::utf8
