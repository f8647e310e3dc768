// The text results every bridge operation answers with: "OK", "OK:<detail>", "CANCELLED",
// "ERROR:<key>[:<json>]".
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/error.h"
#include "models/limits.h"

namespace corvane::app {

inline constexpr std::string_view kResultOK = "OK";
inline constexpr std::string_view kResultOKPrefix = "OK:";
inline constexpr std::string_view kResultCancelled = "CANCELLED";
inline constexpr std::string_view kResultErrorPrefix = "ERROR:";

// Error keys; the page translates "error.<key>" and fills {placeholders} from the parameters.
namespace errkey {
inline constexpr std::string_view kNameRequired = "name_required";
inline constexpr std::string_view kNameRequiredShort = "name_required_short";
inline constexpr std::string_view kMenuNameRequired = "menu_name_required";
inline constexpr std::string_view kMenuNotFound = "menu_not_found";
inline constexpr std::string_view kNoWindowAvailable = "no_window_available";
inline constexpr std::string_view kSelectAtLeastOneNation = "select_at_least_one_nation";
inline constexpr std::string_view kInvalidTheme = "invalid_theme";
inline constexpr std::string_view kNameTooLong = "name_too_long";    // {max}
inline constexpr std::string_view kNotesTooLong = "notes_too_long";  // {max}
inline constexpr std::string_view kInvalidNumber = "invalid_number";
inline constexpr std::string_view kQuantityTooLarge = "quantity_too_large";  // {max}
inline constexpr std::string_view kMenuNameTaken = "menu_name_taken";        // {name}: the menu that has it
inline constexpr std::string_view kInvalidDate = "invalid_date";
inline constexpr std::string_view kInvalidMenuLine = "invalid_menu_line";
inline constexpr std::string_view kFileTooLarge = "file_too_large";  // {max}: megabytes
inline constexpr std::string_view kGeneric = "generic";
inline constexpr std::string_view kTrashUnavailable = "trash_unavailable";
inline constexpr std::string_view kUndoUnavailable = "undo_unavailable";
inline constexpr std::string_view kUndoFailed = "undo_failed";          // {detail}
inline constexpr std::string_view kChangedOnDisk = "changed_on_disk";   // the file changed since opened
inline constexpr std::string_view kDeletedOnDisk = "deleted_on_disk";   // the file was deleted since opened
inline constexpr std::string_view kInvalidTargets = "invalid_targets";  // {field}, {problem}
}  // namespace errkey

// The error of a food or menu the limits refuse (models/limits.h); "" for Refusal::kNone.
std::string RefusalError(models::Refusal refusal);

// "ERROR:<key>" without parameters, else "ERROR:<key>:" and the parameters as compact JSON
// (members in sorted key order, text escaped as JSON requires).
std::string APIError(std::string_view key, const std::map<std::string, std::string>& params = {});

// The error of a failed write of a food or menu file: `file_too_large` when the file would be larger
// than a data file may be (so it could not be read back), changed_on_disk or deleted_on_disk when the
// store refused to overwrite a file changed since the editor opened it, else `generic` with the
// message.
std::string SaveError(const Error& error);

// The `generic` error carrying a failure's message as "detail".
std::string GenericError(std::string_view detail);

}  // namespace corvane::app
