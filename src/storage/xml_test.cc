/*
 * Feeds literal documents to parseXMLRoot and inspects the tree or the error that comes back.
 * Table tests cover accepted and refused markup, and a generated document probes the nesting
 * limit. The typed lookups all run on one parsed element whose children hold good, odd and
 * unreadable values. The writer is checked against exact output and by parsing what it wrote,
 * which ties escaping and reading together.
 */
#include "storage/xml.h"

#include <gtest/gtest.h>

#include "base/number_text.h"

namespace corvane::storage {
namespace {

TEST(XmlTest, AcceptedDocuments) {
  struct Case {
    std::string doc;
    std::string rootTag, rootText;
    std::string firstChildText;  // "-" when the root has no children
  } cases[] = {
      {"<a>x</a>", "a", "x", "-"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", "a", "", "-"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", "a", "", "-"},
      {"<?xml version=\"1.0\"?>\n  \n", "", "", "-"},
      {"", "", "", "-"},
      {"<!-- nothing -->", "", "", "-"},
      {"<a>1</a>\n<b>2</b> <c>3</c>\n", "c", "3", "-"},
      {"<a>ab<!-- c -->cd</a>", "a", "abcd", "-"},
      {"<a><![CDATA[<x> & y]]></a>", "a", "<x> & y", "-"},
      {"<a> a &amp; b &#x41;&lt;</a>", "a", "a & b A<", "-"},
      {"<p:a xmlns:p=\"urn:x\" k=\"v\"><p:b> t </p:b></p:a>", "a", "", "t"},
      {"<a>\r\n  <b>x\r\ny</b>\r\n</a>", "a", "", "x\ny"},
      {"<a>\u00a0 two  words \u3000<b/></a>", "a", "two  words", ""},
      {"<!DOCTYPE a><a>z</a>", "a", "z", "-"},
  };
  for (const auto& c : cases) {
    // Names the failing document in the output, since every row shares the same assertions.
    SCOPED_TRACE(c.doc);
    auto r = parseXMLRoot(c.doc);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->Tag, c.rootTag);
    EXPECT_EQ(r->Text, c.rootText);
    // An empty string already stands for a first child without text, as in the `<b/>` row, so
    // having no child needs its own marker.
    if (c.firstChildText == "-") {
      EXPECT_TRUE(r->Children.empty());
    } else {
      ASSERT_FALSE(r->Children.empty());
      EXPECT_EQ(r->Children[0].Text, c.firstChildText);
    }
  }
}

TEST(XmlTest, RejectedDocuments) {
  // The rows starting with `<a/>` show that an error after a complete top-level element still
  // fails the whole document.
  const std::string cases[] = {
      "<a>",
      "<a><b></a>",
      "<a></b>",
      "<a>&foo;</a>",
      "<a>\x01</a>",
      "<a>&#1;</a>",
      "<a x=1/>",
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>",
      "<?xml version=\"1.1\"?><a/>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      "<a/><b>",
      "<a/><b>&foo;</b>",
      "<a>\xff</a>",
  };
  for (const auto& doc : cases) {
    auto r = parseXMLRoot(doc);
    EXPECT_FALSE(r.has_value()) << doc;
    // error() may be read only on a failed result, and EXPECT_FALSE does not stop the test, so the
    // check is repeated.
    if (!r) {
      EXPECT_FALSE(r.error().message.empty());
    }
  }
}

TEST(XmlTest, DeepNestingIsRefusedNotRecursedInto) {
  // Food is the root, so nested(n) is n + 1 levels deep: 255 reaches exactly 256 and passes, 256
  // reaches 257 and is refused.
  auto nested = [](std::size_t depth) {
    std::string doc = "<Food><Id>12</Id>";
    for (std::size_t i = 0; i < depth; ++i) doc += "<a>";
    for (std::size_t i = 0; i < depth; ++i) doc += "</a>";
    return doc + "</Food>";
  };
  EXPECT_TRUE(parseXMLRoot(nested(255)).has_value());  // 256 levels with the root
  auto tooDeep = parseXMLRoot(nested(256));
  ASSERT_FALSE(tooDeep.has_value());
  EXPECT_EQ(tooDeep.error().message, "xml: elements nested deeper than 256 levels");
  // A million levels: refused at once, no tree of that depth is ever built or destroyed.
  EXPECT_FALSE(parseXMLRoot(nested(1'000'000)).has_value());
}

TEST(XmlTest, TypedLookups) {
  auto r = parseXMLRoot(
      "<F><Kcal>12,5</Kcal><Fat> 12.5 </Fat><Fat>9</Fat><Inf>-Infinity</Inf><Big>1e999</Big>"
      "<V1>TRUE</V1><V2> true </V2><V3>1</V3><Q1>abc</Q1><Q2>2.5</Q2><Q3></Q3><Q4>-3</Q4><Q5>+7</Q5>"
      "<Q6>99999999999999999999</Q6></F>");
  ASSERT_TRUE(r.has_value());
  // A decimal comma makes the number unreadable, and so does the overflowing 1e999, while a
  // spelled-out infinity is accepted. Of the two Fat elements the first one counts.
  EXPECT_EQ(floatText(*r, "Kcal"), 0);
  EXPECT_EQ(floatText(*r, "Fat"), 12.5);
  EXPECT_EQ(floatText(*r, "Inf"), -HUGE_VAL);
  EXPECT_EQ(floatText(*r, "Big"), 0);
  EXPECT_EQ(floatText(*r, "Missing"), 0);
  EXPECT_EQ(floatText(*r, "kcal"), 0);
  EXPECT_TRUE(boolText(*r, "V1"));
  EXPECT_TRUE(boolText(*r, "V2"));
  EXPECT_FALSE(boolText(*r, "V3"));
  EXPECT_FALSE(boolText(*r, "Missing"));
  // The default of 100 cannot be mistaken for a parsed value or a plain zero. Q6 consists of
  // digits only but does not fit in 64 bits.
  for (const char* tag : {"Q1", "Q2", "Q3", "Q6", "Missing"}) EXPECT_EQ(intText(*r, tag, 100), 100) << tag;
  EXPECT_EQ(intText(*r, "Q4", 100), -3);
  EXPECT_EQ(intText(*r, "Q5", 100), 7);
}

TEST(XmlTest, WriterEscapesAndReadsBack) {
  std::string buf;
  writeTextElem(buf, "Notes", "a & b <c>", 3);
  writeTextElem(buf, "Empty", "", 0);
  // Depth 3 gives six spaces, and an empty text still gets both tags.
  EXPECT_EQ(buf, "      <Notes>a &amp; b &lt;c&gt;</Notes>\n<Empty></Empty>\n");

  // Characters XML forbids are dropped, so the file reads back.
  std::string hostile = std::string("x\x01y\x1f") + "\t\"'\xef\xbf\xbf" + "z\xff";
  // Of the hostile text, 0x01, 0x1f and U+FFFF (EF BF BF) vanish, the tab and quotes stay, and the
  // lone FF byte comes back as U+FFFD (EF BF BD).
  std::string doc;
  writeTextElem(doc, "T", hostile, 0);
  auto r = parseXMLRoot(doc);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->Text, "xy\t\"'z\xef\xbf\xbd");

  EXPECT_EQ(formatBool(true), "True");
  EXPECT_EQ(formatBool(false), "False");
  EXPECT_EQ(text::FormatFloat(1e6), "1e+06");
  EXPECT_EQ(formatInt(-5), "-5");
}

}  // namespace
}  // namespace corvane::storage
