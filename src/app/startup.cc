// Program entry: the run in its logged steps, the command tree and the crash catch.
#include "app/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "app/crash.h"
#include "app/import_command.h"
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

// True when the command line holds a word (a command's name, or any other): the run is a command's,
// started from a terminal or a script that reads standard error. Without one (options at most) it is
// the window's own start, from a launcher that shows no terminal.
bool namesCommand(const std::vector<std::string>& args) {
  return std::ranges::any_of(args.begin() + (args.empty() ? 0 : 1), args.end(),
                             [](const std::string& a) { return !a.starts_with('-') || a == "--"; });
}

// False when standard error is closed, so a report written there would reach nobody.
bool standardErrorOpen() { return ::fcntl(STDERR_FILENO, F_GETFD) != -1; }

// The fatal report. The dialog is for the window's own start, or when standard error is closed; a
// command reports on standard error and never waits for a click on a dialog nobody may see (a
// script's prepare-data would hang until killed). `onStandardError` says the command line already
// wrote the message there ("Error: ..."): a command's error is then said once, not again.
void reportFatal(const Hooks& hooks, const std::string& message, bool command, bool onStandardError) {
  if (hooks.reportFatal && (!command || !standardErrorOpen())) {
    hooks.reportFatal(message);
  } else if (!onStandardError) {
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
  AddImportCommand(*root, lockDataFolder);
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
    // Every error of the command line was written as "Error: ..." by the command that failed.
    reportFatal(hooks, result.error().message, namesCommand(args), true);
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
    reportFatal(hooks, text, namesCommand(args), false);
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
