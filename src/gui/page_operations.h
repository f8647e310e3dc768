// The operations bound into the page until the full script API is wired in.
#pragma once

#include <vector>

#include "app/binding.h"

namespace corvane::gui {

// `app_ready` (logs "AppReady", starts the reveal, answers {"ok": true}); with automation allowed
// (CORVANE_AUTOMATION=1) also the test operations of automation_operations.h.
std::vector<app::BoundOperation> PageOperations(app::WindowHost& window);

}  // namespace corvane::gui
