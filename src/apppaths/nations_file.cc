// The process's nations catalogue, read from the data folder once.
#include "apppaths/nations_file.h"

#include <optional>
#include <string>

#include "apppaths/paths.h"
#include "base/fileio.h"
#include "base/log.h"

namespace corvane::apppaths {

std::optional<std::string> ReadNationsText(const std::string& path) {
  auto data = ReadFile(path);
  if (data) return std::move(*data);
  if (!data.error().IsNotFound())
    LogStartupf("nations file skipped, using the built-in list: %s", data.error().message);
  return std::nullopt;
}

const nations::Catalog& TheCatalog() {
  // Built on first use (the static's guard makes later callers wait), then read-only for the process.
  static const nations::Catalog catalog = [] {
    std::optional<std::string> text;
    if (auto path = NationsFile()) text = ReadNationsText(*path);
    return nations::BuildCatalog(text);
  }();
  return catalog;
}

nlohmann::json LoadNations() {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& n : TheCatalog().List()) {
    out.push_back({{"code", n.Code}, {"name", n.Name}, {"alpha2", n.Alpha2}});
  }
  return out;
}

}  // namespace corvane::apppaths
