// Reading a CSV or TSV file row by row: size limit, text encoding, delimiter, quoting, line numbers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::import {

// Larger files are refused before anything is read: far beyond a national food table (a few MB),
// small enough that reading one stays a matter of seconds.
inline constexpr std::uint64_t kMaxImportFileBytes = 64ull << 20;
// A row with more fields keeps only these (the rest are dropped and the row is marked).
inline constexpr std::size_t kMaxColumns = 1000;

enum class TextEncoding { kUTF8, kUTF8BOM, kUTF16LE, kUTF16BE, kWindows1252 };
std::string_view EncodingName(TextEncoding e);

// One row as read: its first physical line (1-based) and its fields as UTF-8.
struct CsvRow {
  std::int64_t line = 0;
  std::vector<std::string> fields;
  bool tooManyFields = false;  // the row had more than kMaxColumns fields
};

// The delimiter a text uses, from its first lines: the one of ',', ';', tab, '^' and '|' found the
// same number of times (outside `quote`d text) in the first line and the next ones, the most often in
// the first line; ',' when none is found.
char DetectDelimiter(std::string_view head, char quote = '"');

// The text quote a text uses: '~' when its first line begins with one (the USDA tables' `~…~^~…~`),
// '"' otherwise.
char DetectQuote(std::string_view head);

// How a table is to be read. `quote` 0 means fields are never quoted.
struct ReaderOptions {
  char delimiter = 0;                // 0: detected
  std::optional<char> quote;         // nullopt: detected; '\0': none
  std::uint64_t maxBytes = kMaxImportFileBytes;  // a larger file, or one that grows past it, is refused
};

// The option texts of the command line and the page: the delimiter is one character or "tab"; the
// quote one character or "none"; "" leaves either to detection. Each fails naming the option when the
// character is a letter, a digit, a line break or not a single ASCII character.
Result<char> ParseDelimiterOption(std::string_view text);
Result<std::optional<char>> ParseQuoteOption(std::string_view text);
// Fails when the delimiter and the quote are the same character.
Result<void> CheckReaderOptions(const ReaderOptions& o);

// A CSV file opened for reading; what `options` leaves open is detected from the first lines.
class CsvSource {
 public:
  static Result<CsvSource> Open(const std::string& path, ReaderOptions options = {});

  char delimiter() const { return delimiter_; }
  char quote() const { return quote_; }  // '\0': none
  TextEncoding encoding() const { return encoding_; }
  std::uint64_t size() const { return size_; }

  // Calls `onRow` for each row in file order (empty lines are no rows); it returns false to stop.
  // Lines end with LF, CRLF or a lone CR. `onProgress` (may be empty) gets the bytes read so far
  // after each block. Fails on a read error, on a quote that never closes, naming the line, or when
  // the file grew past the options' maxBytes while being read; rows before it have been handed over.
  Result<void> ForEachRow(const std::function<bool(CsvRow& row)>& onRow,
                          const std::function<void(std::uint64_t bytesRead)>& onProgress = {}) const;

 private:
  std::string path_;
  std::uint64_t size_ = 0;
  std::uint64_t maxBytes_ = kMaxImportFileBytes;
  char delimiter_ = ',';
  char quote_ = '"';
  TextEncoding encoding_ = TextEncoding::kUTF8;
};

}  // namespace corvane::import
