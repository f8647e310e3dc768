// Reading a CSV or TSV file row by row: size limit, text encoding, delimiter, quoting, line numbers.
#pragma once

#include <cstdint>
#include <functional>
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

// The delimiter a text uses, from its first lines: the one of ',', ';' and tab found the same
// number of times (outside quotes) in the first line and the next ones, the most often in the first
// line; ',' when none is found.
char DetectDelimiter(std::string_view head);

// A CSV file opened for reading. `delimiter` 0 detects it from the first lines.
class CsvSource {
 public:
  static Result<CsvSource> Open(const std::string& path, char delimiter = 0);

  char delimiter() const { return delimiter_; }
  TextEncoding encoding() const { return encoding_; }
  std::uint64_t size() const { return size_; }

  // Calls `onRow` for each row in file order (empty lines are no rows); it returns false to stop.
  // `onProgress` (may be empty) gets the bytes read so far after each block. Fails on a read error
  // or on a quote that never closes, naming the line; rows before it have been handed over.
  Result<void> ForEachRow(const std::function<bool(CsvRow& row)>& onRow,
                          const std::function<void(std::uint64_t bytesRead)>& onProgress = {}) const;

 private:
  std::string path_;
  std::uint64_t size_ = 0;
  char delimiter_ = ',';
  TextEncoding encoding_ = TextEncoding::kUTF8;
};

}  // namespace corvane::import
