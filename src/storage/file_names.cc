// File names of food and menu files.
#include "storage/file_names.h"

#include <openssl/evp.h>

#include <array>

#include <fmt/format.h>

#include "base/text.h"

namespace corvane::storage {
namespace {

constexpr std::string_view kBadChars = "<>:\"/\\|?*";

// The test for r < 128 comes before the cast: cut to one byte, U+013A would turn into 0x3A, which
// is ":".
bool isBadCodePoint(char32_t r) {
  return r < 32 || r == 127 || (r < 128 && kBadChars.find(static_cast<char>(r)) != std::string_view::npos) ||
         text::IsSpaceCodePoint(r);
}

// With left true both ends are trimmed, with false only the right one. A string of edge characters
// alone gives an empty view.
std::string_view TrimEdges(std::string_view s, bool left) {
  constexpr std::string_view kEdge = " ._";
  if (left) {
    auto b = s.find_first_not_of(kEdge);
    s = b == std::string_view::npos ? std::string_view() : s.substr(b);
  }
  auto e = s.find_last_not_of(kEdge);
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// Expects upper case. COM1 to COM9 and LPT1 to LPT9 match, COM0 and COM10 do not.
bool IsReservedDeviceName(const std::string& upper) {
  static constexpr std::array<std::string_view, 4> kPlain{"CON", "PRN", "AUX", "NUL"};
  for (auto n : kPlain) {
    if (upper == n) return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

}  // namespace

std::string SanitizeFileStem(std::string_view text) {
  const std::string trimmed = text::TrimSpace(text);
  if (trimmed.empty()) return "item";
  std::string mapped;
  mapped.reserve(trimmed.size());
  bool inBadRun = false;
  for (std::size_t i = 0; i < trimmed.size();) {
    auto d = text::DecodeCodePoint(trimmed, i);
    i += d.size;
    if (isBadCodePoint(d.codePoint)) {
      if (!inBadRun) mapped += '_';
      inBadRun = true;
    } else {
      text::AppendCodePoint(mapped, d.codePoint);
      inBadRun = false;
    }
  }
  std::string collapsed;
  collapsed.reserve(mapped.size());
  for (char c : TrimEdges(mapped, true)) {
    // An underscore typed in the name can stand beside mapped ones: "a _ b" is "a___b" by now and
    // leaves as "a_b".
    if (c == '_' && !collapsed.empty() && collapsed.back() == '_') continue;
    collapsed += c;
  }
  std::string stem(TrimEdges(collapsed, true));
  if (stem.empty()) return "item";
  // Done after the trimming, which would take the leading "_" off again.
  if (IsReservedDeviceName(text::ToUpper(stem))) stem.insert(0, "_");
  if (stem.size() > 80) {
    // Cut at 80 bytes, moved back to the start of a character so the name stays valid UTF-8.
    std::size_t cut = 80;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    // The cut can leave a "_" or "." at the end, so that end is trimmed once more.
    stem = std::string(TrimEdges(std::string_view(stem).substr(0, cut), false));
    if (stem.empty()) return "item";
  }
  return stem;
}

std::string NameFingerprint(std::string_view text) {
  const std::string trimmed = text::TrimSpace(text);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(trimmed.data(), trimmed.size(), digest, &len, EVP_sha256(), nullptr) != 1 || len < 4) {
    return "00000000";  // libcrypto failing on SHA-256 leaves nothing better to name the file by
  }
  return fmt::format("{:02x}{:02x}{:02x}{:02x}", digest[0], digest[1], digest[2], digest[3]);
}

// Different names can share a stem: "a/b" and "a:b" both give "a_b". The fingerprint, taken from
// the name before sanitizing, keeps their files apart.
std::string EntityFileBaseName(std::string_view name) {
  return SanitizeFileStem(name) + "_" + NameFingerprint(name) + ".xml";
}

std::string FoodFileBaseName(std::string_view name, std::string_view id) {
  const std::string trimmedID = text::TrimSpace(id);
  if (trimmedID.empty()) return SanitizeFileStem(name) + ".xml";
  return SanitizeFileStem(name) + "_" + trimmedID + ".xml";
}

std::string FoodIDFromFileName(std::string_view path) {
  // The folder goes first, so that a dot or "_" in its name is not taken for one of the file
  // name's: "v1.2/Apple_7.xml" gives "7".
  if (auto slash = path.find_last_of('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (auto dot = path.rfind('.'); dot != std::string_view::npos) path = path.substr(0, dot);
  auto us = path.rfind('_');
  if (us == std::string_view::npos) return "";
  std::string_view id = path.substr(us + 1);
  if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos) return "";
  return std::string(id);
}

Result<void> CheckFoodID(std::string_view id) {
  bool bad = id.empty() || id.find("..") != std::string_view::npos;
  for (std::size_t i = 0; i < id.size() && !bad;) {
    auto d = text::DecodeCodePoint(id, i);
    // A U+FFFD of size 1 stands for a malformed byte; the real character takes three bytes in
    // UTF-8 and passes.
    bad = (d.codePoint == 0xFFFD && d.size == 1) || d.codePoint < 32 || d.codePoint == 127 ||
          (d.codePoint < 128 && kBadChars.find(static_cast<char>(d.codePoint)) != std::string_view::npos);
    i += d.size;
  }
  if (bad) return Fail(fmt::format("invalid food id {:?}", std::string(id)));
  return {};
}

}  // namespace corvane::storage
