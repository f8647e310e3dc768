/*
 * Checks a command tree from the outside: tests register options and subcommands, run ExecuteArgs
 * with literal argument lists, then look at the bound variables, the returned result and the text
 * in two string streams. The alias tests need no run, since they read MultiShort and NormalizeArgs
 * directly. Options write into local variables through pointers, so these are declared before any
 * run and keep their values from one run to the next. Runs on the same root also share its
 * streams, whose text piles up until the test ends.
 */
#include "cmdhelp/command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace corvane::cmdhelp {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// Names are accepted with or without dashes and surrounding blanks: "--verbose" is stored as
// "verbose", and " -loud " as "-loud". The one-letter "q" must not show up among the multi-letter
// aliases.
TEST(CommandTest, AliasesAreRecordedOnlyWhenComplete) {
  Command cmd("tool", "A tool");
  bool verbose = true, quiet = false, color = false;
  cmd.BoolVar(&verbose, "--verbose", "vb", " -loud ", false, "talk more");  // two aliases
  cmd.BoolVar(&quiet, "quiet", "q", "", false, "talk less");                // a one-letter short form
  // An alias of blanks and a long name of nothing but dashes and blanks both count as blank, so
  // neither call leaves an entry. The third call is kept although the option "color" is registered
  // only afterwards.
  cmd.AliasShort("  ", "color");
  cmd.AliasShort("col", " -- ");
  cmd.AliasShort("nc", "--color");
  cmd.BoolVar(&color, "color", "", "", true, "use colour");
  // The variables start out opposite to their defaults, so these checks fail if BoolVar leaves the
  // target untouched until parsing.
  EXPECT_FALSE(verbose);  // the default is applied
  EXPECT_TRUE(color);
  // The map is ordered by alias, not by registration, which is why "-loud" comes first and "-vb"
  // last.
  EXPECT_THAT(cmd.MultiShort(),
              ElementsAre(Pair("-loud", "verbose"), Pair("-nc", "color"), Pair("-vb", "verbose")));
}

