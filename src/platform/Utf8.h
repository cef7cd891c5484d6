#pragma once
// UTF-8 by code points, for text that is edited (text fields): a caret or a cut always falls between whole
// code points, and text from outside (the keyboard, the clipboard, a replay file) is checked before it is kept.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool Valid(std::string_view text);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string Sanitize(std::string_view text);
// Code points in valid text.
size_t Length(std::string_view text);
// The byte offset of code point `index` of valid text (its size when index is at or past the end).
size_t Offset(std::string_view text, size_t index);
// Decodes the code point at byte `at` of valid text and moves `at` past it.
char32_t Next(std::string_view text, size_t& at);
// Appends one code point.
void Append(std::string& out, char32_t codePoint);

}  // namespace platform::utf8
