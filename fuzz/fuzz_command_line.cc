// Fuzz target: the command line (arguments separated by NUL bytes) against the program's command tree.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cmdhelp/command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (!current.empty()) args.push_back(std::move(current));

  // The same shape as the program's tree; the commands themselves do nothing here.
  bool debug = false;
  cmdhelp::Command root("CorvaneMealPlanner", "Corvane Meal Planner");
  root.BoolVar(&debug, "debug", "", "", false, "Enable webview developer tools");
  root.SetRun([](cmdhelp::Command&) -> Result<void> { return {}; });
  root.AddCommand("prepare-data", "Create data folders",
                  [](cmdhelp::Command&) -> Result<void> { return {}; });
  std::ostringstream out;
  std::ostringstream err;
  root.SetOutput(out, err);
  (void)root.ExecuteArgs(args);
  return 0;
}
