// Files that must never hang or flood a reader, made in place of a real file for tests of every
// file the program reads: a FIFO with no writer, a link to an endless device, a folder, a file over
// the reader's limit (sparse, so it costs no disk), and a link to a good file (which must work).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane {

enum class Hostile { kFifo, kDevZero, kFolder, kOversize, kLinkToGood };

struct HostileCase {
  Hostile kind;
  const char* name;
};

inline constexpr HostileCase kHostileCases[] = {
    {Hostile::kFifo, "FIFO"},
    {Hostile::kDevZero, "link to /dev/zero"},
    {Hostile::kFolder, "folder"},
    {Hostile::kOversize, "oversize file"},
    {Hostile::kLinkToGood, "link to a good file"},
};

// Puts `kind` at `path` (anything there is removed first). For kLinkToGood the link's target is
// `path` + ".target" holding `good`; kOversize is `oversizeBytes` long. False when it failed.
inline bool MakeHostile(const std::filesystem::path& path, Hostile kind, std::string_view good = "",
                        std::uintmax_t oversizeBytes = (64u << 20) + 1) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::remove_all(path, ec);
  switch (kind) {
    case Hostile::kFifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case Hostile::kDevZero:
      fs::create_symlink("/dev/zero", path, ec);
      return !ec;
    case Hostile::kFolder:
      return fs::create_directories(path, ec);
    case Hostile::kOversize: {
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f) return false;
      const bool ok = ::ftruncate(::fileno(f), static_cast<off_t>(oversizeBytes)) == 0;
      std::fclose(f);
      return ok;
    }
    case Hostile::kLinkToGood: {
      fs::path target = path.string() + ".target";
      FILE* f = std::fopen(target.c_str(), "wb");
      if (!f) return false;
      std::fwrite(good.data(), 1, good.size(), f);
      std::fclose(f);
      fs::create_symlink(target, path, ec);
      return !ec;
    }
  }
  return false;
}

}  // namespace corvane
