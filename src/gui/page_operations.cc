// The operations bound into the page: the bridge's script API, plus test operations under automation.
#include "gui/page_operations.h"

#include "app/script_api.h"
#include "base/log.h"
#include "gui/automation_operations.h"

namespace corvane::gui {

std::vector<app::BoundOperation> PageOperations(app::WindowHost& window,
                                                std::shared_ptr<app::Bridge> bridge) {
  std::vector<app::BoundOperation> operations;
  for (auto& operation : app::BoundOperations(*bridge, &window)) {
    const bool appReady = operation.name == "app_ready";
    operations.push_back(
        {operation.name, [bridge, appReady, handler = std::move(operation.handler)](std::string_view args) {
           if (appReady) LogStartup("AppReady");
           return handler(args);
         }});
  }
  if (AutomationAllowed()) {
    for (auto& operation : AutomationOperations()) operations.push_back(std::move(operation));
  }
  return operations;
}

}  // namespace corvane::gui
