// Operations that exist only for end-to-end tests, bound when automation is allowed.
#include "gui/automation_operations.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

namespace corvane::gui {
namespace {

using nlohmann::json;

app::CallResult failure(const std::string& message) { return {-1, json(message).dump()}; }

// The hold of the lists for tests: released once by test_release_lists; lives for the process.
std::mutex listsHoldMu;
std::condition_variable listsHoldCv;
bool listsReleased = false;  // guarded by listsHoldMu

bool listsHeldForTest() {
  static const bool held = [] {
    const char* value = std::getenv("CORVANE_TEST_HOLD_LISTS");
    return AutomationAllowed() && value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return held;
}

// Decodes the argument array, checks its length, and runs `body` with it; reader errors reject.
template <class Body>
app::CallResult withArgs(std::string_view argsJson, std::size_t count, Body body) {
  try {
    const json args = json::parse(argsJson);
    if (!args.is_array()) return failure("arguments are not a JSON array");
    if (args.size() != count) return failure("function arguments mismatch");
    return body(args);
  } catch (const json::exception& e) {
    return failure(e.what());
  }
}

}  // namespace

bool AutomationAllowed() {
  const char* value = std::getenv("CORVANE_AUTOMATION");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

void WaitWhileListsHeld() {
  if (!listsHeldForTest()) return;
  std::unique_lock lock(listsHoldMu);
  listsHoldCv.wait_for(lock, std::chrono::minutes(1), [] { return listsReleased; });
}

std::vector<app::BoundOperation> AutomationOperations() {
  return {
      {"test_release_lists",
       [](std::string_view argsJson) {
         return withArgs(argsJson, 0, [](const json&) {
           {
             std::lock_guard lock(listsHoldMu);
             listsReleased = true;
           }
           listsHoldCv.notify_all();
           return app::CallResult{0, json("ok").dump()};
         });
       }},
      {"test_echo",
       [](std::string_view argsJson) {
         return withArgs(argsJson, 1, [](const json& args) {
           const std::string text = args[0].is_null() ? "" : args[0].get<std::string>();
           return app::CallResult{0, json(text).dump()};
         });
       }},
      {"test_fail",
       [](std::string_view argsJson) {
         return withArgs(argsJson, 0, [](const json&) { return failure("failure on request"); });
       }},
      {"test_delayed",
       [](std::string_view argsJson) {
         return withArgs(argsJson, 1, [](const json& args) {
           const double ms = args[0].is_null() ? 0.0 : args[0].get<double>();
           std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
           return app::CallResult{0, json{{"slept", ms}}.dump()};
         });
       }},
      // Waits until a moment of the wall clock (milliseconds since the epoch, at most a minute
      // ahead), so calls made together all wait until the same moment however late they arrive.
      {"test_wait_until",
       [](std::string_view argsJson) {
         return withArgs(argsJson, 1, [](const json& args) {
           const auto now = std::chrono::system_clock::now();
           const double epochMs = args[0].is_null() ? 0.0 : args[0].get<double>();
           const auto until = std::chrono::system_clock::time_point(
               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                   std::chrono::duration<double, std::milli>(epochMs)));
           std::this_thread::sleep_until(std::min(until, now + std::chrono::minutes(1)));
           return app::CallResult{0, json{{"waited", true}}.dump()};
         });
       }},
  };
}

}  // namespace corvane::gui
