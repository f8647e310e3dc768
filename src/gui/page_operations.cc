// The operations bound into the page until the full script API is wired in.
#include "gui/page_operations.h"

#include "app/log.h"
#include "gui/automation_operations.h"

namespace corvane::gui {

std::vector<app::BoundOperation> PageOperations(app::WindowHost& window) {
  std::vector<app::BoundOperation> operations;
  operations.push_back({"app_ready", [&window](std::string_view) {
                          app::LogStartup("AppReady");
                          window.StartReveal();
                          return app::CallResult{0, R"({"ok":true})"};
                        }});
  if (AutomationAllowed()) {
    for (auto& operation : AutomationOperations()) operations.push_back(std::move(operation));
  }
  return operations;
}

}  // namespace corvane::gui
