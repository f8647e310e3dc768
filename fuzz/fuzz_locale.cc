// Fuzz target: a locale file of the interface texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/locale_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> order;
  (void)corvane::i18n::ParseLocaleFile(std::string_view(reinterpret_cast<const char*>(data), size), &order);
  return 0;
}
