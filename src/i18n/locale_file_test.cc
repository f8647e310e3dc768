/*
 * Feeds literal XML to ParseLocaleFile and checks the entry it returns or the message it fails
 * with. One large document covers trimming, entities, CDATA, nesting and repeated ids together,
 * and a table of broken documents covers the refusals, whether they come from expat, from the
 * callbacks or from the check of the code.
 */
#include "i18n/locale_file.h"

#include <gtest/gtest.h>

namespace corvane::i18n {
namespace {

TEST(LocaleFileTest, ReadsCodeLabelAndStrings) {
  std::vector<std::string> order;
  // The root may have any name. "a" occurs twice, so the map keeps "second" while `order` lists it
  // twice; the blank id is in neither. The text of <b> is left out, so "d" is just "own", and the
  // blank that ends the CDATA section is trimmed.
  auto entry = ParseLocaleFile(R"(<?xml version="1.0" encoding="utf-8"?>
<anything code=" EN " label="  English ">
  <string id="a">  first  </string>
  <string id=" ">blank id</string>
  <string id="b">x &amp; &lt;y&gt; &quot;&apos; &#233;&#x4E2D; <![CDATA[<raw> & ]]></string>
  <string id="a">second</string>
  <other id="c">ignored</other>
  <string id="d"><b>nested</b>own</string>
</anything>)",
                               &order);
  ASSERT_TRUE(entry) << entry.error().message;
  EXPECT_EQ(entry->Code, "en");
  EXPECT_EQ(entry->Label, "English");
  EXPECT_EQ(entry->Strings, (std::map<std::string, std::string>{
                                {"a", "second"}, {"b", "x & <y> \"' é中 <raw> &"}, {"d", "own"}}));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "d"}));
}

TEST(LocaleFileTest, MissingOrBlankLabelIsTheCode) {
  for (const char* xml : {R"(<locale code="de"/>)", R"(<locale code="de" label="  "/>)"}) {
    auto entry = ParseLocaleFile(xml);
    ASSERT_TRUE(entry) << xml;
    EXPECT_EQ(entry->Label, "de") << xml;
  }
}

TEST(LocaleFileTest, RefusesBrokenFiles) {
  // Only a fragment is compared, since the message also carries a prefix and, for expat's errors,
  // a line number. "declared entity" already fails at the declaration, before its string is
  // reached.
  struct Case {
    const char* name;
    const char* xml;
    const char* message;  // part of the error message
  } cases[] = {
      {"no code", R"(<locale label="X"><string id="a">b</string></locale>)",
       "locale xml requires code attribute"},
      {"blank code", R"(<locale code=" "/>)", "locale xml requires code attribute"},
      {"html entity", R"(<locale code="en"><string id="a">&nbsp;</string></locale>)", "undefined entity"},
      {"declared entity",
       R"(<!DOCTYPE locale [<!ENTITY x "boom">]><locale code="en"><string id="a">&x;</string></locale>)",
       "entity"},
      {"latin-1", R"(<?xml version="1.0" encoding="ISO-8859-1"?><locale code="en"/>)", "encoding"},
      {"xml 1.1", R"(<?xml version="1.1"?><locale code="en"/>)", "version"},
      {"not closed", R"(<locale code="en"><string id="a">b</locale>)", "mismatched tag"},
      {"invalid utf-8", "<locale code=\"en\"><string id=\"a\">\xff</string></locale>", "invalid token"},
      {"empty", "", "no element found"},
  };
  for (const auto& c : cases) {
    auto entry = ParseLocaleFile(c.xml);
    // Stops the test here, because reading error() below needs a failed result.
    ASSERT_FALSE(entry) << c.name;
    EXPECT_NE(entry.error().message.find(c.message), std::string::npos)
        << c.name << ": " << entry.error().message;
  }
}

}  // namespace
}  // namespace corvane::i18n
