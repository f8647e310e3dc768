// The table of the script operations the page calls, in the order they are bound.
#pragma once

#include <vector>

#include "app/binding.h"
#include "app/bridge.h"
#include "app/call_contract.h"

namespace corvane::app {

// The operations with their parameter kinds, each running on `bridge` (which must outlive them).
std::vector<ScriptOperation> ScriptAPI(Bridge& bridge);

// What the GUI road binds: each operation as a handler of the JSON argument text. `window` becomes the
// bridge's window (null: export_menu answers the error no_window_available
// until SetWindow gives one).
std::vector<BoundOperation> BoundOperations(Bridge& bridge, WindowHost* window);

}  // namespace corvane::app
