// The command tree over CLI11: parsing, error texts, help screens and the built-in commands.
#include "cmdhelp/command.h"

#include <algorithm>
#include <iostream>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "base/quote.h"
#include "base/trim.h"
#include "cmdhelp/completion.h"

namespace corvane::cmdhelp {
namespace {

// Least width of the name column on a help screen: "help" is padded from 4 to 11, and a longer
// name widens the column.
constexpr size_t kMinNamePadding = 11;

std::string_view trim(std::string_view s) { return TrimChars(s, " \t\r\n"); }

std::string_view stripDashes(std::string_view s) {
  while (s.starts_with('-')) s.remove_prefix(1);
  return s;
}

// A word of the command line as an error shows it: plain when it holds only printable ASCII, else
// quoted with escapes, so a word never sends control sequences to the terminal.
std::string shown(std::string_view word) {
  // Bytes from 0x80 up fail this test whether plain char is signed (negative) or not (above 0x7e),
  // so non-ASCII words are quoted too. An empty word passes and comes back empty.
  if (std::ranges::all_of(word, [](char c) { return c >= 0x20 && c < 0x7f; })) return std::string(word);
  std::string out;
  AppendQuoted(out, word, QuoteStyle::kLog);
  return out;
}

// A word between double quotes, escaped as a log line escapes it.
std::string quotedWord(std::string_view word) {
  std::string out;
  AppendQuoted(out, word, QuoteStyle::kLog);
  return out;
}

// The parser's text for an argument that looks like an option nobody registered.
std::string unknownFlag(const std::string& arg) {
  // Cut at '=' so the value stays out of the message: "--colour=red" is reported as "--colour".
  if (arg.starts_with("--")) return fmt::format("unknown flag: {}", shown(arg.substr(0, arg.find('='))));
  return fmt::format("unknown shorthand flag: '{}' in {}", shown(arg.size() > 1 ? arg.substr(1, 1) : arg),
                     shown(arg));
}

std::string unknownCommand(std::string_view word, const std::string& path) {
  return fmt::format("unknown command {} for \"{}\"", quotedWord(word), path);
}

// `how` is a format text in which {0} stands for the program's name; addBuiltInCommands fills it
// in.
struct ShellEntry {
  const char* shell;
  const char* how;
};
constexpr ShellEntry kShells[] = {
    {"bash",
     "\tsource <({0} completion bash)\n\nTo load them for every new session, write the script to\n"
     "~/.local/share/bash-completion/completions/{0}."},
    {"fish",
     "\t{0} completion fish | source\n\nTo load them for every new session, write the script to\n"
     "~/.config/fish/completions/{0}.fish."},
    {"zsh",
     "\tsource <({0} completion zsh)\n\nTo load them for every new session, write the script as\n"
     "_{0} into a folder on your $fpath."},
};

}  // namespace

// Members are initialised in the order they are declared, so ownedApp_ must come before app_,
// which points to the same object, and before name_ and short_, which move from the strings it is
// built from.
Command::Command(std::string name, std::string shortDesc)
    : ownedApp_(std::make_unique<CLI::App>(shortDesc, name)),
      app_(ownedApp_.get()),
      name_(std::move(name)),
      short_(std::move(shortDesc)) {
  init();
}

// A subcommand only borrows its parser node: CLI11 keeps it inside the parent's App.
Command::Command(Command* parent, CLI::App* app, std::string name, std::string shortDesc)
    : parent_(parent), app_(app), name_(std::move(name)), short_(std::move(shortDesc)) {
  init();
}

Command::~Command() = default;

void Command::init() {
  // Help, unknown arguments and their error texts are handled here, not by CLI11.
  app_->set_help_flag("");
  // Words nobody claims stay in remaining(), from which ExecuteArgs makes its own error texts.
  app_->allow_extras();
  // Choosing no subcommand is allowed, so a bare command can run or show its help; choosing two at
  // one level is not.
  app_->require_subcommand(0, 1);
  // flags_ is a second list, read by the help screen; each option is entered here and in the
  // parser, and both entries must agree.
  flags_.push_back({"help", "h", "help for " + name_, ""});
  app_->add_flag("-h,--help", help_);
}

Command& Command::root() { return parent_ ? parent_->root() : *this; }
const Command& Command::root() const { return parent_ ? parent_->root() : *this; }

Command& Command::AddCommand(std::string name, std::string shortDesc, RunFunc run) {
  CLI::App* sub = app_->add_subcommand(name, shortDesc);
  children_.push_back(
      std::unique_ptr<Command>(new Command(this, sub, std::move(name), std::move(shortDesc))));
  children_.back()->run_ = std::move(run);
  // children_ holds pointers, so this reference stays good when later commands make the vector
  // grow.
  return *children_.back();
}

void Command::BoolVar(bool* target, std::string_view longName, std::string_view shortName,
                      std::string_view alias, bool defaultValue, std::string_view usage) {
  std::string name(stripDashes(longName));
  *target = defaultValue;
  std::string optionNames = "--" + name;
  std::string oneLetter;
  // CLI11 takes short names of one character only. A longer one, say "np", becomes an alias that
  // NormalizeArgs rewrites to the long name before parsing, and it is not listed on the help
  // screen.
  if (shortName.size() == 1) {
    oneLetter = std::string(shortName);
    optionNames = "-" + oneLetter + "," + optionNames;
  } else if (!shortName.empty()) {
    AliasShort(shortName, name);
  }
  if (!alias.empty()) AliasShort(alias, name);
  // The parser keeps a reference to the target and writes to it during ExecuteArgs, so the
  // variable must outlive the parse.
  app_->add_flag(optionNames, *target, std::string(usage));
  flags_.push_back({name, oneLetter, std::string(usage), ""});
}

void Command::StringVar(std::string* target, std::string_view longName, std::string_view valueName,
                        std::string_view usage) {
  std::string name(stripDashes(longName));
  app_->add_option("--" + name, *target, std::string(usage));
  flags_.push_back({name, "", std::string(usage), std::string(valueName)});
}

void Command::StringsVar(std::vector<std::string>* target, std::string_view longName,
                         std::string_view valueName, std::string_view usage) {
  std::string name(stripDashes(longName));
  // Each use takes one value, so in "--name a b" the b is left over as a word; repeated uses are
  // gathered in order.
  app_->add_option("--" + name, *target, std::string(usage))
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  flags_.push_back({name, "", std::string(usage), std::string(valueName)});
}

void Command::FileArgs(std::vector<std::string>* target, std::string_view hint, std::size_t count) {
  // A non-null files_ marks a command that takes files; ExecuteArgs then demands exactly `count`
  // words. The hint follows the command path directly in the usage line, so it needs its own
  // leading blank.
  files_ = target;
  fileCount_ = count;
  argsHint_ = std::string(hint);
}

void Command::AliasShort(std::string_view alias, std::string_view longName) {
  std::string a(trim(alias));
  std::string l(stripDashes(trim(longName)));
  if (a.empty() || l.empty()) return;
  if (!a.starts_with('-')) a = "-" + a;
  multiShort_[a] = l;
}

std::vector<std::string> Command::NormalizeArgs(const std::vector<std::string>& args) const {
  if (multiShort_.empty()) return args;
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const std::string& arg : args) {
    if (auto it = multiShort_.find(arg); it != multiShort_.end()) {
      out.push_back("--" + it->second);
      continue;
    }
    size_t eq = arg.find('=');
    // An alias may carry a value: with "-np" standing for "no-page", "-np=false" becomes
    // "--no-page=false". `eq > 2` asks for at least two letters, so "-x=1" goes to the parser
    // untouched.
    if (arg.starts_with('-') && !arg.starts_with("--") && eq != std::string::npos && eq > 2) {
      if (auto it = multiShort_.find(arg.substr(0, eq)); it != multiShort_.end()) {
        out.push_back("--" + it->second + arg.substr(eq));
        continue;
      }
    }
    out.push_back(arg);
  }
  return out;
}

