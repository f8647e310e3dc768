#include "apppaths/nations_file.h"

#include <gtest/gtest.h>

namespace corvane::apppaths {
namespace {

using nlohmann::json;

TEST(NationsFileTest, LoadNationsListsObjects) {
  json all = LoadNations();
  ASSERT_TRUE(all.is_array());
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all[0].contains("code"));
  EXPECT_TRUE(all[0].contains("alpha2"));
  EXPECT_TRUE(all[0].contains("name"));
}

}  // namespace
}  // namespace corvane::apppaths
