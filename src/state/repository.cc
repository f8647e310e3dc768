// The settings file: read the whole object, or merge top-level keys into it and rewrite it.
#include "state/repository.h"

#include <ctime>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "base/fileio.h"
#include "base/json_read.h"
#include "state/settings_json.h"

namespace corvane::state {
namespace {

// Serialises every read and update of settings files in this process (held for the whole
// read-modify-write). Lives for the process; taken after every other lock of the program.
std::mutex gSettingsMutex;

// What the file held: its object, and when it held something else (text that is not JSON, JSON nested
// too deep, or another top-level kind) the reason and the text, which an update keeps before it
// replaces the file.
struct ReadState {
  SettingsObject object;
  std::string invalidReason;  // empty when the file was missing, empty or an object
  std::string text;           // the file's content when it was invalid
};

bool onlyWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The parsed file; an error only when the file exists but could not be read.
Result<ReadState> readSettings(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) {
    if (text.error().IsNotFound()) return ReadState{};
    return Fail(text.error());
  }
  ReadState out;
  auto parsed = ParseJson(*text);
  if (!parsed || !parsed->is_object()) {
    if (!onlyWhiteSpace(*text)) {
      out.invalidReason = parsed ? fmt::format("the top level is {}, not an object", parsed->type_name())
                                 : parsed.error().message;
      out.text = std::move(*text);
    }
    return out;
  }
  for (auto& [key, value] : parsed->items()) {
    nlohmann::json v = std::move(value);
    NumbersToDoubles(v);
    out.object.emplace(key, std::move(v));
  }
  return out;
}

// Writes the content of an invalid settings file beside it under a dated name no other file has
// ("<file>.invalid-20261216-010203", then "-2", "-3", ...); returns that name.
Result<std::string> keepInvalid(const std::string& path, std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".invalid-" + stamp;
  for (int n = 1; n <= 100; ++n) {
    const std::string name = n == 1 ? base : fmt::format("{}-{}", base, n);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) continue;
    if (auto written = WriteFileAtomic(name, text, 0644); !written) return Fail(written.error());
    return name;
  }
  return Fail(Error("too many kept settings files named " + base));
}

}  // namespace

SettingsObject Repository::LoadState() const {
  std::lock_guard lock(gSettingsMutex);
  auto state = readSettings(path_);
  return state ? std::move(state->object) : SettingsObject{};
}

Result<void> Repository::UpdateState(const SettingsObject& changes) {
  std::lock_guard lock(gSettingsMutex);
  auto state = readSettings(path_);
  if (!state) {
    // Overwriting a file we could not read would throw away the user's settings.
    return Fail(Wrap("settings file exists but cannot be read, not overwriting it", state.error()));
  }
  if (!state->invalidReason.empty()) {
    // The file is replaced by one holding only this update: keep what it held, so the user's
    // settings can still be recovered by hand.
    auto kept = keepInvalid(path_, state->text);
    if (!kept) {
      return Fail(
          Wrap("settings file is not valid and could not be kept aside, not overwriting it", kept.error()));
    }
    if (log_)
      log_(fmt::format("settings file {} is not valid ({}); kept as {}", path_, state->invalidReason, *kept));
  }
  for (const auto& [key, value] : changes) state->object[key] = value;

  std::filesystem::path parent = std::filesystem::path(path_).parent_path();
  std::string dir = parent.empty() ? std::filesystem::path(".").string() : parent.string();
  if (auto made = MakeDirs(dir); !made) return Fail(Wrap("create settings folder", made.error()));

  nlohmann::json object(nlohmann::json::value_t::object);
  for (auto& [key, value] : state->object) object[key] = std::move(value);
  auto text = EncodeSettingsJson(object);
  if (!text) return Fail(Wrap("encode settings", text.error()));
  // A settings file the user made a link keeps being a link: its target is written.
  if (auto written = WriteFileThroughLink(path_, *text, 0644); !written) {
    if (log_) log_(fmt::format("settings file {} left as it is: {}", path_, written.error().message));
    return Fail(Wrap("write settings", written.error()));
  }
  return {};
}

}  // namespace corvane::state
