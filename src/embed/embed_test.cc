/*
 * Looks up files of a small bundle built for this test and checks that contents come back byte for
 * byte, that near-miss paths find nothing, and that the list is in path order.
 */
#include "embed/embed.h"

#include <gtest/gtest.h>

#include <string>

CORVANE_EMBED_DECLARE(embed_test_fixture)

namespace corvane::embed {
namespace {

TEST(EmbedTest, FindsEveryFileWithItsExactBytes) {
  const Bundle& b = CORVANE_EMBED_BUNDLE(embed_test_fixture);
  struct Case {
    const char* path;
    // A string with an explicit length, since the binary file starts with a zero byte that would
    // end a plain literal.
    std::string bytes;
  } cases[] = {
      {"a.txt", "hello\n"},
      {"empty.txt", ""},
      {"sub/bin.dat", std::string("\x00\x01\xff", 3)},
      {"extra/generated.txt", "made by the build\n"},
  };
  for (const auto& c : cases) {
    auto data = b.Find(c.path);
    ASSERT_TRUE(data.has_value()) << c.path;
    EXPECT_EQ(std::string(*data), c.bytes) << c.path;
  }
  EXPECT_EQ(b.Files().size(), 4u);
}

TEST(EmbedTest, UnknownPathsAreNotFound) {
  const Bundle& b = CORVANE_EMBED_BUNDLE(embed_test_fixture);
  for (const char* p : {"", "a", "A.txt", "/a.txt", "sub", "sub/", "zzz"}) {
    EXPECT_FALSE(b.Find(p).has_value()) << p;
  }
}

// Find does a binary search, so it depends on this order; the strict comparison also rules out
// duplicate paths.
TEST(EmbedTest, FilesAreSortedByPath) {
  const Bundle& b = CORVANE_EMBED_BUNDLE(embed_test_fixture);
  auto files = b.Files();
  for (std::size_t i = 1; i < files.size(); ++i) EXPECT_LT(files[i - 1].path, files[i].path);
}

}  // namespace
}  // namespace corvane::embed
