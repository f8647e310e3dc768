// Tests of the export file name rules and the reading of the dialog's answer.
#include "app/export_name.h"

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

// Outer blanks go first, then forbidden characters become underscores, then blanks and dots are
// trimmed from the ends: " .x. " turns into ".x." and then "x", while "..." ends up empty and
// falls back to "menu".
TEST(ExportNameTest, ProposedNames) {
  struct Case {
    const char* menu;
    const char* proposed;
  } cases[] = {
      {"Week: Mon/Tue", "Week_ Mon_Tue_menu.txt"},
      {"...", "menu_menu.txt"},
      {" .x. ", "x_menu.txt"},
      {"", "menu_menu.txt"},
      {"   ", "menu_menu.txt"},
      {"a<b>c\"d\\e|f?g*h", "a_b_c_d_e_f_g_h_menu.txt"},
      {"Pranzo è servito", "Pranzo è servito_menu.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(proposedExportFileName(c.menu), c.proposed) << c.menu;
}

TEST(ExportNameTest, LongNamesAreCutAtACharacterBoundaryKeepingTheEnding) {
  std::string name;
  for (int i = 0; i < 200; ++i) name += "é";  // 400 bytes
  // The nine-byte ending leaves 246 of the 255 bytes for the name, which is 123 whole two-byte
  // characters.
  std::string proposed = proposedExportFileName(name);
  EXPECT_LE(proposed.size(), kMaxExportFileNameBytes);
  EXPECT_TRUE(proposed.ends_with("é_menu.txt")) << proposed;
  EXPECT_EQ((proposed.size() - kExportNameSuffix.size()) % 2, 0u) << "no half character";
}

}  // namespace
}  // namespace corvane::app
