// The settings file: read the whole object, or merge top-level keys into it and rewrite it.
#include "state/repository.h"

#include <filesystem>
#include <mutex>

#include "base/fileio.h"
#include "state/settings_json.h"

namespace corvane::state {
namespace {

// Serialises every read and update of settings files in this process (held for the whole
// read-modify-write). Lives for the process; taken after every other lock of the program.
std::mutex gSettingsMutex;

// The parsed file; an error only when the file exists but could not be read.
Result<SettingsObject> readSettings(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) {
    if (text.error().IsNotFound()) return SettingsObject{};
    return Fail(text.error());
  }
  nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  SettingsObject out;
  if (!parsed.is_object()) return out;  // invalid JSON (discarded) or another top-level kind
  for (auto& [key, value] : parsed.items()) {
    nlohmann::json v = std::move(value);
    NumbersToDoubles(v);
    out.emplace(key, std::move(v));
  }
  return out;
}

}  // namespace

SettingsObject Repository::LoadState() const {
  std::lock_guard lock(gSettingsMutex);
  auto state = readSettings(path_);
  return state ? std::move(*state) : SettingsObject{};
}

Result<void> Repository::UpdateState(const SettingsObject& changes) {
  std::lock_guard lock(gSettingsMutex);
  auto state = readSettings(path_);
  if (!state) {
    // Overwriting a file we could not read would throw away the user's settings.
    return Fail(Wrap("settings file exists but cannot be read, not overwriting it", state.error()));
  }
  for (const auto& [key, value] : changes) (*state)[key] = value;

  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  std::string dir = parent.empty() ? std::filesystem::path(".").string() : parent.string();
  if (auto made = MakeDirs(dir); !made) return Fail(Wrap("create settings folder", made.error()));

  nlohmann::json object(nlohmann::json::value_t::object);
  for (auto& [key, value] : *state) object[key] = std::move(value);
  auto text = EncodeSettingsJson(object);
  if (!text) return Fail(Wrap("encode settings", text.error()));
  if (auto written = WriteFileAtomic(path_, *text, 0644); !written) {
    return Fail(Wrap("write settings", written.error()));
  }
  return {};
}

}  // namespace corvane::state
