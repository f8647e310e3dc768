// The one form of a food or menu name.
#include "models/clean_name.h"

#include "base/text.h"

namespace corvane::models {

std::string CleanName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = text::DecodeCodePoint(s, i);
    i += d.size;
    const char32_t r = d.codePoint;
    // Runs are not collapsed: a CR LF pair leaves two spaces.
    if (r == '\t' || r == '\n' || r == '\r' || r == '\v' || r == '\f') {
      out += ' ';
    } else if (r < 0x20 || (r >= 0x7F && r <= 0x9F) || r == 0xFFFE || r == 0xFFFF) {
      continue;
    } else {
      text::AppendCodePoint(out, r);
    }
  }
  // Trimming comes last, because removing a control character at either end can expose a space
  // that was behind it.
  return text::TrimSpace(out);
}

}  // namespace corvane::models
