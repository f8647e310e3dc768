// Preparing the data folder before anything reads or writes in it.
#pragma once

#include <string>

#include "base/error.h"

namespace corvane::apppaths {

// Creates the data folder, seeds it from the template archives, migrates an older layout and
// creates Foods and Menus. Answers the data folder. Idempotent; serialised by one process-wide lock.
Result<std::string> PrepareDataDirectories();

}  // namespace corvane::apppaths