void Command::SetOutput(std::ostream& out, std::ostream& err) {
  // Only the addresses are kept, so both streams must outlive their use here. Out and Err read
  // them from the root, so the whole tree writes to one pair.
  out_ = &out;
  err_ = &err;
}

std::ostream& Command::Out() const {
  const Command& r = root();
  return r.out_ ? *r.out_ : std::cout;
}

std::ostream& Command::Err() const {
  const Command& r = root();
  return r.err_ ? *r.err_ : std::cerr;
}

std::string Command::CommandPath() const { return parent_ ? parent_->CommandPath() + " " + name_ : name_; }

std::vector<const Command*> Command::Commands() const {
  std::vector<const Command*> out;
  for (const auto& c : children_) out.push_back(c.get());
  std::ranges::sort(out, {}, [](const Command* c) { return c->name_; });
  return out;
}

std::vector<Command::Flag> Command::Flags() const {
  std::vector<Flag> out = flags_;
  std::ranges::sort(out, {}, &Flag::longName);
  return out;
}

std::string Command::Help() const {
  std::string out(trim(long_.empty() ? short_ : long_));
  if (!out.empty()) out += "\n\n";
  const std::string path = CommandPath();
  const auto commands = Commands();
  out += "Usage:";
  // The help command has no run_ yet takes arguments, hence the extra test. A command with neither
  // shows only the subcommand form.
  if (run_ || isHelpCommand_) out += "\n  " + path + argsHint_ + " [flags]";
  if (!commands.empty()) out += "\n  " + path + " [command]";
  if (!commands.empty()) {
    size_t pad = kMinNamePadding;
    for (const Command* c : commands) pad = std::max(pad, c->name_.size());
    out += "\n\nAvailable Commands:";
    for (const Command* c : commands) out += fmt::format("\n  {:<{}} {}", c->name_, pad, c->short_);
  }
  out += "\n\nFlags:";
  std::vector<std::pair<std::string, std::string>> lines;
  size_t width = 0;
  for (const Flag& f : Flags()) {
    // Six blanks take the place of "  -h, ", so the long names line up.
    std::string names =
        f.shortName.empty() ? "      --" + f.longName : "  -" + f.shortName + ", --" + f.longName;
    if (!f.valueName.empty()) names += " " + f.valueName;
    width = std::max(width, names.size());
    lines.emplace_back(std::move(names), f.usage);
  }
  for (const auto& [names, usage] : lines) out += fmt::format("\n{:<{}}   {}", names, width, usage);
  if (!commands.empty()) {
    out += fmt::format("\n\nUse \"{} [command] --help\" for more information about a command.", path);
  }
  return out + "\n";
}

