// Trimming a fixed set of ASCII characters from both ends of a text.
#pragma once

#include <string_view>

namespace corvane {

// ASCII white space: blank, tab, line feed, carriage return, vertical tab, form feed.
inline constexpr std::string_view kAsciiSpace = " \t\r\n\v\f";

// `s` without the characters of `set` at either end (empty when nothing else is left).
constexpr std::string_view TrimChars(std::string_view s, std::string_view set = kAsciiSpace) {
  const auto first = s.find_first_not_of(set);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(set) - first + 1);
}

}  // namespace corvane
