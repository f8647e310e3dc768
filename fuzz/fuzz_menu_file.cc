// Fuzz target: a menu file as the store reads it (from a file, against a small catalogue), written back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "models/food.h"
#include "storage/menu_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  // The reader takes a path: one scratch file per fuzzing process.
  static const std::string path = "/tmp/corvane-fuzz-menu-" + std::to_string(::getpid()) + ".xml";
  static const models::FoodCatalog catalog = [] {
    models::FoodCatalog c;
    models::FoodItem apple;
    apple.Id = "4001";
    c.emplace(apple.Id, apple);
    return c;
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const auto& nations = nations::BuiltInCatalog();
  auto menu = storage::parseMenuFile(path, catalog, nations);
  if (menu) (void)storage::MenuFileContent(*menu, nations);
  return 0;
}
