// The script that gathers the bound functions under window.pywebview.api and fires "pywebviewready".
#pragma once

#include <string>
#include <vector>

namespace corvane::gui {

// For the bound `names`, in order. Runs in every document before the document's own scripts.
std::string InitScript(const std::vector<std::string>& names);

}  // namespace corvane::gui
