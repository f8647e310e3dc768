// Test support: writes small 7z archives with exactly the entry names a test asks for.
#pragma once

#include <string>
#include <vector>

namespace corvane::seed::testing {

struct ArchiveEntry {
  enum class Kind { kFile, kFolder, kSymlink };
  std::string name;     // stored as given, backslashes and ".." included
  std::string content;  // file bytes, or the link's target
  Kind kind = Kind::kFile;
};

// Writes a 7z archive at `path`; returns libarchive's message on failure, "" on success.
std::string WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries);

}  // namespace corvane::seed::testing
