// The operations bound into the page: the bridge's script API, plus test operations under automation.
#pragma once

#include <memory>
#include <vector>

#include "app/binding.h"
#include "app/bridge.h"

namespace corvane::gui {

// The bridge's operations in binding order (`app_ready` also logs "AppReady"), with `window` as the
// bridge's window; with automation allowed (CORVANE_AUTOMATION=1) also the test operations of
// automation_operations.h. The handlers keep `bridge` alive while a call may still run.
std::vector<app::BoundOperation> PageOperations(app::WindowHost& window, std::shared_ptr<app::Bridge> bridge);

}  // namespace corvane::gui
