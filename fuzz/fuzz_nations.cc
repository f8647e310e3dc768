// Fuzz target: a Nations.json file, and nation codes normalised against the catalogue it makes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "nations/nations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const nations::Catalog catalog = nations::BuildCatalog(text);
  // The same text as a list of codes, as the settings hold them.
  if (auto codes = ParseJson(text)) (void)catalog.NormalizeNationCodes(*codes);
  return 0;
}
