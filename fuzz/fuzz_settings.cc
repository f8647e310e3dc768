// Fuzz target: the settings file as the program reads it, then encoded as an update would write it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/settings_values.h"
#include "state/repository.h"
#include "state/settings_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  static const std::string path = "/tmp/corvane-fuzz-settings-" + std::to_string(::getpid()) + ".json";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const state::SettingsObject settings = state::Repository(path).LoadState();
  (void)app::languagePromptDone(settings);
  nlohmann::json object(nlohmann::json::value_t::object);
  for (const auto& [key, value] : settings) object[key] = value;
  (void)state::EncodeSettingsJson(object);
  return 0;
}
