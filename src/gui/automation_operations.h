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
// test_release_lists() ends the hold of WaitWhileListsHeld.
std::vector<app::BoundOperation> AutomationOperations();

// With automation allowed and CORVANE_TEST_HOLD_LISTS set to "1", blocks the caller until the page
// calls test_release_lists (at most a minute), so a test sees the page before its lists arrive;
// returns at once otherwise.
void WaitWhileListsHeld();

}  // namespace corvane::gui
