// Fuzz target: a food file as the catalogue reads it (XML tree, food fields), written back and read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/food_files.h"
#include "storage/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::storage;
  auto root = parseXMLRoot(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!root) return 0;
  const auto& nations = corvane::nations::BuiltInCatalog();
  const auto food = readFoodNode(*root, nations);
  // What the program writes must read back.
  const std::string written = FoodFileContent(food, nations);
  if (!parseXMLRoot(written)) __builtin_trap();
  return 0;
}
