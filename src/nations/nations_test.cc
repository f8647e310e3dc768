/*
 * Checks how a catalogue is built and how loosely written nation codes are mapped to its numeric
 * ones. Some tests use the built-in copy, reached by passing no file text; others pass a JSON text
 * and see whether it is used or replaced. A list of 249 entries is the sign that the built-in copy
 * was taken.
 */
#include "nations/nations.h"

#include <gtest/gtest.h>

namespace corvane::nations {
namespace {

using nlohmann::json;

TEST(NationsTest, BuiltInCopyHoldsTheIsoTableInItsOrder) {
  Catalog c = BuildCatalog(std::nullopt);
  ASSERT_EQ(c.List().size(), 249u);
  EXPECT_EQ(c.List().front().Code, "004");
  EXPECT_EQ(c.List().front().Name, "Afghanistan");
  EXPECT_EQ(c.List().front().Alpha2, "AF");
  // UM in fourth place shows that the list keeps its file order and is not sorted by alpha-2 code.
  EXPECT_EQ(c.List()[3].Alpha2, "UM");
  EXPECT_EQ(c.List().back().Alpha2, "ZW");
  EXPECT_EQ(c.NormalizeNationCode("tr"), "792");
  EXPECT_EQ(c.NormalizeNationCode("vi"), "850");
  for (const auto& n : c.List()) {
    EXPECT_EQ(n.Code.size(), 3u) << n.Name;
    EXPECT_EQ(n.Alpha2.size(), 2u) << n.Name;
  }
}

TEST(NationsTest, UnusableFilesFallBackToTheBuiltInCopy) {
  // Two million brackets, properly closed: such nesting must end in the fallback and not exhaust
  // the stack.
  const std::string deep =
      "[{\"code\":\"1\",\"name\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}]";
  for (const std::string& text :
       {std::string(), std::string("not json"), std::string("[]"), std::string("{}"), std::string("[1]"),
        std::string("[{\"code\":\"x\",\"name\":\"y\"}]"),
        std::string("[{\"code\":\"1\",\"name\":\"ok\"}, 5]"), deep}) {
    EXPECT_EQ(BuildCatalog(text).List().size(), 249u) << text.substr(0, 40);
  }
}

TEST(NationsTest, FileEntriesAreFormattedAndFiltered) {
  const char* text = R"([
    {"code": 36, "alpha2": " au ", "name": " Australia "},
    {"code": "36a", "name": "bad"}, {"code": "-36", "name": "bad"}, {"code": "36.0", "name": "bad"},
    {"code": "040", "alpha2": "AT", "name": "  "},
    null,
    {"code": "0380", "name": "Italy, no alpha2"}
  ])";
  Catalog c = BuildCatalog(std::string(text));
  // Only 36 and "0380" survive: the string "36.0" fails the digit test, though the number 380.0
  // passes elsewhere, and "040" has a blank name.
  ASSERT_EQ(c.List().size(), 2u);
  EXPECT_EQ(c.List()[0].Code, "036");
  EXPECT_EQ(c.List()[0].Alpha2, "AU");
  EXPECT_EQ(c.List()[0].Name, "Australia");
  EXPECT_EQ(c.NormalizeNationCode("au"), "036");
  EXPECT_EQ(c.NormalizeNationCode("380"), "380");
  // The file replaces the built-in copy and is not merged with it, so "it" is unknown here.
  EXPECT_EQ(c.NormalizeNationCode("it"), "");
}

TEST(NationsTest, NormalizeNationCode) {
  Catalog c = BuildCatalog(std::nullopt);
  for (json v : {json("380"), json("0380"), json("it"), json("It"), json("IT"), json(" 380 "), json(380),
                 json(380.0)}) {
    EXPECT_EQ(c.NormalizeNationCode(v), "380") << v.dump();
  }
  for (json v :
       {json("ITA"), json("Italy"), json("999"), json(""), json(nullptr), json(380.5), json("-380")}) {
    EXPECT_EQ(c.NormalizeNationCode(v), "") << v.dump();
  }
  EXPECT_EQ(c.NormalizeNationCode("4"), "004");
}

TEST(NationsTest, NormalizeNationCodes) {
  Catalog c = BuildCatalog(std::nullopt);
  EXPECT_EQ(c.NormalizeNationCodes(json{"it", "300", "xx", "gr", 380}),
            (std::vector<std::string>{"300", "380"}));
  EXPECT_TRUE(c.NormalizeNationCodes(json("380")).empty());
  EXPECT_TRUE(c.NormalizeNationCodes(json(nullptr)).empty());
  // These nested braces build the object {"a": 1}, not a list.
  EXPECT_TRUE(c.NormalizeNationCodes(json{{"a", 1}}).empty());
  EXPECT_EQ(c.NormalizeNationCodes(std::vector<std::string>{"de", "276", "it"}),
            (std::vector<std::string>{"276", "380"}));
}

}  // namespace
}  // namespace corvane::nations
