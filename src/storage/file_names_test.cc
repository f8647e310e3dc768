/*
 * Checks how display names turn into file names and how ids are read back out of them. Tables of
 * inputs and exact expected strings cover stems and ids, single calls cover fingerprints and base
 * names, and the last test looks at whether an id is accepted or refused, not at the error it
 * gets.
 */
#include "storage/file_names.h"

#include <gtest/gtest.h>

namespace corvane::storage {
namespace {

TEST(FileNamesTest, SanitizeFileStem) {
  // These 81 bytes lose the "x" to the 80-byte cut, which leaves "._" at the end. The expected 78
  // letters show that the ends are trimmed after the cut too.
  const std::string long80 = std::string(78, 'a') + "._x";
  struct Case {
    std::string in, want;
  } cases[] = {
      {"   ", "item"},
      {"", "item"},
      {"CON", "_CON"},
      {"lpt9", "_lpt9"},
      {"COM10", "COM10"},
      {"Salt & pepper: a/b", "Salt_&_pepper_a_b"},
      {".hidden.", "hidden"},
      {"a _ b", "a_b"},
      {"???", "item"},
      {"***", "item"},
      {"Pasta al pomodoro", "Pasta_al_pomodoro"},
      {"..\\Foods\\Apple_17", "Foods_Apple_17"},
      {"tab\tand\u00a0nbsp\u3000ideo", "tab_and_nbsp_ideo"},
      {"bad\xff byte", "bad\uFFFD_byte"},
      {std::string(100, 'x'), std::string(80, 'x')},
      {long80, std::string(78, 'a')},
      // 40 two-byte letters are 80 bytes; one more must not be split in half.
      {std::string(3, 'a') +
           [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += "é";
             return s;
           }(),
       std::string(3, 'a') +
           [] {
             std::string s;
             // After three letters 77 bytes are left: 38 two-byte letters take 76, and a 39th
             // would be split, so the stem ends at 79 bytes.
             for (int i = 0; i < 38; ++i) s += "é";
             return s;
           }()},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeFileStem(c.in), c.want) << c.in;
}

TEST(FileNamesTest, FingerprintsAndBaseNames) {
  EXPECT_EQ(NameFingerprint("abc"), "ba7816bf");
  EXPECT_EQ(NameFingerprint("  abc \n"), "ba7816bf");
  EXPECT_NE(NameFingerprint("Lunch"), NameFingerprint("lunch"));
  EXPECT_EQ(EntityFileBaseName("abc"), "abc_ba7816bf.xml");
  EXPECT_EQ(FoodFileBaseName("Pasta al pomodoro", " 17 "), "Pasta_al_pomodoro_17.xml");
  EXPECT_EQ(FoodFileBaseName("Pasta", ""), "Pasta.xml");
}

TEST(FileNamesTest, FoodIDFromFileName) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {{"Apple_17.xml", "17"}, {"/x/y/Green_apple_1719741600123.xml", "1719741600123"},
               {"Apple.xml", ""},      {"Apple_x1.xml", ""},
               {"Apple_.xml", ""},     {"Apple_17", "17"},
               {"a_1.b_2.xml", "2"},   {"_٣.xml", ""}};
  for (const auto& c : cases) EXPECT_EQ(FoodIDFromFileName(c.in), c.want) << c.in;
}

TEST(FileNamesTest, CheckFoodIDRefusesIdsThatLeaveTheFolder) {
  for (const char* ok : {"17", "1719741600123", "abc", "a-b c", "苹果"}) EXPECT_TRUE(CheckFoodID(ok)) << ok;
  // The explicit length 3 keeps the NUL inside the string; without it the string would stop at "a"
  // and test no control character.
  for (std::string bad :
       std::initializer_list<std::string>{"../x", "a/b", "a\\b", "..", "x..y", "a\nb", std::string("a\0b", 3),
                                          "a:b", "a*b", std::string("\xff")}) {
    auto r = CheckFoodID(bad);
    EXPECT_FALSE(r) << bad;
  }
}

}  // namespace
}  // namespace corvane::storage
