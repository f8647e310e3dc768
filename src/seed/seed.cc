// Filling missing Foods and Menus folders from the template archives next to the program.
#include "seed/seed.h"

#include <filesystem>
#include <string_view>

#include "base/fileio.h"
#include "base/trim.h"
#include "seed/archive.h"

namespace corvane::seed {
namespace {

namespace fs = std::filesystem;

struct SeedPair {
  const char* archive;  // in the application folder
  const char* folder;   // in the data folder
};

// Handled in this order.
constexpr SeedPair kSeedPairs[] = {
    {"FoodTemplates.7z", "Foods"},
    {"MenuTemplates.7z", "Menus"},
};

std::string_view trimSpace(std::string_view s) { return TrimChars(s, kAsciiSpace); }

// "a//b/./c/" -> "a/b/c"; ".." parts resolved lexically.
fs::path cleanPath(std::string_view p) {
  fs::path clean = fs::path(p).lexically_normal();
  if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
  return clean.empty() ? fs::path(".") : clean;
}

}  // namespace

Result<void> ExtractMissing(const std::string& appDir, const std::string& dataDir) {
  std::string_view app = trimSpace(appDir);
  std::string_view data = trimSpace(dataDir);
  if (app.empty() || data.empty()) return Fail("seed: appDir and dataDir required");
  fs::path appPath = cleanPath(app);
  fs::path dataPath = cleanPath(data);
  if (auto made = MakeDirs(dataPath.string()); !made) return made;

  for (const auto& pair : kSeedPairs) {
    std::error_code ec;
    fs::path target = dataPath / pair.folder;
    if (fs::is_directory(target, ec)) continue;  // seeded before, or the user's own folder
    fs::path archivePath = appPath / pair.archive;
    auto st = fs::status(archivePath, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) continue;  // nothing to seed from
    auto extracted = ExtractArchive(archivePath.string(), target.string());
    if (extracted) continue;
    // Something else created the target meanwhile: it is there now, which is all seeding wants.
    if (extracted.error().code == std::errc::file_exists) continue;
    return Fail(Wrap(std::string("seed extract ") + pair.archive, extracted.error()));
  }
  return {};
}

}  // namespace corvane::seed
