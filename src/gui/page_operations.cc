// The operations bound into the page: the bridge's script API, plus test operations under automation.
#include "gui/page_operations.h"

#include <atomic>
#include <memory>

#include "app/script_api.h"
#include "base/log.h"
#include "gui/automation_operations.h"

namespace corvane::gui {

std::vector<app::BoundOperation> PageOperations(app::WindowHost& window,
                                                std::shared_ptr<app::Bridge> bridge) {
  std::vector<app::BoundOperation> operations;
  // The first answer of the lists is a start-up event; later ones (after each save) are not.
  auto firstLists = std::make_shared<std::atomic<bool>>(true);
  for (auto& operation : app::BoundOperations(*bridge, &window)) {
    const bool appReady = operation.name == "app_ready";
    const bool home = operation.name == "get_home";
    const bool lists = operation.name == "get_changes";
    operations.push_back({operation.name, [bridge, appReady, home, lists, firstLists,
                                           handler = std::move(operation.handler)](std::string_view args) {
                            if (appReady) LogStartup("AppReady");
                            if (home) LogStartup("home summary");
                            if (!lists) return handler(args);
                            WaitWhileListsHeld();
                            auto answer = handler(args);
                            if (firstLists->exchange(false)) LogStartup("lists loaded");
                            return answer;
                          }});
  }
  if (AutomationAllowed()) {
    for (auto& operation : AutomationOperations()) operations.push_back(std::move(operation));
  }
  return operations;
}

}  // namespace corvane::gui
