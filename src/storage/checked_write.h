// Saves that never replace a data file changed on disk since the editor opened it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::storage {

// What an editor remembers of the file it opened: the hash of its content (ContentHash), kNoFile
// for an item whose file was gone when the user chose to recreate it, or "" for no check at all (a
// new item, or a caller that does not track files).
inline constexpr std::string_view kNoFile = "none";

// A short hex digest (SHA-256, first 64 bits) identifying `bytes`.
std::string ContentHash(std::string_view bytes);

// The identity of the data file at `path` as the store sees it (the hash of its content as parsed),
// or none when there is no readable file there.
using IdentifyFn = std::function<std::optional<std::string>(const std::string& path)>;

// Writes `data` to `target` atomically, but only when the item's file is still the one the editor
// opened. `opened` is the item's file as found now ("" when it has none); `expected` what the editor
// remembers. Fails with ChangedOnDiskError or GoneFromDiskError, writing nothing, when they
// disagree. When `opened` is `target` the check is made on the file the rename displaced (the
// temporary and the target are exchanged, and exchanged back when the displaced file is not the
// expected one), so a change written by another process between the check and the rename is not
// lost. Callers hold the store lock, so no write of this process comes between either.
Result<void> WriteFileChecked(const std::string& target, std::string_view data, const std::string& opened,
                              const std::string& expected, const IdentifyFn& identify);

// Why WriteFileChecked refused, as an error code of its own category ("corvane.disk").
enum class DiskConflict { kChanged = 1, kGone = 2 };
std::error_code make_error_code(DiskConflict c);
// The errors WriteFileChecked refuses with.
Error ChangedOnDiskError(const std::string& path);
Error GoneFromDiskError(const std::string& path);
// True when `error` is one of them.
inline bool IsChangedOnDisk(const Error& error) {
  return error.code == make_error_code(DiskConflict::kChanged);
}
inline bool IsGoneFromDisk(const Error& error) { return error.code == make_error_code(DiskConflict::kGone); }

}  // namespace corvane::storage
