/*
 * Checks CSV reading end to end on files written to a temporary folder, plus the delimiter
 * detection and the option parsing on their own. The fixture writes a test's bytes unchanged and
 * returns the path; Open then settles encoding, delimiter and quote or gives an error, and
 * ForEachRow hands over rows that the test collects or counts. Failures are checked in both
 * phases, since some files are refused by Open and others only after rows have been delivered.
 * Expected line numbers are physical lines of the file, not row numbers.
 */
#include "import/csv_source.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/temp_dir_for_test.h"

namespace corvane::import {
namespace {

// Rows and result are kept together because a read that fails may already have delivered rows.
struct Read {
  std::vector<CsvRow> rows;
  Result<void> result;
};

class CsvSourceTest : public ::testing::Test {
 protected:
  // The counter gives each file of a test its own name. Binary mode keeps CR and LF as given, and
  // the temporary stream is closed at the end of its statement, so the bytes are on disk before
  // the path is returned.
  std::string write(std::string_view bytes) {
    std::string path = dir_ / ("t" + std::to_string(n_++) + ".csv");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  Read readAll(const CsvSource& src) {
    Read r;
    r.result = src.ForEachRow([&](CsvRow& row) {
      // Copied, because the reader resets its row after each call.
      r.rows.push_back(row);
      return true;
    });
    return r;
  }
  TempDir dir_;
  int n_ = 0;
};

using Rows = std::vector<std::vector<std::string>>;

// `s` as UTF-16 with its byte order mark.
std::string utf16(std::u16string_view s, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : s) {
    // Each unit is split into two bytes whose order depends on the mark: U+00E8 becomes 00 E8 in
    // big-endian and E8 00 in little-endian.
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

// Delimiters, quoting and encodings: each file reads as the same rows, with their first lines.
TEST_F(CsvSourceTest, ReadsRowsAcrossDelimitersQuotingAndEncodings) {
  struct Case {
    const char* name;
    std::string bytes;
    char delimiter;
    TextEncoding encoding;
    Rows rows;
    std::vector<std::int64_t> lines;
  };
  const std::string utf16le = utf16(u"name;kcal\nCr\u00e8me;3,5\n", false);
  const std::string utf16be = utf16(u"name\tkcal\nCr\u00e8me\t3\n", true);
  // In the Windows-1252 case the byte E8 followed by "m" is not valid UTF-8, which is what makes
  // Open choose that encoding.
  const Case cases[] = {
      {"comma",
       "name,kcal\nApple,52\n",
       ',',
       TextEncoding::kUTF8,
       {{"name", "kcal"}, {"Apple", "52"}},
       {1, 2}},
      {"semicolon with decimal commas",
       "name;kcal;fat\nApple;52,1;0,2\n",
       ';',
       TextEncoding::kUTF8,
       {{"name", "kcal", "fat"}, {"Apple", "52,1", "0,2"}},
       {1, 2}},
      {"tab",
       "name\tkcal\nApple pie\t237\n",
       '\t',
       TextEncoding::kUTF8,
       {{"name", "kcal"}, {"Apple pie", "237"}},
       {1, 2}},
      {"quoted delimiter, quote and line break",
       "name,notes\n\"Nuts, mixed\",\"say \"\"hi\"\"\nthen go\"\nEgg,x\n",
       ',',
       TextEncoding::kUTF8,
       {{"name", "notes"}, {"Nuts, mixed", "say \"hi\"\nthen go"}, {"Egg", "x"}},
       {1, 2, 4}},
      {"CRLF and blank lines",
       "name,kcal\r\n\r\nApple,52\r\n",
       ',',
       TextEncoding::kUTF8,
       {{"name", "kcal"}, {"Apple", "52"}},
       {1, 3}},
      {"UTF-8 with BOM",
       "\xEF\xBB\xBFname,kcal\nCr\xC3\xA8me,3\n",
       ',',
       TextEncoding::kUTF8BOM,
       {{"name", "kcal"}, {"Cr\xC3\xA8me", "3"}},
       {1, 2}},
      {"Windows-1252",
       "name;kcal\nCr\xE8me \x80;3\n",
       ';',
       TextEncoding::kWindows1252,
       {{"name", "kcal"}, {"Cr\xC3\xA8me \xE2\x82\xAC", "3"}},
       {1, 2}},
      {"UTF-16LE", utf16le, ';', TextEncoding::kUTF16LE, {{"name", "kcal"}, {"Cr\xC3\xA8me", "3,5"}}, {1, 2}},
      {"UTF-16BE", utf16be, '\t', TextEncoding::kUTF16BE, {{"name", "kcal"}, {"Cr\xC3\xA8me", "3"}}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No options are passed, so delimiter, quote and encoding all come from detection.
    auto src = CsvSource::Open(write(c.bytes));
    ASSERT_TRUE(src) << src.error().message;
    EXPECT_EQ(src->delimiter(), c.delimiter);
    EXPECT_EQ(src->encoding(), c.encoding);
    Read r = readAll(*src);
    ASSERT_TRUE(r.result) << r.result.error().message;
    Rows rows;
    std::vector<std::int64_t> lines;
    for (const auto& row : r.rows) {
      rows.push_back(row.fields);
      lines.push_back(row.line);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(CsvSourceTest, DetectsTheDelimiterThatStaysSteady) {
  // Only a candidate found in the first line can win: the comma has count 0 there, so its two uses
  // in the second line do not matter.
  EXPECT_EQ(DetectDelimiter("a;b\n1,5;2,5\n"), ';');          // decimal commas are no delimiter
  EXPECT_EQ(DetectDelimiter("\"a;b\",c\n\"1;2\",3\n"), ',');  // quoted ones do not count
  // No candidate occurs at all, so a one-column table falls back to the comma.
  EXPECT_EQ(DetectDelimiter("name\nApple\n"), ',');
}

// Bad input: a clear error, before or while reading, never a crash or a hang.
TEST_F(CsvSourceTest, RefusesBadFilesWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // from Open
  };
  // The binary bytes need the explicit length of 16; without it the string would end at its first
  // zero byte, and that byte is what Open refuses.
  const Case cases[] = {
      {"empty", "", "the file is empty"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "binary data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = CsvSource::Open(write(c.bytes));
    ASSERT_FALSE(src);
    // Matched as a part of the message, since the binary error has more words around it.
    EXPECT_NE(src.error().message.find(c.error), std::string::npos) << src.error().message;
  }
  // A file above the limit is refused from its size alone (a sparse file: nothing to read).
  std::string big = write("");
  // One byte over, as the check refuses only sizes greater than the limit.
  std::filesystem::resize_file(big, kMaxImportFileBytes + 1);
  auto tooBig = CsvSource::Open(big);
  ASSERT_FALSE(tooBig);
  EXPECT_NE(tooBig.error().message.find("too large"), std::string::npos);
  // stat succeeds on a folder, so it is the regular-file check that refuses it; for the missing
  // file below stat itself fails.
  EXPECT_FALSE(CsvSource::Open(dir_.path()));  // a folder
  EXPECT_FALSE(CsvSource::Open(dir_ / "missing.csv"));
}

// Another program appends to the file while it is read (here, at the first row): growth within the
// limit is read to the end, growth past it is refused with the rows before handed over.
TEST_F(CsvSourceTest, AFileThatGrowsWhileReadIsReadUpToTheLimitAndRefusedBeyond) {
  ReaderOptions limited;
  limited.maxBytes = 1 << 20;
  std::string rows;
  // Just over 200 KiB, more than three read blocks, so the first row arrives while much of the
  // file is still unread. With 2 appends the file is about 600 KiB, under the 1 MiB limit; with 6
  // it is about 1400 KiB, over it.
  for (int i = 0; rows.size() < 200 * 1024; ++i) rows += fmt::format("Food {},{}\n", i, i % 900);
  const std::size_t rowsEach = static_cast<std::size_t>(std::ranges::count(rows, '\n'));
  struct Case {
    const char* name;
    int appends;  // copies of `rows` added at the first row
    bool refused;
  };
  for (const Case& c : {Case{"grows within the limit", 2, false}, Case{"grows past the limit", 6, true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = write(rows);
    // The file is still small here and passes the size check of Open, so growth can only be caught
    // during ForEachRow.
    auto src = CsvSource::Open(path, limited);
    ASSERT_TRUE(src);
    std::size_t seen = 0;
    auto result = src->ForEachRow([&](CsvRow&) {
      if (seen++ == 0) {
        // The stream closes at the end of this block, so the added rows are written out before the
        // reader goes on.
        std::ofstream out(path, std::ios::binary | std::ios::app);
        for (int i = 0; i < c.appends; ++i) out << rows;
      }
      return true;
    });
    if (c.refused) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, "the file grew beyond 1 MiB while it was read");
      // The block that takes the total past the limit is refused before it is parsed. Rows from
      // the first 1 MiB, about five copies, have been delivered by then: more than one copy, fewer
      // than all seven.
      EXPECT_GT(seen, rowsEach);
      EXPECT_LT(seen, rowsEach * (c.appends + 1));
    } else {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_EQ(seen, rowsEach * (c.appends + 1));
    }
  }
}

TEST_F(CsvSourceTest, AnUnclosedQuoteFailsNamingItsLineAfterTheRowsBeforeIt) {
  auto src = CsvSource::Open(write("name,kcal\nApple,52\n\"Pear,40\nPlum,46\n"));
  ASSERT_TRUE(src);
  Read r = readAll(*src);
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().message, "line 3: a quoted field never closes (a quote mark is missing)");
  ASSERT_EQ(r.rows.size(), 2u);
}

TEST_F(CsvSourceTest, ARowOfTooManyColumnsKeepsOnlyTheFirstAndIsMarked) {
  std::string wide = "name,kcal\n";
  // 10000 fields here and one more below make 10001, of which 1000 are kept. The read still
  // succeeds, as a row that is too wide is marked and not an error.
  for (int i = 0; i < 10000; ++i) wide += "x,";
  wide += "x\nApple,52\n";
  auto src = CsvSource::Open(write(wide));
  ASSERT_TRUE(src);
  Read r = readAll(*src);
  ASSERT_TRUE(r.result);
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_TRUE(r.rows[1].tooManyFields);
  EXPECT_EQ(r.rows[1].fields.size(), kMaxColumns);
  // The mark must not carry over to the next row, and the dropped fields must not disturb the line
  // count.
  EXPECT_FALSE(r.rows[2].tooManyFields);
  EXPECT_EQ(r.rows[2].line, 3);
}

}  // namespace
// Tables as published: any delimiter, ~ as the quote, no quote at all, CRLF and CR-only lines; each
// row keeps the line it began on.
TEST_F(CsvSourceTest, ReadsAnyDelimiterAndQuoteWithTheirLineNumbers) {
  struct Case {
    const char* what;
    std::string bytes;
    // What the caller asks for: {} leaves both to detection, nullopt only the quote, while '\0'
    // turns quoting off, so "a|b"|1 splits into three fields that keep their quote marks.
    ReaderOptions opts;
    // In the first case the leading ~ selects the quote, so the comma in ~BUTTER,WITH SALT~ is not
    // counted and ^ is found.
    char delimiter, quote;  // as used
    Rows rows;
    std::vector<std::int64_t> lines;
  } cases[] = {
      {"USDA shape, detected", "~01001~^~BUTTER,WITH SALT~^717\r\n~01009~^~CHEESE,CHEDDAR~^404\r\n", {}, '^', '~',
       {{"01001", "BUTTER,WITH SALT", "717"}, {"01009", "CHEESE,CHEDDAR", "404"}}, {1, 2}},
      {"caret given, tilde given", "~a^b~^1\n~c~^2\n", {'^', '~'}, '^', '~', {{"a^b", "1"}, {"c", "2"}}, {1, 2}},
      {"pipe, no quote", "\"a|b\"|1\n", {'|', '\0'}, '|', '\0', {{"\"a", "b\"", "1"}}, {1}},
      {"tab", "a\t1\nb\t2\n", {'\t', std::nullopt}, '\t', '"', {{"a", "1"}, {"b", "2"}}, {1, 2}},
      {"CR only", "a;1\rb;2\r\rc;3\r", {}, ';', '"', {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {1, 2, 4}},
      {"a quoted line break, CRLF", "\"x\r\ny\";1\r\nz;2\r\n", {}, ';', '"', {{"x\r\ny", "1"}, {"z", "2"}}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto src = CsvSource::Open(write(c.bytes), c.opts);
    ASSERT_TRUE(src) << src.error().message;
    EXPECT_EQ(src->delimiter(), c.delimiter);
    EXPECT_EQ(src->quote(), c.quote);
    Read r = readAll(*src);
    ASSERT_TRUE(r.result) << r.result.error().message;
    Rows rows;
    std::vector<std::int64_t> lines;
    for (const auto& row : r.rows) {
      rows.push_back(row.fields);
      lines.push_back(row.line);
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ReaderOptionsTest, RefusesCharactersThatCannotSeparateOrQuoteNamingTheOption) {
  EXPECT_EQ(*ParseDelimiterOption("tab"), '\t');
  EXPECT_EQ(*ParseDelimiterOption("^"), '^');
  // '\0' as a delimiter means detection, whereas for the quote below it means none, and detection
  // is an empty optional.
  EXPECT_EQ(*ParseDelimiterOption(""), '\0');
  EXPECT_EQ(*ParseQuoteOption("none"), std::optional<char>('\0'));
  EXPECT_EQ(*ParseQuoteOption("~"), std::optional<char>('~'));
  // The letter, the digit and the line breaks fail as characters; ";;" and "§" fail on length, the
  // latter being two bytes in UTF-8.
  for (const char* bad : {"a", "7", "\n", "\r", ";;", "§"}) {
    SCOPED_TRACE(bad);
    auto d = ParseDelimiterOption(bad);
    ASSERT_FALSE(d);
    EXPECT_TRUE(d.error().message.starts_with("delimiter")) << d.error().message;
    auto q = ParseQuoteOption(bad);
    ASSERT_FALSE(q);
    EXPECT_TRUE(q.error().message.starts_with("quote")) << q.error().message;
  }
  // Only two characters that are both given can clash here; a delimiter or quote left to detection
  // passes this check.
  EXPECT_FALSE(CheckReaderOptions({'~', '~'}));
}

}  // namespace corvane::import
