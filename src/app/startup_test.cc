// Runs copies of the built program (and of a stand-in with desktop hooks) in scratch folders and
// checks what a user sees: output, exit status and the start-up log.
#include "app/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "base/hostile_files_for_test.h"
#include "base/temp_dir_for_test.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
constexpr bool kDesktopBuild = CORVANE_DESKTOP_BUILD;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct RunResult {
  int status = -1;  // exit status, or -1 when a signal ended the process
  int signal = 0;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `exe` with exactly `args`; its output streams are captured through files in `scratch`.
[[maybe_unused]] RunResult RunProgram(const fs::path& scratch, const fs::path& exe,
                                      const std::vector<std::string>& args,
                                      const std::map<std::string, std::string>& env = {}) {
  fs::path outFile = scratch / "stdout.txt";
  fs::path errFile = scratch / "stderr.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // No display: the fatal report then goes to standard error instead of waiting in a dialog.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  // A run that hangs (on a FIFO, a dialog) is ended after a bound far above any real run, and
  // shows as the signal that ended it.
  int wstatus = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  RunResult r;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  r.out = Slurp(outFile);
  r.err = Slurp(errFile);
  return r;
}

// The messages of the log's entries; lines that do not begin with a timestamp continue the entry before.
std::vector<std::string> LogMessages(const std::string& log) {
  static const std::regex kEntry(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)$)");
  std::vector<std::string> messages;
  std::istringstream in(log);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kEntry))
      messages.push_back(m[1]);
    else if (!messages.empty())
      messages.back() += "\n" + line;
    else
      messages.push_back("<no timestamp> " + line);
  }
  return messages;
}

const std::string kRootHelp =
    "Corvane Meal Planner\n"
    "\n"
    "Usage:\n"
    "  CorvaneMealPlanner [flags]\n"
    "  CorvaneMealPlanner [command]\n"
    "\n"
    "Available Commands:\n"
    "  completion   Generate the autocompletion script for the specified shell\n"
    "  export-foods Write all foods to a CSV file (as the foods view's Export CSV does)\n"
    "  help         Help about any command\n"
    "  import-foods Import foods from a delimited table (CSV, TSV, caret-separated ...)\n"
    "  prepare-data Create data folders and expand FoodTemplates.7z / MenuTemplates.7z into Foods/Menus if "
    "missing\n"
    "\n"
    "Flags:\n"
    "      --debug   Enable webview developer tools\n"
    "  -h, --help    help for CorvaneMealPlanner\n"
    "\n"
    "Use \"CorvaneMealPlanner [command] --help\" for more information about a command.\n";

const std::string kPrepareDataHelp =
    "Create data folders and expand FoodTemplates.7z / MenuTemplates.7z into Foods/Menus if missing\n"
    "\n"
    "Usage:\n"
    "  CorvaneMealPlanner prepare-data [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for prepare-data\n";

// A scratch folder holding a copy of the program (so its log and data stay in the folder).
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "app");
    program_ = dir_ / "app" / "CorvaneMealPlanner";
    fs::copy_file(CORVANE_PROGRAM, program_);
    probe_ = dir_ / "app" / "startup_probe";
    fs::copy_file(CORVANE_STARTUP_PROBE, probe_);
    env_ = {{"LOCALAPPDATA", (dir_ / "local").string()}};
  }

  RunResult RunProgram(const fs::path& exe, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env = {}) const {
    return app::RunProgram(dir_, exe, args, env);
  }
  std::string Log() const { return Slurp(dir_ / "app" / "CorvaneMealPlanner.startup.log"); }
  std::vector<std::string> Messages() const { return LogMessages(Log()); }
  std::string ArgsEntry(const fs::path& exe, const std::vector<std::string>& args) const {
    std::vector<std::string> all{exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    return "building command args=" + QuoteArgs(all);
  }

  TempDir tmp_;
  fs::path dir_ = tmp_.Dir();
  fs::path program_;
  fs::path probe_;
  std::map<std::string, std::string> env_;
};

TEST_F(StartupTest, HelpPrintsTheHelpScreenAndLogsEveryStep) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"help"}, {"--debug", "--help"}}) {
    SCOPED_TRACE(args.front());
    RunResult r = RunProgram(program_, args, env_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kRootHelp);
    EXPECT_THAT(r.err, IsEmpty());
    EXPECT_THAT(Messages(), ElementsAre("=== start ===", "main enter", ArgsEntry(program_, args), "executing",
                                        "execute returned nil", "main exit"));
  }
}

