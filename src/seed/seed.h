// Filling missing Foods and Menus folders from the template archives next to the program.
#pragma once

#include <string>

#include "base/error.h"

namespace corvane::seed {

// Extracts FoodTemplates.7z into <dataDir>/Foods and MenuTemplates.7z into <dataDir>/Menus for each
// target folder that does not exist yet. Preparing the data folder calls it once the data folder
// exists and before an older layout is migrated into it.
Result<void> ExtractMissing(const std::string& appDir, const std::string& dataDir);

}  // namespace corvane::seed