void Command::addBuiltInCommands() {
  // Repeated ExecuteArgs calls add nothing twice, and a program without subcommands gets no
  // built-ins. A "completion" or "help" command of the program's own is kept.
  if (builtInsAdded_ || children_.empty()) return;
  builtInsAdded_ = true;
  auto has = [this](std::string_view n) {
    return std::ranges::any_of(children_, [n](const auto& c) { return c->name_ == n; });
  };
  if (!has("completion")) {
    Command& completion =
        AddCommand("completion", "Generate the autocompletion script for the specified shell");
    completion.SetLong(
        fmt::format("Generate the autocompletion script for {} for the specified shell.\n"
                    "See each sub-command's help for details on how to use the generated script.",
                    name_));
    for (const ShellEntry& shell : kShells) {
      Command& sub = completion.AddCommand(
          shell.shell, fmt::format("Generate the autocompletion script for {}", shell.shell),
          [shellName = std::string(shell.shell)](Command& cmd) -> Result<void> {
            cmd.Out() << *CompletionScript(cmd.root(), shellName);
            return {};
          });
      // The inner format fills the program's name into `how`; fmt::runtime is needed since that
      // text is picked in the loop, not known at compile time.
      sub.SetLong(
          fmt::format("Generate the autocompletion script for the {} shell.\n\n"
                      "To load completions in your current shell session:\n\n{}",
                      shell.shell, fmt::format(fmt::runtime(shell.how), name_)));
    }
  }
  if (!has("help")) {
    Command& help = AddCommand("help", "Help about any command");
    help.SetLong(
        fmt::format("Help provides help for any command in the application.\n"
                    "Simply type {} help [path to command] for full details.",
                    name_));
    help.isHelpCommand_ = true;
    help.argsHint_ = " [command]";
    help.app_->prefix_command();  // everything after "help" is the topic
  }
}

// Prints the error and also returns it, so callers can write `return fail(...)`. The hint names
// the command it is called on.
Result<void> Command::fail(const Error& err, bool withUsageHint) {
  Err() << "Error: " << err.message << "\n";
  if (withUsageHint) Err() << "Run '" << CommandPath() << " --help' for usage.\n";
  return Fail(err);
}

Result<void> Command::runHelpCommand(const std::vector<std::string>& topic) {
  // Each word goes one level down from the root: "completion bash" ends at bash, and no words at
  // all show the root's help.
  const Command* target = &root();
  for (const std::string& word : topic) {
    if (word == "-h" || word == "--help") {
      Out() << Help();
      return {};
    }
    if (word.starts_with('-')) return fail(Error(unknownFlag(word)), false);
    auto next = std::ranges::find_if(target->children_, [&](const auto& c) { return c->name_ == word; });
    // Refused, with the word quoted: it is echoed to a terminal.
    if (next == target->children_.end()) return fail(Error("unknown help topic " + quotedWord(word)), false);
    target = next->get();
  }
  Out() << target->Help();
  return {};
}

