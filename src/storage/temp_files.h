// Leftover temporary files of interrupted atomic writes in the data folders.
#pragma once

#include <chrono>
#include <string>

#include "base/error.h"

namespace corvane::storage {

// True for the name of a temporary file WriteFileAtomic makes beside its target
// (".<target name>.tmp-" and six characters).
bool IsAtomicWriteTempName(const std::string& name);

// Removes the temporary files of atomic writes in `dir` that were last modified more than `minAge`
// ago: a write killed before its rename leaves one behind, and nothing else ever removes it. Younger
// ones may belong to a write in progress and are kept. Only regular files are removed; a missing
// folder or a file that cannot be removed is no error. Answers how many were removed.
int RemoveStaleTempFiles(const std::string& dir, std::chrono::seconds minAge = std::chrono::seconds(60));

}  // namespace corvane::storage
