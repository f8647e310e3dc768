// Tests of the rule for when two menu names are the same name.
#include "models/name_key.h"

#include <gtest/gtest.h>

namespace corvane::models {
namespace {

TEST(NameKeyTest, SameNameIgnoresCaseNormalisationAndEdges) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Vegan day", "VEGAN DAY", true},
      {"Menu #2 (A)", "menu #2 (a)", true},
      {"Vegan day", " vegan day ", true},
      {"Caf\u00e9", "Cafe\u0301", true},  // NFC and NFD
      {"CAF\u00c9", "cafe\u0301", true},  // and letter case together
      {"Stra\u00dfe", "STRASSE", true},   // full case folding
      {"\u0130stanbul", "i\u0307stanbul", true},
      {"Vegan day", "Vegan  day", false},
      {"Cafe", "Caf\u00e9", false},
      {"Day_1", "Day 1", false},
      {"\xff", "\xef\xbf\xbd", true},  // invalid bytes read as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(SameName(c.a, c.b), c.same) << c.a << " | " << c.b;
}

}  // namespace
}  // namespace corvane::models
