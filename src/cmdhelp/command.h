// A command of the program's command line over CLI11: boolean options, subcommands, multi-letter
// short aliases, the help screens and error texts, and the built-in help and completion commands.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace CLI {
class App;
}

namespace corvane::cmdhelp {

// One command and its subcommands. Built and run on one thread; the tree is owned by its root.
class Command {
 public:
  // What a command does when the command line chooses it.
  using RunFunc = std::function<Result<void>(Command& cmd)>;

  Command(std::string name, std::string shortDesc);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Adds a subcommand (owned by this command) and returns it.
  Command& AddCommand(std::string name, std::string shortDesc, RunFunc run = nullptr);
  void SetRun(RunFunc run) { run_ = std::move(run); }
  // A longer text for this command's help screen (the short description is used without it).
  void SetLong(std::string text) { long_ = std::move(text); }

  // Registers a boolean option --`longName`. A one-letter `shortName` becomes its short form; a
  // longer one, and `alias`, become multi-letter short aliases (AliasShort).
  void BoolVar(bool* target, std::string_view longName, std::string_view shortName, std::string_view alias,
               bool defaultValue, std::string_view usage);
  // Registers --`longName` VALUE: a single value (`target`) or, with StringsVar, one value each time
  // the option is given. `valueName` names the value in the help ("FIELD=COLUMN").
  void StringVar(std::string* target, std::string_view longName, std::string_view valueName,
                 std::string_view usage);
  void StringsVar(std::vector<std::string>* target, std::string_view longName, std::string_view valueName,
                  std::string_view usage);
  // The command takes file names as its arguments (`hint` in the usage line: " FILE"), exactly
  // `count` of them; shells complete file names there.
  void FileArgs(std::vector<std::string>* target, std::string_view hint, std::size_t count);
  bool TakesFiles() const { return files_ != nullptr; }

  // Records "-alias" as another spelling of --`longName`. Ignored when either is blank.
  void AliasShort(std::string_view alias, std::string_view longName);
  // Rewrites recorded aliases ("-ab", "-ab=v") into long options; other arguments stay.
  std::vector<std::string> NormalizeArgs(const std::vector<std::string>& args) const;

  // Parses exactly `args` (the program path not included), then runs the chosen command or prints
  // the help screen asked for. Errors are written as "Error: ..." to the error stream (the usage
  // text is never printed after an error) and returned.
  Result<void> ExecuteArgs(const std::vector<std::string>& args);

  // Where help and errors go (standard output and standard error unless set). Subcommands use
  // their root's streams.
  void SetOutput(std::ostream& out, std::ostream& err);
  std::ostream& Out() const;
  std::ostream& Err() const;

  struct Flag {
    std::string longName;   // without dashes
    std::string shortName;  // one letter or empty
    std::string usage;
    std::string valueName;  // empty for a yes/no flag
  };

  const std::string& Name() const { return name_; }
  const std::string& Short() const { return short_; }
  std::string CommandPath() const;
  // The help screen of this command.
  std::string Help() const;
  // Subcommands sorted by name, and options sorted by long name (help included).
  std::vector<const Command*> Commands() const;
  std::vector<Flag> Flags() const;
  const std::map<std::string, std::string>& MultiShort() const { return multiShort_; }

 private:
  Command(Command* parent, CLI::App* app, std::string name, std::string shortDesc);
  void init();
  Command& root();
  const Command& root() const;
  void addBuiltInCommands();
  Result<void> runHelpCommand(const std::vector<std::string>& topic);
  Result<void> fail(const Error& err, bool withUsageHint);

  Command* parent_ = nullptr;
  std::unique_ptr<CLI::App> ownedApp_;  // the root owns the CLI11 tree
  CLI::App* app_ = nullptr;
  std::string name_;
  std::string short_;
  std::string long_;
  std::string argsHint_;  // shown after the command path in the usage line
  RunFunc run_;
  std::vector<Flag> flags_;
  std::vector<std::string>* files_ = nullptr;
  std::size_t fileCount_ = 0;
  std::vector<std::unique_ptr<Command>> children_;
  std::map<std::string, std::string> multiShort_;  // "-ab" -> "long-name"
  bool help_ = false;
  bool isHelpCommand_ = false;
  bool builtInsAdded_ = false;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
};

}  // namespace corvane::cmdhelp
