/*
 * Checks UTF-8 decoding, trimming and letter case, quoting in the JSON and log styles, and number
 * text. Three of the tests walk a table of cases, so a new case is one more row. The decoding
 * table feeds each row to three functions, and the quoting table runs each text through both
 * styles. The last test makes its few checks directly. No test shares state with another.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/quote.h"

namespace corvane::text {
namespace {

TEST(TextTest, Utf8DecodingAndValidity) {
  struct Case {
    const char* name;
    std::string bytes;
    char32_t firstCodePoint;  // what DecodeCodePoint reads at the start
    std::size_t firstSize;    // and how many bytes it takes
    bool valid;               // ValidUTF8 keeps the text as it is
    bool prefix;              // IsUTF8Prefix: valid, or valid but for a cut-short last character
  } cases[] = {
      {"ASCII", "a", 'a', 1, true, true},
      {"two bytes", "\xC3\xA9", 0xE9, 2, true, true},
      {"three bytes", "\xE2\x82\xAC", 0x20AC, 3, true, true},
      {"four bytes", "\xF0\x9F\x8D\x8E", 0x1F34E, 4, true, true},
      {"U+FFFD itself", "\xEF\xBF\xBD", 0xFFFD, 3, true, true},
      {"lone continuation byte", "\x80", 0xFFFD, 1, false, false},
      {"overlong two bytes", "\xC0\xAF", 0xFFFD, 1, false, false},
      {"overlong three bytes", "\xE0\x80\xAF", 0xFFFD, 1, false, false},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 1, false, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1, false, false},
      {"lead byte F5", "\xF5\x80\x80\x80", 0xFFFD, 1, false, false},
      {"sequence broken by ASCII",
       "\xE2\x82"
       "a",
       0xFFFD, 1, false, false},
      {"cut short after one of three bytes", "\xE2", 0xFFFD, 1, false, true},
      {"cut short after two of four bytes", "\xF0\x9F", 0xFFFD, 1, false, true},
      {"cut short, could only be a surrogate", "\xED\xA0", 0xFFFD, 1, false, false},
      {"cut short, could only be overlong", "\xE0\x80", 0xFFFD, 1, false, false},
      {"cut short, could only be beyond U+10FFFF", "\xF4\x90", 0xFFFD, 1, false, false},
  };
  for (const auto& c : cases) {
    const auto d = DecodeCodePoint(c.bytes, 0);
    EXPECT_EQ(d.codePoint, c.firstCodePoint) << c.name;
    EXPECT_EQ(d.size, c.firstSize) << c.name;
    // A text is valid exactly when ValidUTF8 returns it unchanged; the three-byte U+FFFD row
    // passes because its bytes are copied as they are.
    EXPECT_EQ(ValidUTF8(c.bytes) == c.bytes, c.valid) << c.name;
    // The added "ok " makes the walk pass valid characters first, so the bytes under test are met
    // at a position other than 0.
    EXPECT_EQ(IsUTF8Prefix("ok " + c.bytes), c.prefix) << c.name;
  }
  // The literals are split because "\xFFb" would be read as one hexadecimal escape. The cut-short
  // E2 82 at the end counts as two bad bytes and gives two U+FFFD.
  EXPECT_EQ(ValidUTF8("a\xFF"
                      "b\xE2\x82"),
            "a\uFFFD"
            "b\uFFFD\uFFFD");
  EXPECT_EQ(CodePointCount("a\xFF"
                           "\xC3\xA9"),
            3u);
}

TEST(TextTest, QuotedTextInBothStyles) {
  struct Case {
    std::string text;
    const char* json;
    const char* log;
  } cases[] = {
      {"plain", R"("plain")", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")", R"("\n\r\t")"},
      {"\a\b\f\v", R"("\u0007\u0008\u000c\u000b")", R"("\a\b\f\v")"},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\"", R"("\x01\x1f\x7f")"},
      {"<b>&amp;</b>", R"("\u003cb\u003e\u0026amp;\u003c/b\u003e")", R"("<b>&amp;</b>")"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\"", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
      {"bad\xFF\xC3", R"("bad\ufffd\ufffd")", R"("bad\xff\xc3")"},
      // U+009B, the one-character CSI: as it is in JSON, escaped where a terminal may show it.
      {"\u009b2J", "\"\u009b2J\"", R"("\u009b2J")"},
      {"", R"("")", R"("")"},
  };
  for (const auto& c : cases) {
    // AppendQuoted adds to what the string holds, so each case starts with two empty ones.
    std::string json, log;
    AppendQuoted(json, c.text, QuoteStyle::kJson);
    AppendQuoted(log, c.text, QuoteStyle::kLog);
    EXPECT_EQ(json, c.json) << c.text;
    EXPECT_EQ(log, c.log) << c.text;
  }
}

TEST(TextTest, FormatFloatIsShortestRoundTripInGeneralStyle) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {0, "0"},
      {12.5, "12.5"},
      {100000, "100000"},
      {999999.5, "999999.5"},
      {1e6, "1e+06"},
      {1.5e-5, "1.5e-05"},
      {0.0001, "0.0001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-42, "-42"},
      {1e100, "1e+100"},
      {123456789, "1.23456789e+08"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFloat(c.v), c.text);
    // NaN never equals itself, so only finite values are read back and compared. For 0.1 + 0.2
    // that takes all 17 digits of 0.30000000000000004.
    if (std::isfinite(c.v)) {
      EXPECT_EQ(ParseFloatText(FormatFloat(c.v), false), c.v) << c.text;
    }
  }
}

TEST(TextTest, TrimAndCaseAreUnicodeAware) {
  // The last byte belongs to U+2009 and is not ASCII, so TrimSpace finds this end by its forward
  // walk, not from the back.
  EXPECT_EQ(TrimSpace("\u00a0\u3000 Pasta \t\n\u2009"), "Pasta");
  EXPECT_EQ(TrimSpace("  "), "");
  EXPECT_EQ(TrimSpace("a b"), "a b");
  // É and Ü are beyond ASCII, so this depends on the locale's case tables.
  EXPECT_EQ(ToLower("ÉCLAIR Über"), "éclair über");
  EXPECT_TRUE(EqualFold("Lunch", "LUNCH"));
  EXPECT_EQ(CodePointCount("苹果汁"), 3u);
}

}  // namespace
}  // namespace corvane::text
