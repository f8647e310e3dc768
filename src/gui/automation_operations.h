// Operations that exist only for end-to-end tests, bound when automation is allowed.
#pragma once

#include <vector>

#include "app/binding.h"

namespace corvane::gui {

// True when the environment variable CORVANE_AUTOMATION is "1".
bool AutomationAllowed();

// test_echo(text) answers its text; test_fail() rejects; test_delayed(ms) answers {"slept": ms}
// after sleeping on its own thread. Arguments are checked like every bound call: the count must
// match ("function arguments mismatch") and each value must have its parameter's kind.
std::vector<app::BoundOperation> AutomationOperations();

}  // namespace corvane::gui
