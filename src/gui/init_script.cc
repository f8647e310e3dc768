// The script that gathers the bound functions under window.pywebview.api and fires "pywebviewready".
#include "gui/init_script.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace corvane::gui {

std::string InitScript(const std::vector<std::string>& names) {
  // The api object holds the very functions the binding made (a snapshot, not lookups).
  return fmt::format(R"JS((function () {{
  if (!window.pywebview) window.pywebview = {{}};
  const api = {{}};
  for (const name of {names}) api[name] = window[name];
  window.pywebview.api = api;
  function ready() {{
    try {{
      window.dispatchEvent(new Event('pywebviewready'));
    }} catch (err) {{}}
  }}
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
  else ready();
}})();
)JS",
                     fmt::arg("names", nlohmann::json(names).dump()));
}

}  // namespace corvane::gui
