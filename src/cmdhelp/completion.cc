// Completion scripts for bash, zsh and fish, generated from the command tree so they never drift.
#include "cmdhelp/completion.h"

#include <fmt/format.h>

#include "base/ascii.h"

namespace corvane::cmdhelp {
namespace {

// One place in the tree: the words typed so far (options left out) and what may follow them.
struct Candidate {
  // A subcommand name or an option with its dashes; fishScript tells the kinds apart by those
  // dashes.
  std::string word;
  std::string description;
};
struct Place {
  std::string path;  // "" for the root, "completion bash" further down
  std::vector<Candidate> candidates;
  bool files = false;  // the command takes file names: words after it are files, not commands
};

// The places that take files, as one shell pattern ('import-foods'|'other'), or "" when none.
std::string filePlaces(const std::vector<Place>& places, const std::string& separator);

// Adds the place for `cmd` and then, depth first, those of its subcommands. Paths are joined with
// single spaces, as the scripts join the typed words, so "completion" and "bash" give "completion
// bash".
void collect(const Command& cmd, const std::string& path, std::vector<Place>& places) {
  Place place{path, {}, cmd.TakesFiles()};
  for (const Command* sub : cmd.Commands()) place.candidates.push_back({sub->Name(), sub->Short()});
  for (const Command::Flag& f : cmd.Flags()) {
    place.candidates.push_back({"--" + f.longName, f.usage});
    // Only one-letter forms are offered; the multi-letter aliases sit in MultiShort(), which is
    // not read here.
    if (!f.shortName.empty()) place.candidates.push_back({"-" + f.shortName, f.usage});
  }
  places.push_back(std::move(place));
  for (const Command* sub : cmd.Commands()) {
    // A place named "help" made here would come before the one from collectHelpTopics, and a shell
    // `case` takes the first match, so the topics would never be offered. Only the root's help is
    // skipped.
    if (path.empty() && sub->Name() == "help") continue;  // completed as help topics below
    collect(*sub, path.empty() ? sub->Name() : path + " " + sub->Name(), places);
  }
}

// "help <path>" completes the subcommands of <path>.
void collectHelpTopics(const Command& cmd, const std::string& path, std::vector<Place>& places) {
  Place place{path.empty() ? "help" : "help " + path, {}};
  for (const Command* sub : cmd.Commands()) place.candidates.push_back({sub->Name(), sub->Short()});
  // A command without subcommands has no further topics, so it gets no place and the recursion
  // ends.
  if (place.candidates.empty()) return;
  places.push_back(std::move(place));
  for (const Command* sub : cmd.Commands()) {
    collectHelpTopics(*sub, path.empty() ? sub->Name() : path + " " + sub->Name(), places);
  }
}

// A text inside single quotes for bash, zsh and fish.
std::string singleQuoted(std::string_view s) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote
  // added and the text reopened: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string filePlaces(const std::vector<Place>& places, const std::string& separator) {
  std::string out;
  for (const Place& p : places) {
    // Even the root's empty path becomes '' when quoted, so an empty result means that no place
    // takes files. The callers rely on this to leave out the early loop exit.
    if (p.files) out += (out.empty() ? "" : separator) + singleQuoted(p.path);
  }
  return out;
}

// The script rebuilds the path from the words before the cursor, leaving out those that start with
// a dash, and picks the matching place. Once the path is one that takes files, the loop stops, so
// after "import a.csv" the path is still "import". Literal shell braces are doubled because the
// text passes through fmt.
std::string bashScript(const std::string& name, const std::string& fn, const std::vector<Place>& places) {
  std::string out = fmt::format(
      "# bash completion for {0}\n"
      "{1}() {{\n"
      "    local cur=\"${{COMP_WORDS[COMP_CWORD]}}\" path=\"\" word i words=\"\" files=\"\"\n"
      "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "        word=\"${{COMP_WORDS[i]}}\"\n"
      "        [[ $word == -* ]] || path=\"${{path:+$path }}$word\"\n"
      "{2}"
      "    done\n"
      "    case \"$path\" in\n",
      name, fn,
      filePlaces(places, "|").empty()
          ? std::string()
          : fmt::format("        case \"$path\" in {}) break ;; esac\n", filePlaces(places, "|")));
  for (const Place& p : places) {
    std::string words;
    for (const Candidate& c : p.candidates) words += (words.empty() ? "" : " ") + c.word;
    // In a place that takes files, a word starting with a dash still completes from the word list;
    // anything else sets `files` and completes file names.
    out += fmt::format("        {}) words={}{} ;;\n", singleQuoted(p.path), singleQuoted(words),
                       p.files ? "; [[ $cur == -* ]] || files=1" : "");
  }
  out += fmt::format(
      "    esac\n"
      "    if [[ -n $files ]]; then COMPREPLY=($(compgen -f -- \"$cur\")); return; fi\n"
      "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
      "}}\n"
      "complete -F {} {}\n",
      fn, name);
  return out;
}

// Follows the same path matching as the bash script, but shows descriptions too. The `#compdef`
// line must stay first, since zsh looks there when it loads completions from its function path;
// the `compdef` call at the end serves a script that is sourced.
std::string zshScript(const std::string& name, const std::string& fn, const std::vector<Place>& places) {
  std::string out = fmt::format(
      "#compdef {0}\n"
      "# zsh completion for {0}\n"
      "{1}() {{\n"
      "    local -a path_words candidates\n"
      "    local w\n"
      "    for w in \"${{(@)words[2,CURRENT-1]}}\"; do\n"
      "        [[ $w == -* ]] || path_words+=(\"$w\")\n"
      "{2}"
      "    done\n"
      "    case \"${{(j: :)path_words}}\" in\n",
      name, fn,
      filePlaces(places, "|").empty()
          ? std::string()
          : fmt::format("        case \"${{(j: :)path_words}}\" in {}) break ;; esac\n",
                        filePlaces(places, "|")));
  for (const Place& p : places) {
    out += fmt::format("        {}) candidates=(", singleQuoted(p.path));
    std::string sep;
    for (const Candidate& c : p.candidates) {
      std::string description;
      // `_describe` splits each entry at the first unescaped colon, so colons in the description
      // are escaped to keep them as text.
      for (char ch : c.description) description += ch == ':' ? std::string("\\:") : std::string(1, ch);
      out += sep + singleQuoted(c.word + ":" + description);
      sep = " ";
    }
    // File names are offered in addition to the candidates, since `_describe` runs after the
    // `case` in either event.
    out += p.files ? "); _files ;;\n" : ") ;;\n";
  }
  out += fmt::format(
      "    esac\n"
      "    _describe -t commands {0} candidates\n"
      "}}\n"
      "compdef {1} {0}\n",
      singleQuoted(name), fn);
  return out;
}

// Fish has no single completion function here: each candidate becomes its own `complete` line,
// guarded by a helper that compares the typed path with the place's path. File completion is
// switched off for the whole command first and switched on again per place with -F. The file
// places are separated by spaces because `contains` takes them as separate arguments.
std::string fishScript(const std::string& name, const std::string& fn, const std::vector<Place>& places) {
  std::string out = fmt::format(
      "# fish completion for {0}\n"
      "function {1}_at\n"
      "    set -l words (commandline -opc)\n"
      "    set -e words[1]\n"
      "    set -l path\n"
      "    for w in $words\n"
      "        string match -q -- '-*' $w; or set -a path $w\n"
      "{2}"
      "    end\n"
      "    test \"$path\" = \"$argv[1]\"\n"
      "end\n"
      "complete -c {0} -f\n",
      name, fn,
      filePlaces(places, " ").empty()
          ? std::string()
          : fmt::format("        contains -- \"$path\" {}; and break\n", filePlaces(places, " ")));
  for (const Place& p : places) {
    // Quoted twice: the inner quotes keep a path with spaces as one argument of the helper, the
    // outer ones make the whole condition one argument of `complete`.
    std::string when = singleQuoted(fn + "_at " + singleQuoted(p.path));
    if (p.files) out += fmt::format("complete -c {} -n {} -F\n", name, when);
    for (const Candidate& c : p.candidates) {
      std::string what;
      // The two-dash test has to come first, as long options also start with a single dash.
      // "--map" becomes "-l map", "-q" becomes "-s q", and a subcommand becomes an -a argument.
      if (c.word.starts_with("--"))
        what = "-l " + c.word.substr(2);
      else if (c.word.starts_with('-'))
        what = "-s " + c.word.substr(1);
      else
        what = "-a " + singleQuoted(c.word);
      out += fmt::format("complete -c {} -n {} {} -d {}\n", name, when, what, singleQuoted(c.description));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> CompletionScript(const Command& root, std::string_view shell) {
  std::vector<Place> places;
  collect(root, "", places);
  collectHelpTopics(root, "", places);
  const std::string name = root.Name();
  // The command name goes into a shell function name, so every character other than an ASCII
  // letter or digit becomes an underscore: "my-tool" gives "__my_tool_complete". The scripts still
  // register completion under the unchanged name.
  std::string fn = "__" + name + "_complete";
  for (char& c : fn) {
    if (!IsAsciiAlnum(c)) c = '_';
  }
  if (shell == "bash") return bashScript(name, fn, places);
  if (shell == "zsh") return zshScript(name, fn, places);
  if (shell == "fish") return fishScript(name, fn, places);
  return std::nullopt;
}

}  // namespace corvane::cmdhelp