TEST_F(StartupTest, SubcommandHelp) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"prepare-data", "--help"},
                                               {"prepare-data", "-h"},
                                               {"help", "prepare-data"},
                                               {"--help", "prepare-data"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    RunResult r = RunProgram(program_, args, env_);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kPrepareDataHelp);
  }
  EXPECT_FALSE(fs::exists(dir_ / "app" / "Foods"));  // asking for help prepares nothing
}

TEST_F(StartupTest, PrepareDataPrintsTheDataFolderAndCreatesIt) {
  RunResult portable = RunProgram(program_, {"prepare-data"}, env_);
  EXPECT_EQ(portable.status, 0) << portable.err;
  EXPECT_EQ(portable.out, (dir_ / "app").string() + "\n");
  EXPECT_TRUE(fs::is_directory(dir_ / "app" / "Foods"));
  EXPECT_TRUE(fs::is_directory(dir_ / "app" / "Menus"));
  EXPECT_THAT(Messages(), ElementsAre("=== start ===", "main enter", ArgsEntry(program_, {"prepare-data"}),
                                      "executing", "execute returned nil", "main exit"));

  std::ofstream(dir_ / "app" / "CorvaneMealPlanner.deploy.json") << R"({"deployment": "installed"})";
  RunResult installed = RunProgram(program_, {"prepare-data"}, env_);
  fs::path data = dir_ / "local" / "Corvane Connection" / "CorvaneMealPlanner";
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, data.string() + "\n");
  EXPECT_TRUE(fs::is_directory(data / "Foods"));
  EXPECT_TRUE(fs::is_directory(data / "Menus"));
}

// import-foods: the summary, the exit status, and what lands in the data folder (portable mode: the
// program's folder, without template archives, so it starts with no foods).
TEST_F(StartupTest, ImportFoodsPrintsItsSummaryAndExitsByWhatWentIn) {
  const fs::path table = dir_ / "table.csv";
  std::ofstream(table) << "Name;Energy (kJ);Sodium (mg)\nApple;218;1\nPear;x;0\nPlum;192;0\n";
  const fs::path bad = dir_ / "bad.csv";
  std::ofstream(bad) << "Name;Energy\nPear;lots\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out;  // lines the output holds
    std::string err;               // the error text ("" for none)
    std::size_t foods;             // food files afterwards
  };
  const Case cases[] = {
      {{"import-foods", table.string(), "--dry-run"},
       0,
       {"  name_en          column 1 \"Name\"", "  kcal             column 2 \"Energy (kJ)\" in kJ",
        "  salt             column 3 \"Sodium (mg)\" in sodium-mg",
        "Dry run, nothing written. Added: 2, updated: 0, unchanged: 0, skipped: 1",
        "  line 3: kcal: \"x\" is not a number"},
       "",
       0},
      {{"import-foods", "--nation", "IT", "--map", "name_en=1", "--map", "kcal=Energy (kJ):kJ",
        table.string()},
       0,
       {"Mapping:", "Added: 2, updated: 0, unchanged: 0, skipped: 1"},
       "",
       2},
      // Foods of the same name are the user's own: a second import adds, it never overwrites.
      {{"import-foods", table.string(), "--delimiter", ";"},
       0,
       {"Added: 2, updated: 0, unchanged: 0, skipped: 1"},
       "",
       4},
      {{"import-foods", bad.string()},
       1,
       {"Added: 0, updated: 0, unchanged: 0, skipped: 1"},
       "Error: no row was imported",
       4},
      {{"import-foods", table.string(), "--map", "colour=1"},
       1,
       {},
       "Error: --map colour=1: unknown field",
       4},
      {{"import-foods", table.string(), "--delimiter", "x"},
       1,
       {},
       "Error: --delimiter \"x\": a letter, a digit, a space or a line break cannot separate fields",
       4},
      {{"import-foods", table.string(), "--quote", ";", "--delimiter", ";"},
       1,
       {},
       "Error: --delimiter and --quote: the delimiter and the quote are both \";\"",
       4},
      {{"import-foods", (dir_ / "missing.csv").string()}, 1, {}, "Error: ", 4},
      {{"import-foods"}, 1, {}, "Error: CorvaneMealPlanner import-foods takes 1 file name, got 0", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult r = RunProgram(program_, c.args, env_);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const auto& line : c.out) EXPECT_THAT(r.out, HasSubstr(line + "\n"));
    if (c.err.empty()) {
      EXPECT_THAT(r.err, IsEmpty());
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.err));
    }
    std::size_t files = 0;
    if (fs::is_directory(dir_ / "app" / "Foods")) {
      for (const auto& e : fs::directory_iterator(dir_ / "app" / "Foods"))
        files += e.path().extension() == ".xml";
    }
    EXPECT_EQ(files, c.foods);
  }
  // Two apples now (the second import added its own): the one of the first import carries its nation.
  std::vector<std::string> apples;
  for (const auto& e : fs::directory_iterator(dir_ / "app" / "Foods")) {
    if (e.path().filename().string().starts_with("Apple")) apples.push_back(Slurp(e.path()));
  }
  ASSERT_EQ(apples.size(), 2u);
  EXPECT_EQ(std::ranges::count_if(apples, [](const std::string& f) {
              return f.find("<NationCode>380</NationCode>") != std::string::npos;
            }),
            1);
  EXPECT_TRUE(fs::exists(dir_ / "app" / "CorvaneMealPlanner.import.journal"));
}

