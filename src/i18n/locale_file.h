// Reading one locale file: <locale code=".." label=".."> with <string id="..">text</string> children.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::i18n {

// One language of the interface: its code ("en"), its name in itself ("English") and id -> text.
struct LocaleEntry {
  std::string Code;
  std::string Label;
  std::map<std::string, std::string> Strings;
};

// Parses a locale file. Values are trimmed, the code lower-cased; a blank label becomes the code;
// strings with a blank id are skipped and a repeated id keeps its later text. Fails for malformed XML,
// a declared encoding other than UTF-8, a version other than 1.0, entity declarations or entities other
// than the five predefined ones, and a blank code ("locale xml requires code attribute").
// When `idOrder` is given it receives the non-blank ids in document order, repeats included.
Result<LocaleEntry> ParseLocaleFile(std::string_view xml, std::vector<std::string>* idOrder = nullptr);

}  // namespace corvane::i18n