Result<void> Command::ExecuteArgs(const std::vector<std::string>& args) {
  // Parsing starts at the root, whichever command was asked.
  if (parent_) return root().ExecuteArgs(args);
  addBuiltInCommands();
  std::vector<std::string> reversed = NormalizeArgs(args);
  // CLI11 takes a vector of arguments last first and pops them from the back.
  std::ranges::reverse(reversed);
  try {
    app_->parse(reversed);
  } catch (const CLI::ParseError& e) {
    return fail(Error(e.what()), false);
  }

  // The chosen command and what each command on the way left unparsed.
  std::vector<Command*> chain{this};
  for (;;) {
    auto chosen = chain.back()->app_->get_subcommands();
    if (chosen.empty()) break;
    auto next = std::ranges::find_if(chain.back()->children_,
                                     [&](const auto& c) { return c->app_ == chosen.front(); });
    if (next == chain.back()->children_.end()) break;
    chain.push_back(next->get());
  }
  Command& cmd = *chain.back();
  // Must come before the checks below, which would refuse the topic words as unknown commands.
  if (cmd.isHelpCommand_) return cmd.runHelpCommand(cmd.app_->remaining());
  // Words after "--" are arguments, never options or command names, and only a command that takes
  // files takes arguments: "-- prepare-data" is refused rather than taken for a start of the window.
  if (auto dashes = std::ranges::find(args, "--");
      cmd.files_ == nullptr && dashes != args.end() && dashes + 1 != args.end()) {
    return cmd.fail(Error(unknownCommand(*(dashes + 1), cmd.CommandPath())), !cmd.children_.empty());
  }

  // A command that takes files gets the words left over, those after "--" included.
  std::vector<std::string> fileWords;
  if (cmd.files_ != nullptr) {
    // The parser drops "--" itself; the words after it in `args` may start with a dash.
    auto dashes = std::ranges::find(args, "--");
    // The test for end comes first because stepping past it is undefined; without "--" the list is
    // empty.
    const std::vector<std::string> afterDashes(dashes == args.end() ? args.end() : dashes + 1, args.end());
    for (Command* c : chain) {
      for (const std::string& arg : c->app_->remaining()) {
        if (arg == "--") continue;
        // A lone "-" counts as a file word. A longer dashed word is accepted only if it also
        // stands after "--".
        if (arg.starts_with('-') && arg.size() > 1 &&
            std::ranges::find(afterDashes, arg) == afterDashes.end())
          return c->fail(Error(unknownFlag(arg)), false);
        fileWords.push_back(arg);
      }
    }
  }
  // Two passes, so an unknown option anywhere on the chain is reported before an unknown word:
  // "foo --bar" complains about --bar.
  for (Command* c : chain) {
    if (cmd.files_ != nullptr) break;
    for (const std::string& arg : c->app_->remaining()) {
      if (arg.starts_with('-') && arg != "--") return c->fail(Error(unknownFlag(arg)), false);
    }
  }
  for (Command* c : chain) {
    if (cmd.files_ != nullptr) break;
    for (const std::string& arg : c->app_->remaining()) {
      if (arg == "--") continue;
      return c->fail(Error(unknownCommand(arg, c->CommandPath())), !c->children_.empty());
    }
  }
  // help_ set at any level shows the help of the last command chosen. This stands after the
  // unknown-word checks and before the file count, so --help works without file names.
  if (!cmd.run_ || std::ranges::any_of(chain, [](const Command* c) { return c->help_; })) {
    Out() << cmd.Help();
    return {};
  }
  if (cmd.files_ != nullptr) {
    // With a count of 1 and two words the message ends "takes 1 file name, got 2".
    if (fileWords.size() != cmd.fileCount_) {
      return cmd.fail(Error(fmt::format("{} takes {} file name{}, got {}", cmd.CommandPath(), cmd.fileCount_,
                                        cmd.fileCount_ == 1 ? "" : "s", fileWords.size())),
                      true);
    }
    *cmd.files_ = std::move(fileWords);
  }
  if (auto result = cmd.run_(cmd); !result) return fail(result.error(), false);
  return {};
}

}  // namespace corvane::cmdhelp
