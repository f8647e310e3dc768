// File names of food and menu files: stems, name fingerprints and ids read back from names.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::storage {

// A file-name stem for a display name: runs of characters that can't or shouldn't be in a file name
// (controls, < > : " / \ | ? *, white space) become one "_", ends trimmed of blanks, dots and
// underscores, reserved device names prefixed with "_", cut to 80 bytes at a character boundary.
// Never empty ("item" when nothing is left).
std::string SanitizeFileStem(std::string_view text);

// The first 8 lower-case hex digits of the SHA-256 digest of the trimmed text ("abc" gives "ba7816bf").
std::string NameFingerprint(std::string_view text);

// stem "_" fingerprint ".xml": the file name of a menu.
std::string EntityFileBaseName(std::string_view name);

// stem "_" trimmed id ".xml" (stem ".xml" for an empty id): the file name of a food.
std::string FoodFileBaseName(std::string_view name, std::string_view id);

// The id at the end of a food file name ("Apple_17.xml" gives "17"), or "" when the part after the
// last underscore is not all ASCII digits.
std::string FoodIDFromFileName(std::string_view fileNameOrPath);

// Refuses a (trimmed) food id that would not stay a plain part of a file name in the foods folder:
// path separators, "..", control characters, characters invalid in file names, invalid UTF-8.
Result<void> CheckFoodID(std::string_view id);

}  // namespace corvane::storage
