// Lookup in a bundle of built-in files.
#include "embed/embed.h"

#include <algorithm>

namespace corvane::embed {

std::optional<std::string_view> Bundle::Find(std::string_view path) const {
  auto it = std::lower_bound(files_.begin(), files_.end(), path,
                             [](const File& f, std::string_view p) { return f.path < p; });
  if (it == files_.end() || it->path != path) return std::nullopt;
  return it->data;
}

}  // namespace corvane::embed
