// Unicode-aware text helpers.
#include "base/text.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cwctype>

namespace corvane::text {
namespace {

// The C.UTF-8 character classes, made once; never freed (lives for the process, read-only, any thread).
locale_t Utf8Locale() {
  static locale_t loc = [] {
    // newlocale returns a null handle when the system has no C.UTF-8. The C locale is tried next,
    // in which only ASCII letters have case.
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  return loc;
}

// Decodes, maps and re-encodes one character at a time. An invalid byte reaches `map` as U+FFFD
// and is written as three bytes, so the result can outgrow the reserved size.
template <class Map>
std::string mapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = DecodeCodePoint(s, i);
    AppendCodePoint(out, map(d.codePoint));
    i += d.size;
  }
  return out;
}

char32_t lowerCodePoint(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(r), Utf8Locale()));
}

char32_t upperCodePoint(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') ? r - 32 : r;
  return static_cast<char32_t>(towupper_l(static_cast<wint_t>(r), Utf8Locale()));
}

}  // namespace

namespace {

// DecodeCodePoint's rule. When the bytes end inside a sequence, `*cutShort` tells whether more bytes could
// still complete it to a valid character.
DecodedCodePoint decode(std::string_view s, std::size_t pos, bool* cutShort) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const std::size_t left = s.size() - pos;
  const unsigned char c0 = b(pos);
  if (c0 < 0x80) return {c0, 1};
  constexpr DecodedCodePoint kBad{0xFFFD, 1};
  std::size_t n;
  char32_t r, min;
  // C0 and C1 could only start overlong forms and F5 upward only values past U+10FFFF, so those
  // fall through to kBad, as does a stray continuation byte (80 to BF).
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    n = 2, r = c0 & 0x1F, min = 0x80;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    n = 3, r = c0 & 0x0F, min = 0x800;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    n = 4, r = c0 & 0x07, min = 0x10000;
  } else {
    return kBad;
  }
  const std::size_t have = std::min(n, left);
  for (std::size_t i = 1; i < have; ++i) {
    unsigned char c = b(pos + i);
    if ((c & 0xC0) != 0x80) return kBad;
    r = (r << 6) | (c & 0x3F);
  }
  // The lowest and highest code points the sequence can still stand for.
  const unsigned missingBits = 6 * static_cast<unsigned>(n - have);
  // With all bytes present, missingBits is 0 and lo, hi and r are equal. For the cut-short ED A0,
  // r is 0x360 with 6 bits missing, so lo is 0xD800 and hi 0xD83F: all surrogates, hence not
  // possible.
  const char32_t lo = r << missingBits, hi = lo | ((char32_t{1} << missingBits) - 1);
  const bool possible = hi >= min && lo <= 0x10FFFF && !(lo >= 0xD800 && hi <= 0xDFFF);
  if (have < n) {
    // Written only here, so a caller starts it as false; a sequence broken by a wrong byte has
    // returned already.
    if (cutShort) *cutShort = possible;
    return kBad;
  }
  return possible ? DecodedCodePoint{r, n} : kBad;
}

}  // namespace

DecodedCodePoint DecodeCodePoint(std::string_view s, std::size_t pos) { return decode(s, pos, nullptr); }

bool IsUTF8Prefix(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    bool cutShort = false;
    const auto d = decode(s, i, &cutShort);
    // A real U+FFFD has size 3, so size 1 marks a bad sequence. If it was cut short, its bytes ran
    // to the end of `s` and nothing is left to check.
    if (d.codePoint == 0xFFFD && d.size == 1) return cutShort;
    i += d.size;
  }
  return true;
}

void AppendCodePoint(std::string& out, char32_t r) {
  if (r > 0x10FFFF || (r >= 0xD800 && r <= 0xDFFF)) r = 0xFFFD;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    // U+20AC, for example, splits into 0x02, 0x02 and 0x2C and becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

bool IsSpaceCodePoint(char32_t r) {
  return (r >= 0x09 && r <= 0x0D) || r == 0x20 || r == 0x85 || r == 0xA0 || r == 0x1680 ||
         (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 || r == 0x202F || r == 0x205F ||
         r == 0x3000;
}

std::string TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    auto d = DecodeCodePoint(s, begin);
    if (!IsSpaceCodePoint(d.codePoint)) break;
    begin += d.size;
  }
  // Fast path: trailing ASCII is judged from the back; anything else is walked forward, since UTF-8
  // cannot be decoded backwards reliably when it may be invalid.
  std::size_t stop = s.size();
  while (stop > begin && static_cast<unsigned char>(s[stop - 1]) < 0x80) {
    // A byte below 0x80 is never part of a longer sequence, even in invalid text, so it can be
    // judged alone.
    if (!IsSpaceCodePoint(static_cast<unsigned char>(s[stop - 1])))
      return std::string(s.substr(begin, stop - begin));
    --stop;
  }
  // `end` moves only past characters that are not white space, so it finishes behind the last one.
  // In "a" followed by U+00A0 and a blank, the loop above drops the blank, then `end` stays at 1
  // and the result is "a".
  std::size_t end = begin;
  for (std::size_t i = begin; i < stop;) {
    auto d = DecodeCodePoint(s, i);
    i += d.size;
    if (!IsSpaceCodePoint(d.codePoint)) end = i;
  }
  return std::string(s.substr(begin, end - begin));
}

std::string ToLower(std::string_view s) { return mapCodePoints(s, lowerCodePoint); }
std::string ToUpper(std::string_view s) { return mapCodePoints(s, upperCodePoint); }

// Compares the lower-case forms, in which each invalid byte is U+FFFD; two different invalid bytes
// thus count as equal.
bool EqualFold(std::string_view a, std::string_view b) { return ToLower(a) == ToLower(b); }

std::size_t CodePointCount(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += DecodeCodePoint(s, i).size) ++n;
  return n;
}

std::string ValidUTF8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto d = DecodeCodePoint(s, i);
    if (d.codePoint == 0xFFFD && d.size == 1) {
      AppendCodePoint(out, 0xFFFD);
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  return out;
}

}  // namespace corvane::text
