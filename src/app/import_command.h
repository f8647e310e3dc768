// The import-foods command: a food table from a CSV or TSV file into the data folder's catalogue.
#pragma once

#include <functional>

#include "base/error.h"
#include "cmdhelp/command.h"

namespace corvane::app {

// Adds import-foods under `root`; `lock` takes the data-folder lock before anything is read or written.
void AddImportCommand(cmdhelp::Command& root, std::function<Result<void>()> lock);

}  // namespace corvane::app