TEST(CommandTest, NormalizeRewritesOnlyRecordedAliases) {
  Command cmd("tool", "A tool");
  EXPECT_THAT(cmd.NormalizeArgs({"-vb", "x"}), ElementsAre("-vb", "x"));  // no aliases: unchanged
  cmd.AliasShort("vb", "verbose");
  struct Case {
    std::string in;
    std::string out;
  };
  // An alias must match the whole text before the first "=": "-vbx" and "-v=1" stay as they are,
  // and "-vb=a=b" keeps "a=b" as its value. The dash count matters too, so "--vb" and "vb" are
  // left alone.
  const Case cases[] = {
      {"-vb", "--verbose"},   {"-vb=false", "--verbose=false"},
      {"-vb=", "--verbose="}, {"-vbx", "-vbx"},
      {"-vbx=1", "-vbx=1"},   {"--vb", "--vb"},
      {"--vb=1", "--vb=1"},   {"vb", "vb"},
      {"-v=1", "-v=1"},       {"-vb=a=b", "--verbose=a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_THAT(cmd.NormalizeArgs({c.in}), ElementsAre(c.out));
  }
}

TEST(CommandTest, ExecuteParsesExactlyTheGivenArguments) {
  Command root("tool", "A tool");
  std::ostringstream out, err;
  root.SetOutput(out, err);
  bool verbose = false, quiet = false;
  int runs = 0;
  root.BoolVar(&verbose, "verbose", "vb", "", false, "talk more");
  root.BoolVar(&quiet, "quiet", "q", "", false, "talk less");
  root.SetRun([&](Command&) -> Result<void> {
    ++runs;
    return {};
  });
  struct Case {
    std::vector<std::string> args;
    bool verbose, quiet;
  };
  // All cases run on one root with the same two variables. Each case names the option that the
  // case before it switched on, so the expected values do not depend on a reset between runs.
  const Case cases[] = {
      {{}, false, false},
      {{"-vb"}, true, false},
      {{"-vb=false", "-q"}, false, true},
      {{"--verbose", "--quiet=false"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ASSERT_TRUE(root.ExecuteArgs(c.args)) << err.str();
    EXPECT_EQ(verbose, c.verbose);
    EXPECT_EQ(quiet, c.quiet);
  }
  // One run per case, the empty argument list included; a successful run prints nothing of its
  // own.
  EXPECT_EQ(runs, 4);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

TEST(CommandTest, ValueOptionsAndFileArgumentsReachTheCommand) {
  Command root("tool", "A tool");
  std::ostringstream out, err;
  root.SetOutput(out, err);
  std::vector<std::string> files, maps;
  std::string names;
  Command& imp = root.AddCommand("import", "Import", [](Command&) -> Result<void> { return {}; });
  imp.FileArgs(&files, " FILE", 1);
  imp.StringsVar(&maps, "map", "F=C", "map a field");
  imp.StringVar(&names, "names", "LANG", "names language");
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::vector<std::string> files, maps;
    std::string names;
  };
  // Options may stand before or after the file name, and "--" ends them, so "-odd.csv" is taken as
  // a file. The failing cases are no file, one file too many and an unknown option.
  const Case cases[] = {
      {{"import", "a.csv"}, true, {"a.csv"}, {}, ""},
      {{"import", "--map", "kcal=2", "a.csv", "--map", "name_en=Name x", "--names", "de"},
       true,
       {"a.csv"},
       {"kcal=2", "name_en=Name x"},
       "de"},
      {{"import", "--", "-odd.csv"}, true, {"-odd.csv"}, {}, ""},
      {{"import"}, false, {}, {}, ""},
      {{"import", "a.csv", "b.csv"}, false, {}, {}, ""},
      {{"import", "--colour", "a.csv"}, false, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The targets outlive each run, so they are emptied here to keep values of an earlier case out
    // of the comparison.
    files.clear();
    maps.clear();
    names.clear();
    auto result = root.ExecuteArgs(c.args);
    EXPECT_EQ(result.has_value(), c.ok) << err.str();
    if (!c.ok) continue;
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(maps, c.maps);
    EXPECT_EQ(names, c.names);
  }
  // An option without a one-letter form is indented by six columns, the width of "  -h, ", so that
  // long names line up.
  EXPECT_THAT(imp.Help(), ::testing::HasSubstr("      --map F=C      map a field\n"));
  EXPECT_THAT(imp.Help(), ::testing::HasSubstr("  tool import FILE [flags]\n"));
}

TEST(CommandTest, RunErrorsAreWrittenOnceAndReturned) {
  Command root("tool", "A tool");
  std::ostringstream out, err;
  root.SetOutput(out, err);
  root.AddCommand("sync", "Sync things", [](Command&) -> Result<void> { return Fail("disk full"); });
  auto result = root.ExecuteArgs({"sync"});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "disk full");
  // The prefix "Error: " belongs to the stream only; the returned message is the bare text. This
  // is checked before the next run adds its own error to the same stream.
  EXPECT_EQ(err.str(), "Error: disk full\n");
  EXPECT_EQ(out.str(), "");

  auto bad = root.ExecuteArgs({"--debug=maybe"});  // an option the root does not have
  ASSERT_FALSE(bad);
  // The message names the option without its "=maybe" part.
  EXPECT_EQ(bad.error().message, "unknown flag: --debug");
}

TEST(CommandTest, HelpListsOneLetterFormsAndSubcommandsInOrder) {
  Command root("tool", "A tool");
  std::ostringstream out, err;
  root.SetOutput(out, err);
  bool quiet = false;
  root.BoolVar(&quiet, "quiet", "q", "", false, "talk less");
  root.AddCommand("zap", "Zap it", [](Command&) -> Result<void> { return {}; });
  root.AddCommand("a-very-long-name", "Long one", [](Command&) -> Result<void> { return {}; });
  ASSERT_TRUE(root.ExecuteArgs({"-h"}));
  // The subcommands were added in reverse order and come out sorted, with the built-in completion
  // and help among them. The longest name, 16 letters, sets the column: its description follows
  // after one space, and shorter names are padded to match.
  EXPECT_EQ(out.str(),
            "A tool\n\nUsage:\n  tool [command]\n\nAvailable Commands:\n"
            "  a-very-long-name Long one\n"
            "  completion       Generate the autocompletion script for the specified shell\n"
            "  help             Help about any command\n"
            "  zap              Zap it\n\n"
            "Flags:\n  -h, --help    help for tool\n  -q, --quiet   talk less\n\n"
            "Use \"tool [command] --help\" for more information about a command.\n");
}

}  // namespace
}  // namespace corvane::cmdhelp