// A table as national tables are published (caret-separated, text in ~, no header, CRLF; a few rows
// in the shape of the USDA SR abbreviated file): read by flags and by preset, and read again without
// duplicates; export-foods writes what import-foods reads back as the same foods.
TEST_F(StartupTest, ImportFoodsReadsACaretTableByFlagsAndByPresetAndAgainWithoutDuplicates) {
  const std::string table = std::string(CORVANE_SOURCE_DIR) + "/tests/data/import/usda_sr_abbrev_sample.txt";
  const std::vector<std::string> flags{
      "--delimiter",         "^",       "--quote", "~",          "--no-header",    "--source",
      "USDA SR",             "--map",   "source_code=1",         "--map",          "name_en=2",
      "--map",               "kcal=4",  "--map",   "total_fat=6", "--map",         "salt=16:sodium-mg",
      "--map",               "refuse_pct=53"};
  auto foodFiles = [&] {
    std::vector<std::string> out;
    if (fs::is_directory(dir_ / "app" / "Foods")) {
      for (const auto& e : fs::directory_iterator(dir_ / "app" / "Foods")) out.push_back(Slurp(e.path()));
    }
    return out;
  };
  for (const auto& how : {flags, std::vector<std::string>{"--preset", "usda-sr-abbrev"}}) {
    SCOPED_TRACE(how.front());
    fs::remove_all(dir_ / "app" / "Foods");
    std::vector<std::string> args{"import-foods", table};
    args.insert(args.end(), how.begin(), how.end());
    RunResult first = RunProgram(program_, args, env_);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_THAT(first.out, HasSubstr("Added: 6, updated: 0, unchanged: 0, skipped: 1\n"));
    EXPECT_THAT(first.out, HasSubstr("line 7: no energy value"));
    EXPECT_THAT(first.out, HasSubstr("Without energy: 1 (MYSTERY ITEM,NO VALUES)"));
    const auto files = foodFiles();
    ASSERT_EQ(files.size(), 6u);
    const std::string all = std::accumulate(files.begin(), files.end(), std::string());
    EXPECT_THAT(all, HasSubstr("<SourceCode>01009</SourceCode>"));  // the code stays text
    EXPECT_THAT(all, HasSubstr("<Kcal>902</Kcal>"));                // pure fat is within the limit
    EXPECT_THAT(all, HasSubstr("<RefusePct>28</RefusePct>"));
    RunResult second = RunProgram(program_, args, env_);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.out, HasSubstr("Added: 0, updated: 0, unchanged: 6, skipped: 1\n"));
    EXPECT_THAT(second.out, HasSubstr("No food file was written."));
    EXPECT_EQ(foodFiles(), files);
  }
  // The export comes back as the same foods: every row matched by id, nothing written.
  const fs::path exported = dir_ / "foods.csv";
  RunResult out = RunProgram(program_, {"export-foods", exported.string()}, env_);
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_THAT(out.out, HasSubstr("Exported 6 foods"));
  RunResult back = RunProgram(program_, {"import-foods", exported.string()}, env_);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_THAT(back.out, HasSubstr("Added: 0, updated: 0, unchanged: 6, skipped: 0\n"));
}

