// Removing leftover temporary files of atomic writes.
#include "storage/temp_files.h"

#include <sys/stat.h>

#include <filesystem>

namespace corvane::storage {

bool IsAtomicWriteTempName(const std::string& name) {
  constexpr std::string_view kMark = ".tmp-";
  constexpr std::size_t kRandom = 6;  // mkstemp's XXXXXX
  // A dot, one character of the target's name, the mark and the random part make 13, so
  // ".tmp-abcdef" with its 11 is refused. The length test must come first, as it keeps the
  // subtraction below from wrapping.
  if (name.size() < 1 + 1 + kMark.size() + kRandom || name[0] != '.') return false;
  return std::string_view(name).substr(name.size() - kRandom - kMark.size(), kMark.size()) == kMark;
}

int RemoveStaleTempFiles(const std::string& dir, std::chrono::seconds minAge) {
  namespace fs = std::filesystem;
  const auto now = fs::file_time_type::clock::now();
  int removed = 0;
  std::error_code ec;
  // A folder that cannot be opened sets ec, so the body never runs and the answer is 0.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsAtomicWriteTempName(name)) continue;
    std::error_code statEc;
    // is_regular_file follows links, so a link to a regular file is skipped only by the second
    // test.
    if (!it->is_regular_file(statEc) || it->is_symlink(statEc)) continue;
    const auto written = it->last_write_time(statEc);
    if (statEc || now - written < minAge) continue;
    std::error_code removeEc;
    if (fs::remove(it->path(), removeEc)) ++removed;
  }
  return removed;
}

}  // namespace corvane::storage
