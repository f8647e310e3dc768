/*
 * Checks that the catalogue becomes a non-empty JSON list of objects, and that ReadNationsText
 * gives the text behind a link to a good file but nothing for the other hostile kinds or a missing
 * file.
 */
#include "apppaths/nations_file.h"

#include <gtest/gtest.h>

#include "base/hostile_files_for_test.h"
#include "base/temp_dir_for_test.h"

namespace corvane::apppaths {
namespace {

using nlohmann::json;

TEST(NationsFileTest, LoadNationsListsObjects) {
  json all = LoadNations();
  ASSERT_TRUE(all.is_array());
  // Stops on an empty list, because the checks below index its first element.
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all[0].contains("code"));
  EXPECT_TRUE(all[0].contains("alpha2"));
  EXPECT_TRUE(all[0].contains("name"));
}

TEST(NationsFileTest, HostileNationsFileGivesNothingAtOnce) {
  TempDir tmp;
  const auto path = tmp.Dir() / "Nations.json";
  const std::string good = R"([{"code": "380", "alpha2": "IT", "name": "Italy"}])";
  for (const HostileCase& c : kHostileCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeHostile(path, c.kind, good));
    auto text = ReadNationsText(path.string());
    if (c.kind == Hostile::kLinkToGood) {
      EXPECT_EQ(text, good);
    } else {
      EXPECT_FALSE(text.has_value());
    }
  }
  EXPECT_FALSE(ReadNationsText((tmp.Dir() / "missing.json").string()).has_value());
}

}  // namespace
}  // namespace corvane::apppaths