TEST_F(StartupTest, CommandLineErrorsEndWithStatusOneAndNoUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string deployFile;  // written next to the program when not empty
    std::string message;
    bool usageHint;
  };
  const Case cases[] = {
      {{"prepare-data", "--debug"}, "", "unknown flag: --debug", false},
      {{"foo"}, "", "unknown command \"foo\" for \"CorvaneMealPlanner\"", true},
      {{"--verbose"}, "", "unknown flag: --verbose", false},
      {{"-x"}, "", "unknown shorthand flag: 'x' in -x", false},
      {{"prepare-data", "foo"}, "", "unknown command \"foo\" for \"CorvaneMealPlanner prepare-data\"", false},
      // Words after "--" are no command: refused, never a start of the window.
      {{"--", "prepare-data"}, "", "unknown command \"prepare-data\" for \"CorvaneMealPlanner\"", true},
      // Words an error repeats are quoted with escapes: no control sequence reaches the terminal.
      {{"help", "\x1b]0;owned\x07\x1b[2J"}, "", "unknown help topic \"\\x1b]0;owned\\a\\x1b[2J\"", false},
      {{"\x1b[2Jx"}, "", "unknown command \"\\x1b[2Jx\" for \"CorvaneMealPlanner\"", true},
      {{"--\x1b[2J"}, "", "unknown flag: \"--\\x1b[2J\"", false},
      // The copied program has no web-view library beside it: the GUI road fails to make its window
      // (a build without the desktop parts, such as the sanitizer build, has no window at all).
      {{},
       "",
       kDesktopBuild ? "failed to create webview window: webview: failed to load native library: "
                     : "the desktop window is not available in this build",
       false},
      {{"prepare-data"}, "installed", "parse ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    fs::remove(dir_ / "app" / "CorvaneMealPlanner.deploy.json");
    if (!c.deployFile.empty()) std::ofstream(dir_ / "app" / "CorvaneMealPlanner.deploy.json") << c.deployFile;
    RunResult r = RunProgram(program_, c.args, env_);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, IsEmpty());
    std::string errorLine = "Error: " + c.message;
    EXPECT_THAT(r.err, StartsWith(errorLine));
    EXPECT_EQ(r.err.find("Run 'CorvaneMealPlanner --help' for usage.\n") != std::string::npos, c.usageHint);
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("Usage:")));
    EXPECT_THAT(r.err, ::testing::ContainsRegex("\n[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "));
    // A command's error is said once ("Error: ..."), then the dated line; never a third time. (A
    // start of the window, options at most, reports with the dialog, which here has no display and
    // writes its report with the install offer to standard error instead.)
    const bool command =
        std::ranges::any_of(c.args, [](const std::string& a) { return !a.starts_with('-') || a == "--"; });
    if (command) {
      const std::string said = r.err.substr(7, r.err.find('\n') - 7);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.usageHint ? 3 : 2) << r.err;
      EXPECT_THAT(r.err, ::testing::EndsWith(" " + said + "\n")) << "the dated line";
    }
    auto messages = Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_THAT(messages[messages.size() - 2], StartsWith("execute error: " + c.message));
    EXPECT_EQ(messages.back(), "main exit");
  }
}

TEST_F(StartupTest, LogStartsAfreshAndKeepsArgumentsReadable) {
  RunProgram(program_, {"--help"}, env_);
  std::vector<std::string> args{"a\"b\\c", "tab\there", "caf\u00e9", std::string("bad\xff")};
  RunProgram(program_, args, env_);
  auto messages = Messages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages[0], "=== start ===");
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "=== start ==="), 1);
  EXPECT_EQ(messages[2], "building command args=[\"" + program_.string() +
                             "\" \"a\\\"b\\\\c\" \"tab\\there\" \"caf\u00e9\" \"bad\\xff\"]");
}

