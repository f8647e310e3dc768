// The one form of a food or menu name.
#pragma once

#include <string>
#include <string_view>

namespace corvane::models {

// The one form of a food or menu name, used alike for its file name, its file content and the
// answer to the page: valid UTF-8, tabs and line breaks as spaces, other control characters and the
// non-characters U+FFFE and U+FFFF removed, trimmed.
std::string CleanName(std::string_view s);

}  // namespace corvane::models
