// Moving data and settings that an older version left next to the program into the installed data folder.
#pragma once

#include "base/error.h"

namespace corvane::apppaths {

// Runs the one-time migration of the legacy layout (step 4 of preparing the data folder).
Result<void> MigrateLegacyData();

}  // namespace corvane::apppaths