TEST_F(StartupTest, UnwritableLogChangesNothingElse) {
  // A log that cannot be written is skipped: the command neither waits on it (a FIFO) nor writes
  // through a link into the link's target.
  const fs::path log = dir_ / "app" / "CorvaneMealPlanner.startup.log";
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeHostile(log, c.kind, "someone else's file\n", 1 << 20));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"completion", "bash"}}) {
      RunResult r = RunProgram(program_, args, env_);
      EXPECT_EQ(r.status, 0) << args.front() << " signal " << r.signal;
      EXPECT_THAT(r.out, HasSubstr(args.front() == "--help" ? kRootHelp : "complete -F "));
      EXPECT_THAT(r.err, IsEmpty());
    }
    if (c.kind == Hostile::kLinkToGood) {
      EXPECT_EQ(Slurp(log.string() + ".target"), "someone else's file\n");
    }
    if (c.kind == Hostile::kOversize) {
      EXPECT_THAT(Messages(), ::testing::Contains("execute returned nil"));
    }
  }
}

TEST_F(StartupTest, CompletionScripts) {
  RunResult bash = RunProgram(program_, {"completion", "bash"}, env_);
  ASSERT_EQ(bash.status, 0);
  std::ofstream(dir_ / "complete.bash") << bash.out;
  // Completes like a user pressing Tab after the words typed so far.
  auto complete = [&](const std::string& words) {
    std::string script = "source '" + (dir_ / "complete.bash").string() + "'; COMP_WORDS=(" + words +
                         "); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); __CorvaneMealPlanner_complete; echo "
                         "\"${COMPREPLY[*]}\"";
    std::ofstream(dir_ / "run.sh") << script;
    return RunProgram("/bin/bash", {(dir_ / "run.sh").string()}).out;
  };
  EXPECT_EQ(complete("CorvaneMealPlanner prep"), "prepare-data\n");
  EXPECT_EQ(complete("CorvaneMealPlanner --"), "--debug --help\n");
  EXPECT_EQ(complete("CorvaneMealPlanner --debug completion ''"), "bash fish zsh --help -h\n");
  EXPECT_EQ(complete("CorvaneMealPlanner help p"), "prepare-data\n");
  EXPECT_EQ(complete("CorvaneMealPlanner prepare-data ''"), "--help -h\n");
  for (const std::string shell : {"zsh", "fish"}) {
    RunResult r = RunProgram(program_, {"completion", shell}, env_);
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("prepare-data"));
    EXPECT_THAT(r.out, HasSubstr("Enable webview developer tools"));
  }
  RunResult none = RunProgram(program_, {"completion"}, env_);
  EXPECT_EQ(none.status, 0);
  EXPECT_THAT(none.out, HasSubstr("Available Commands:\n  bash"));
}

TEST_F(StartupTest, CrashOnTheMainThreadIsLoggedWithItsStackAndReported) {
  RunResult r = RunProgram(probe_, {}, {{"CORVANE_PROBE", "throw"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("REPORTED: panic: probe exploded\n"));
  auto messages = Messages();
  ASSERT_GE(messages.size(), 4u);
  const std::string& panic = messages[messages.size() - 3];
  EXPECT_THAT(panic, StartsWith("panic: probe exploded\n"));
  EXPECT_THAT(panic, HasSubstr("probeExplode"));  // the thrower's frame, not the catcher's
  EXPECT_THAT(messages[messages.size() - 2], StartsWith("reported: panic: probe exploded"));
  EXPECT_EQ(messages.back(), "main exit");
}

TEST_F(StartupTest, DesktopRoadOutcomes) {
  RunResult ok = RunProgram(probe_, {"--debug"}, {{"CORVANE_PROBE", "ok"}});
  EXPECT_EQ(ok.status, 0);
  EXPECT_THAT(Messages(), ::testing::Contains("gui debug=true"));
  RunProgram(probe_, {}, {{"CORVANE_PROBE", "ok"}});
  EXPECT_THAT(Messages(), ::testing::Contains("gui debug=false"));

  RunResult failed = RunProgram(probe_, {}, {{"CORVANE_PROBE", "fail"}});
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.err, StartsWith("Error: failed to create webview window: no display\n"));
  auto messages = Messages();
  ASSERT_GE(messages.size(), 3u);
  EXPECT_THAT(std::vector<std::string>(messages.end() - 3, messages.end()),
              ElementsAre("execute error: failed to create webview window: no display",
                          "reported: failed to create webview window: no display", "main exit"));
}

TEST_F(StartupTest, CommandsReportOnStandardErrorAndOnlyTheWindowStartShowsTheDialog) {
  // The stand-in's report hook writes "REPORTED:"; in the real program it is a dialog that waits
  // for a click. A command that fails never shows it, whoever may be watching.
  std::ofstream(dir_ / "app" / "CorvaneMealPlanner.deploy.json") << "{broken";
  struct Case {
    std::vector<std::string> args;
    std::string probe;
    bool dialog;
  };
  const Case cases[] = {
      {{"prepare-data"}, "ok", false},    {{"--", "prepare-data"}, "ok", false},
      {{"help", "nothing"}, "ok", false}, {{}, "fail", true},
      {{"--debug"}, "fail", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(window)" : c.args.back());
    RunResult r = RunProgram(probe_, c.args, {{"CORVANE_PROBE", c.probe}});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, StartsWith("Error: "));
    EXPECT_EQ(r.err.find("REPORTED:") != std::string::npos, c.dialog) << r.err;
  }
}

// Every file under `dir` with its size and modification time, the start-up log left out.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.path().filename() == "CorvaneMealPlanner.startup.log") continue;
    std::string state = entry.is_directory() ? "dir" : std::to_string(entry.file_size());
    state += " " + std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count());
    out[fs::relative(entry.path(), dir).string()] = state;
  }
  return out;
}

