// Unicode-aware text helpers: UTF-8 walking, trimming, letter case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::text {

// The code point at `pos` of `s` and the number of bytes it takes. An invalid or truncated sequence
// reads as U+FFFD taking one byte, so a walk always advances.
struct DecodedCodePoint {
  char32_t codePoint;
  std::size_t size;
};
DecodedCodePoint DecodeCodePoint(std::string_view s, std::size_t pos);

// True when `s` is valid UTF-8 up to its end, where a last character may be cut short (the first
// bytes of a longer text, say).
bool IsUTF8Prefix(std::string_view s);

// Appends the UTF-8 form of `codePoint` to `out`.
void AppendCodePoint(std::string& out, char32_t codePoint);

// True for the characters of the Unicode White_Space property.
bool IsSpaceCodePoint(char32_t codePoint);

// `s` without leading and trailing Unicode white space.
std::string TrimSpace(std::string_view s);

// Lower-case and upper-case forms, mapped code point by code point (invalid bytes become U+FFFD).
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);

// Equality without regard to letter case.
bool EqualFold(std::string_view a, std::string_view b);

// The number of code points in `s` (invalid bytes count one each).
std::size_t CodePointCount(std::string_view s);

// `s` with every invalid UTF-8 byte replaced by U+FFFD (a file name that is not UTF-8, say).
std::string ValidUTF8(std::string_view s);

}  // namespace corvane::text
