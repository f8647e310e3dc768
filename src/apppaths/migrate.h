// Moving data and settings that an older version left next to the program into the installed data folder.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace corvane::apppaths {

// Runs the one-time migration of the legacy layout for the resolved deployment mode, application
// folder and data folder. Preparing the data folder calls it after seeding missing Foods and Menus
// folders from the template archives and before making sure both folders exist.
Result<void> MigrateLegacyData();

// The migration for explicit folders and mode. Only in "installed" mode, and only while the data
// folder has no ".migrated-from-app-dir" marker: copies the application folder's Foods and Menus
// trees, settings file (under its current name) and Nations.json into the data folder, never
// replacing a file there, then writes the marker. A data folder that already holds foods, menus or
// settings gets the marker without any copy. A failed tree copy writes no marker, so the next call
// tries again and fills in only what is still missing (the files the failed attempt copied are not
// taken for the user's own data).
Result<void> MigrateLegacy(const std::string& appDir, const std::string& dataDir, std::string_view mode);

}  // namespace corvane::apppaths
