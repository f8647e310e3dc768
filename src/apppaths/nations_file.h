// The nations catalogue of this data folder: its Nations.json, else the built-in copy, built once.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "nations/nations.h"

namespace corvane::apppaths {

// The text of a Nations.json, read through the guarded reader: a FIFO, a device, a folder or a file
// over the read limit gives nothing at once (and a log line), so the built-in list is used instead
// of a start that blocks or fills memory. A missing file gives nothing without a line.
std::optional<std::string> ReadNationsText(const std::string& path);

// The process's catalogue: Nations.json of the data folder, else the built-in copy. Built once on
// first use under a once-only guard (so after the data folder is prepared, which may seed the file);
// never changes afterwards. Read-only, so any thread may use it for the life of the process.
const nations::Catalog& TheCatalog();

// The catalogue as a list of {"code", "name", "alpha2"} objects, in catalogue order.
nlohmann::json LoadNations();

}  // namespace corvane::apppaths