TEST_F(StartupTest, ASecondInstanceOnTheSameDataFolderSaysSoAndTouchesNothing) {
  const fs::path app = dir_ / "app";
  std::ofstream(app / "CorvaneMealPlanner.settings.json") << "{\"display_language\": \"it\"}\n";
  // The first instance: the stand-in on the GUI road, holding the folder until its input ends.
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t first = ::fork();
  if (first == 0) {
    ::dup2(toChild[0], 0);
    ::dup2(fromChild[1], 1);
    ::close(toChild[1]);
    ::close(fromChild[0]);
    ::unsetenv("DISPLAY");
    ::setenv("CORVANE_PROBE", "hold", 1);
    ::execl(probe_.c_str(), probe_.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  char held[8] = "";
  ASSERT_EQ(::read(fromChild[0], held, 5), 5);
  ASSERT_EQ(std::string(held, 5), "held\n");
  EXPECT_TRUE(fs::exists(app / "CorvaneMealPlanner.lock"));
  const auto before = Snapshot(app);

  const std::string running = "Corvane Meal Planner is already running: the data folder " + app.string() +
                              " is in use by another running instance";
  RunResult prepare = RunProgram(program_, {"prepare-data"}, env_);
  EXPECT_EQ(prepare.status, 1);
  EXPECT_THAT(prepare.err, HasSubstr("Error: " + running + "\n"));
  EXPECT_THAT(prepare.out, IsEmpty());
  RunResult second = RunProgram(probe_, {}, {{"CORVANE_PROBE", "ok"}});
  EXPECT_EQ(second.status, 1);
  EXPECT_THAT(second.err, HasSubstr("REPORTED: " + running + "\n"));
  EXPECT_THAT(Messages(), ::testing::Contains("execute error: " + running));
  EXPECT_THAT(Messages(), ::testing::Not(::testing::Contains("gui debug=false")));
  EXPECT_EQ(Snapshot(app), before) << "the second instance changed the data folder";

  // Once the first instance has ended, the folder is free again.
  ::close(toChild[1]);
  ::close(fromChild[0]);
  int wstatus = 0;
  ASSERT_EQ(::waitpid(first, &wstatus, 0), first);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
  RunResult after = RunProgram(program_, {"prepare-data"}, env_);
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_TRUE(fs::is_directory(app / "Foods"));
}

TEST_F(StartupTest, FatalSignalLeavesAPanicEntry) {
  RunResult r = RunProgram(probe_, {}, {{"CORVANE_PROBE", "segv"}});
  EXPECT_EQ(r.signal, SIGSEGV);
  auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_THAT(messages.back(), StartsWith("panic: fatal signal SIGSEGV"));
}

TEST_F(StartupTest, EntriesFromManyThreadsStayWhole) {
  RunResult r = RunProgram(probe_, {}, {{"CORVANE_PROBE", "threads"}});
  ASSERT_EQ(r.status, 0);
  static const std::regex kThreadEntry(R"(thread \d entry \d+ x{100})");
  int entries = 0;
  for (const std::string& m : Messages()) {
    if (m.starts_with("thread ")) {
      ++entries;
      EXPECT_TRUE(std::regex_match(m, kThreadEntry)) << m;
    }
  }
  EXPECT_EQ(entries, 8 * 500);
}

}  // namespace
}  // namespace corvane::app
