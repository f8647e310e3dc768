// Program entry: the run in its logged steps, the command tree and the crash catch.
#include "app/startup.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "app/crash.h"
#include "apppaths/data_folder_lock.h"
#include "apppaths/paths.h"
#include "apppaths/prepare.h"
#include "base/log.h"
#include "base/quote.h"
#include "cmdhelp/command.h"

namespace corvane::app {
namespace {

// Takes this run's data folder for the rest of the process, before anything is written there. A
// folder that another instance is using is refused with a message the user understands, and nothing
// of it is touched: two instances would hand out the same ids and undo each other's settings.
Result<void> lockDataFolder() {
  auto locked = apppaths::HoldDataFolderLock();
  if (locked) return {};
  LogStartupf("data folder lock: %s", locked.error().message);
  if (apppaths::DataFolderLock::IsHeldElsewhere(locked.error())) {
    return Fail(Error(fmt::format("{} is already running: {}", CurrentMeta().Name, locked.error().message),
                      locked.error().code));
  }
  return locked;
}

void reportFatal(const Hooks& hooks, const std::string& message) {
  if (hooks.reportFatal) {
    hooks.reportFatal(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

// The command tree: the GUI road at the root, prepare-data below it. `debug` must outlive the tree.
std::unique_ptr<cmdhelp::Command> newRootCmd(const Hooks& hooks, bool& debug) {
  auto root = std::make_unique<cmdhelp::Command>("CorvaneMealPlanner", CurrentMeta().Name);
  root->BoolVar(&debug, "debug", "", "", false, "Enable webview developer tools");
  root->SetRun([&hooks, &debug](cmdhelp::Command&) -> Result<void> {
    if (!hooks.runGUI) return Fail("the desktop window is not available in this build");
    if (auto locked = lockDataFolder(); !locked) return locked;
    return hooks.runGUI(debug);
  });
  root->AddCommand(
      "prepare-data",
      "Create data folders and expand FoodTemplates.7z / MenuTemplates.7z into Foods/Menus if missing",
      [](cmdhelp::Command& cmd) -> Result<void> {
        // Preparing seeds and migrates: not while a running instance owns the folder.
        if (auto locked = lockDataFolder(); !locked) return locked;
        auto dataDir = apppaths::PrepareDataDirectories();
        if (!dataDir) return Fail(dataDir.error());
        cmd.Out() << *dataDir << "\n" << std::flush;
        return {};
      });
  return root;
}

// Steps 6 to 11 of the run; the caller catches what escapes.
Result<void> runCommandLine(const std::vector<std::string>& args, const Hooks& hooks) {
  LogStartupf("building command args=%s", QuoteArgs(args));
  bool debug = false;
  auto root = newRootCmd(hooks, debug);
  LogStartup("executing");
  std::vector<std::string> rest(args.empty() ? args.end() : args.begin() + 1, args.end());
  auto result = root->ExecuteArgs(rest);
  if (!result) {
    LogStartupf("execute error: %s", result.error().message);
    reportFatal(hooks, result.error().message);
    return result;
  }
  LogStartup("execute returned nil");
  return {};
}

}  // namespace

std::string QuoteArgs(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) out += ' ';
    AppendQuoted(out, args[i], QuoteStyle::kLog);
  }
  return out + "]";
}

Result<void> Execute(const Meta& meta, const std::vector<std::string>& args, const Hooks& hooks) {
  SetCurrentMeta(meta);
  ResetStartupLog();
  LogStartup("main enter");
  // The command-line parser used here has no start-from-file-manager refusal to switch off.
  InstallFatalSignalHandlers();
  Result<void> result;
  try {
    result = runCommandLine(args, hooks);
  } catch (...) {
    // A crash on this thread: logged with the thrower's stack, reported, and the run ends normally.
    std::string text = fmt::format("panic: {}\n{}", DescribeCurrentException(), LastThrowStackTrace());
    while (text.ends_with('\n')) text.pop_back();
    LogStartupf("%s", text);
    reportFatal(hooks, text);
    result = {};
  }
  LogStartup("main exit");
  return result;
}

int Main(int argc, char** argv, const Hooks& hooks) {
  std::vector<std::string> args(argv, argv + argc);
  auto result = Execute(ProductMeta(), args, hooks);
  if (result) return 0;
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  std::fprintf(stderr, "%s %s\n",
               fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec)
                   .c_str(),
               result.error().message.c_str());
  return 1;
}

}  // namespace corvane::app
