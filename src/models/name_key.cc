// Name keys through GLib's Unicode tables (case folding and normalisation).
#include "models/name_key.h"

#include <glib.h>

#include <algorithm>
#include <memory>

#include "base/text.h"

namespace corvane::models {
namespace {

// Owns a string GLib allocated.
using GlibText = std::unique_ptr<gchar, decltype(&g_free)>;

}  // namespace

std::string NameKey(std::string_view name) {
  std::string valid = text::ValidUTF8(text::TrimSpace(name));
  // Plain ASCII (most names) folds to its lower case and is its own normal form: no tables needed.
  if (std::all_of(valid.begin(), valid.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char& c : valid) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return valid;
  }
  // Decomposed first, so a precomposed letter and its decomposed form fold alike; composed last, so
  // the key does not depend on the order the folding left marks in.
  GlibText decomposed(g_utf8_normalize(valid.data(), static_cast<gssize>(valid.size()), G_NORMALIZE_NFD),
                      g_free);
  if (!decomposed) return valid;  // cannot happen for valid UTF-8
  GlibText folded(g_utf8_casefold(decomposed.get(), -1), g_free);
  GlibText composed(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFC), g_free);
  return composed ? std::string(composed.get()) : std::string(folded.get());
}

bool SameName(std::string_view a, std::string_view b) { return NameKey(a) == NameKey(b); }

}  // namespace corvane::models
