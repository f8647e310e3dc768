// Tests of reading, fitting and saving the main window's placement.
#include "windowgeom/placement.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "state/settings_keys.h"

namespace corvane::windowgeom {
namespace {

using nlohmann::json;

// Checks by worked numbers that saved window geometry is read, fitted to a work area and written
// back correctly. Two table-driven tests cover reading and fitting as separate steps, and a
// fixture with a settings file on disk covers saving and the full round trip. Placements are
// compared as text made from all five fields, so a failed check prints readable values, with the
// row's name in the tables.
std::string describe(const Placement& p) {
  return fmt::format("x={} y={} pos={} {}x{}", p.X, p.Y, p.HasPosition, p.Width, p.Height);
}

// Reading replaces only a missing, null or zero size and never bounds it: a width of -5 passes
// through, while "wide" counts as 0 and so becomes 1280. For the position, a non-null member of
// the wrong kind still counts as present, with value 0.
TEST(FromStateTest, ReadsGeometryByTheNumberRule) {
  struct Case {
    const char* name;
    json geometry;  // null: the key is absent
    Placement want;
  };
  // Rows fill Placement by position (x, y, has-position, width, height), so reordering its fields
  // would change the meaning of each row.
  const Placement defaults{0, 0, false, 1280, 800};
  const Case cases[] = {
      {"no geometry", nullptr, defaults},
      {"geometry is a list", json::array({1, 2, 3, 4}), defaults},
      {"geometry is text", "1280x800", defaults},
      {"all four members",
       {{"x", 10}, {"y", 20}, {"width", 1000}, {"height", 700}},
       {10, 20, true, 1000, 700}},
      {"fraction cut towards zero",
       {{"x", -3.9}, {"y", 2.9}, {"width", 1280.7}, {"height", 800.2}},
       {-3, 2, true, 1280, 800}},
      {"minimised window saved as 0x0",
       {{"x", -32000}, {"y", -32000}, {"width", 0}, {"height", 0}},
       {-32000, -32000, true, 1280, 800}},
      {"members of other kinds count as 0",
       {{"x", "a"}, {"y", true}, {"width", "wide"}, {"height", json::object()}},
       {0, 0, true, 1280, 800}},
      {"only x", {{"x", 40}, {"width", 1000}, {"height", 700}}, {40, 0, true, 1000, 700}},
      {"null coordinates are no position", {{"x", nullptr}, {"y", nullptr}, {"width", nullptr}}, defaults},
      {"negative sizes kept for the fitting", {{"width", -5}, {"height", -6}}, {0, 0, false, -5, -6}},
      {"huge numbers stay in range",
       {{"x", 1e20}, {"y", -1e20}, {"width", 1e300}, {"height", 900}},
       {INT_MAX, INT_MIN, true, INT_MAX, 900}},
  };
  for (const Case& c : cases) {
    state::SettingsObject st;
    // Storing the null would create the key with a null value, which is a different input from an
    // absent key.
    if (!c.geometry.is_null()) st[std::string(state::kWindowGeometry)] = c.geometry;
    EXPECT_EQ(describe(FromState(st)), describe(c.want)) << c.name;
  }
}

TEST(FitInWorkAreaTest, SizesAndPositions) {
  struct Case {
    const char* name;
    Placement in;
    WorkArea work;
    Placement want;
  };
  // The oversize limits here are 1920 * 0.92 = 1766.4 and 1040 * 0.92 = 956.8. A centred 1280x800
  // window lands at (1920 - 1280) / 2 = 320 and (1040 - 800) / 2 = 120.
  const WorkArea hd{0, 0, 1920, 1040};
  // With x 925 and width 1000 the right edge is 1925, within 1920 + 8, so x becomes 1920 - 1000 -
  // 8 = 912. Positions are absolute screen coordinates: on the monitor whose top is -1080, the
  // centred y is -1080 + 120 = -960. INT_MAX plus a width does not fit an int, so edge sums need a
  // wider type.
  const Case cases[] = {
      {"no saved geometry is centred", {0, 0, false, 1280, 800}, hd, {320, 120, false, 1280, 800}},
      {"oversized in both directions", {10, 10, true, 2000, 1200}, hd, {320, 120, true, 1280, 800}},
      {"oversized by width alone (1800 > 1766)", {10, 10, true, 1800, 950}, hd, {320, 120, true, 1280, 800}},
      {"height at 92% is not oversized", {10, 10, true, 1200, 956}, hd, {10, 10, true, 1200, 956}},
      {"within the tolerance is pulled inside", {-5, -5, true, 1000, 700}, hd, {0, 0, true, 1000, 700}},
      {"outside the tolerance is centred", {-20, 100, true, 1000, 700}, hd, {460, 170, true, 1000, 700}},
      {"too far down is centred", {100, 400, true, 1000, 700}, hd, {460, 170, true, 1000, 700}},
      {"right and bottom edge keep a gap of 8", {925, 345, true, 1000, 700}, hd, {912, 332, true, 1000, 700}},
      {"small window raised to the minimum", {100, 100, true, 500, 400}, hd, {100, 100, true, 960, 620}},
      {"negative size raised to the minimum", {100, 100, true, -5, -6}, hd, {100, 100, true, 960, 620}},
      {"large window bounded by the margins", {0, 0, true, 1760, 950}, hd, {0, 0, true, 1760, 950}},
      {"narrow work area keeps the minimum width",
       {0, 0, true, 700, 500},
       {0, 0, 900, 700},
       {0, 40, true, 960, 620}},
      {"minimised at close: defaults centred",
       {-32000, -32000, true, 1280, 800},
       hd,
       {320, 120, true, 1280, 800}},
      {"empty work area taken as 1280x800",
       {0, 0, false, 1000, 700},
       {0, 0, 0, -1},
       {140, 50, false, 1000, 700}},
      {"monitor left of the primary keeps its place",
       {-1500, 100, true, 1000, 700},
       {-1920, 0, 1920, 1040},
       {-1500, 100, true, 1000, 700}},
      {"monitor above the primary centres there",
       {0, 0, false, 1280, 800},
       {0, -1080, 1920, 1040},
       {320, -960, false, 1280, 800}},
      {"extreme position does not overflow",
       {INT_MAX, INT_MAX, true, 1000, 700},
       hd,
       {460, 170, true, 1000, 700}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(FitInWorkArea(c.in, c.work)), describe(c.want)) << c.name;
  }
}

class PersistTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no repository is opened without a
  // directory.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string settingsPath() const { return dir_ / "CorvaneMealPlanner.settings.json"; }
  // gtest builds a new fixture for each test, so the tests do not share this object.
  TempDir dir_;
};

TEST_F(PersistTest, WritesTheGeometryAndKeepsOtherKeys) {
  state::Repository repo(settingsPath());
  // The old value is text rather than an object, so saving must replace it whole; the language key
  // shows that its neighbours survive.
  ASSERT_TRUE(repo.UpdateState({{"display_language", "de"}, {std::string(state::kWindowGeometry), "old"}}));
  ASSERT_TRUE(Persist(&repo, -7, 30, 1100, 720));

  auto state = repo.LoadState();
  EXPECT_EQ(state["display_language"], "de");
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces. The local variable does not hide the namespace, since lookup before :: ignores
  // variables.
  EXPECT_EQ(state[std::string(state::kWindowGeometry)],
            (json{{"x", -7}, {"y", 30}, {"width", 1100}, {"height", 720}}));
  auto text = ReadFile(settingsPath());
  ASSERT_TRUE(text);
  // Pins the file layout: members sorted by name, so height comes first, and two spaces of indent
  // per level.
  EXPECT_NE(text->find("\"window_geometry\": {\n    \"height\": 720,"), std::string::npos) << *text;
  EXPECT_EQ(describe(FromState(state)), describe({-7, 30, true, 1100, 720}));
}

TEST_F(PersistTest, NothingToSaveWritesNothing) {
  EXPECT_TRUE(Persist(nullptr, 1, 2, 3, 4));
  state::Repository repo(settingsPath());
  PersistWindowPlacement(&repo, std::nullopt);
  // Must run before the real save below, which creates the file.
  EXPECT_FALSE(std::filesystem::exists(settingsPath()));

  // A minimised window is saved as reported; the next start reads it back as the defaults, centred.
  PersistWindowPlacement(&repo, Placement{-32000, -32000, true, 0, 0});
  // Reading turns 0x0 into 1280x800 but keeps -32000, which is far outside the area, so fitting
  // centres the window.
  Placement next = FitInWorkArea(FromState(repo.LoadState()), {0, 0, 1920, 1040});
  EXPECT_EQ(describe(next), describe({320, 120, true, 1280, 800}));
}

}  // namespace
}  // namespace corvane::windowgeom
