// Reading CSV through libcsv, with the text converted to UTF-8 through GLib.
#include "import/csv_source.h"

#include <csv.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <fmt/format.h>

namespace corvane::import {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// A limit in MiB for messages, with one decimal when it is not a whole number.
std::string mebibytes(std::uint64_t bytes) {
  if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20);
  return fmt::format("{:.1f}", static_cast<double>(bytes) / (1 << 20));
}

// UTF-16 to UTF-8 over blocks that may split a character: what cannot be converted yet waits for
// the next block; a unit that is no character becomes U+FFFD.
class Utf16Decoder {
 public:
  explicit Utf16Decoder(bool bigEndian) : cd_(g_iconv_open("UTF-8", bigEndian ? "UTF-16BE" : "UTF-16LE")) {}
  ~Utf16Decoder() {
    if (cd_ != reinterpret_cast<GIConv>(-1)) g_iconv_close(cd_);
  }
  Utf16Decoder(const Utf16Decoder&) = delete;
  Utf16Decoder& operator=(const Utf16Decoder&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<GIConv>(-1); }

  // Appends the UTF-8 of `bytes` (after what the last call kept back) to `out`.
  void Decode(std::string_view bytes, std::string& out) {
    pending_.append(bytes);
    char* in = pending_.data();
    gsize inLeft = pending_.size();
    while (inLeft >= 2) {
      std::array<char, 16 * 1024> buf;
      char* o = buf.data();
      gsize outLeft = buf.size();
      gsize r = g_iconv(cd_, &in, &inLeft, &o, &outLeft);
      out.append(buf.data(), buf.size() - outLeft);
      if (r != static_cast<gsize>(-1)) break;
      if (errno == E2BIG) continue;
      if (errno == EILSEQ) {
        out += "\xEF\xBF\xBD";
        in += 2;
        inLeft -= 2;
        continue;
      }
      break;  // EINVAL: a character split at the end of the block
    }
    pending_.erase(0, pending_.size() - inLeft);
  }

 private:
  GIConv cd_;
  std::string pending_;
};

bool isValidUTF8Prefix(std::string_view s) {
  const gchar* end = nullptr;
  if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), &end)) return true;
  // A character cut by the end of the block is no fault.
  std::size_t rest = s.size() - static_cast<std::size_t>(end - s.data());
  return rest < 4 && s.size() == kBlockBytes;
}

// A field as UTF-8: bytes that are not valid UTF-8 are read as Windows-1252.
std::string toUTF8(const char* data, std::size_t len, bool windows1252) {
  if (len == 0) return {};
  if (!windows1252 && g_utf8_validate(data, static_cast<gssize>(len), nullptr)) return std::string(data, len);
  gsize written = 0;
  gchar* converted =
      g_convert(data, static_cast<gssize>(len), "UTF-8", "WINDOWS-1252", nullptr, &written, nullptr);
  if (converted == nullptr) {
    // The five bytes Windows-1252 leaves undefined: make the rest readable, never fail.
    converted = g_convert_with_fallback(data, static_cast<gssize>(len), "UTF-8", "ISO-8859-1", "?", nullptr,
                                        &written, nullptr);
    if (converted == nullptr) return std::string(len, '?');
  }
  std::string out(converted, written);
  g_free(converted);
  return out;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libcsv's blank test: a space, and a tab unless the tab separates fields.
int isSpace(unsigned char c) { return c == CSV_SPACE || c == CSV_TAB; }
int isSpaceOnly(unsigned char c) { return c == CSV_SPACE; }

// The parse state libcsv's callbacks fill.
struct ParseState {
  const std::function<bool(CsvRow&)>* onRow;
  bool windows1252 = false;
  std::int64_t line = 1;         // the physical line being fed
  std::int64_t lastRowLine = 0;  // the last line of the last complete row
  CsvRow row;
  bool stop = false;
};

void onField(void* data, std::size_t len, void* user) {
  auto& st = *static_cast<ParseState*>(user);
  const char* text = static_cast<const char*>(data);
  if (st.row.fields.empty() && !st.row.tooManyFields) {
    // The line the row began on: line ends inside a quoted field were counted already.
    std::int64_t ends = 0;
    for (std::size_t i = 0; text != nullptr && i < len; ++i) {
      ends += text[i] == '\n' || (text[i] == '\r' && (i + 1 == len || text[i + 1] != '\n'));
    }
    st.row.line = st.line - ends;
  }
  if (st.row.fields.size() >= kMaxColumns) {
    st.row.tooManyFields = true;
    return;
  }
  st.row.fields.push_back(toUTF8(text == nullptr ? "" : text, text == nullptr ? 0 : len, st.windows1252));
}

void onRowEnd(int, void* user) {
  auto& st = *static_cast<ParseState*>(user);
  st.lastRowLine = st.line;
  if (!st.stop && !(*st.onRow)(st.row)) st.stop = true;
  st.row = CsvRow{};
}

}  // namespace

std::string_view EncodingName(TextEncoding e) {
  switch (e) {
    case TextEncoding::kUTF8:
      return "UTF-8";
    case TextEncoding::kUTF8BOM:
      return "UTF-8 (BOM)";
    case TextEncoding::kUTF16LE:
      return "UTF-16LE";
    case TextEncoding::kUTF16BE:
      return "UTF-16BE";
    case TextEncoding::kWindows1252:
      return "Windows-1252";
  }
  return "";
}

char DetectQuote(std::string_view head) {
  const std::size_t start = head.find_first_not_of("\r\n");
  return start != std::string_view::npos && head[start] == '~' ? '~' : '"';
}

Result<char> ParseDelimiterOption(std::string_view text) {
  if (text.empty()) return '\0';
  if (text == "tab" || text == "\t") return '\t';
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (text.size() != 1 || c >= 0x80)
    return Fail(fmt::format("delimiter \"{}\": give one ASCII character or \"tab\"", text));
  if (g_ascii_isalnum(c) || c == '\n' || c == '\r' || c == ' ')
    return Fail(fmt::format("delimiter \"{}\": a letter, a digit, a space or a line break cannot separate fields",
                            text == "\n" ? "\\n" : text == "\r" ? "\\r" : std::string(text)));
  return static_cast<char>(c);
}

Result<std::optional<char>> ParseQuoteOption(std::string_view text) {
  if (text.empty()) return std::optional<char>();
  if (text == "none") return std::optional<char>('\0');
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (text.size() != 1 || c >= 0x80)
    return Fail(fmt::format("quote \"{}\": give one ASCII character or \"none\"", text));
  if (g_ascii_isalnum(c) || c == '\n' || c == '\r' || c == ' ' || c == '\t')
    return Fail(fmt::format("quote \"{}\": a letter, a digit, a space or a line break cannot quote text",
                            text == "\n" ? "\\n" : text == "\r" ? "\\r" : std::string(text)));
  return std::optional<char>(static_cast<char>(c));
}

Result<void> CheckReaderOptions(const ReaderOptions& o) {
  if (o.delimiter != 0 && o.quote && *o.quote == o.delimiter)
    return Fail(fmt::format("the delimiter and the quote are both \"{}\"; they must differ", o.delimiter));
  return {};
}

char DetectDelimiter(std::string_view head, char quote) {
  // Counts per line of each candidate outside quotes, for the first five lines.
  constexpr std::array<char, 5> kCandidates{';', '\t', ',', '^', '|'};
  std::vector<std::array<int, 5>> lines;
  std::array<int, 5> counts{};
  bool quoted = false;
  for (char c : head) {
    if (quote != 0 && c == quote) quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') {
      if (c == '\n' && std::ranges::all_of(counts, [](int n) { return n == 0; }) && !lines.empty())
        continue;  // the LF of a CRLF

      lines.push_back(counts);
      counts = {};
      if (lines.size() == 5) break;
      continue;
    }
    for (std::size_t i = 0; i < kCandidates.size(); ++i) counts[i] += c == kCandidates[i];
  }
  if (lines.size() < 5 && std::ranges::any_of(counts, [](int n) { return n > 0; })) lines.push_back(counts);
  if (lines.empty()) return ',';
  int best = -1, bestCount = 0;
  bool bestSteady = false;
  for (std::size_t i = 0; i < kCandidates.size(); ++i) {
    const int n = lines[0][i];
    if (n == 0) continue;
    const bool steady = std::ranges::all_of(lines, [&](const auto& l) { return l[i] == n; });
    if (best < 0 || (steady && !bestSteady) || (steady == bestSteady && n > bestCount)) {
      best = static_cast<int>(i);
      bestCount = n;
      bestSteady = steady;
    }
  }
  return best < 0 ? ',' : kCandidates[best];
}

Result<CsvSource> CsvSource::Open(const std::string& path, ReaderOptions options) {
  if (auto ok = CheckReaderOptions(options); !ok) return Fail(ok.error());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return Fail(SystemError("open", path, std::error_code(errno, std::generic_category())));
  if (!S_ISREG(st.st_mode)) return Fail(fmt::format("{} is not a regular file", path));
  CsvSource src;
  src.path_ = path;
  src.size_ = static_cast<std::uint64_t>(st.st_size);
  src.maxBytes_ = options.maxBytes;
  if (src.size_ > src.maxBytes_) {
    return Fail(fmt::format("the file is too large to import ({:.1f} MiB; at most {} MiB)",
                            static_cast<double>(src.size_) / (1 << 20), mebibytes(src.maxBytes_)));
  }
  if (src.size_ == 0) return Fail("the file is empty");
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return Fail(SystemError("open", path, std::error_code(errno, std::generic_category())));
  std::string head(kBlockBytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), f.get()));
  std::string_view h = head;
  std::string text;
  if (h.starts_with("\xEF\xBB\xBF")) {
    src.encoding_ = TextEncoding::kUTF8BOM;
    text = h.substr(3);
  } else if (h.starts_with("\xFF\xFE") || h.starts_with("\xFE\xFF")) {
    const bool be = h.starts_with("\xFE\xFF");
    src.encoding_ = be ? TextEncoding::kUTF16BE : TextEncoding::kUTF16LE;
    Utf16Decoder dec(be);
    if (!dec.ok()) return Fail("UTF-16 text cannot be converted on this system");
    dec.Decode(h.substr(2), text);
  } else if (h.find('\0') != std::string_view::npos) {
    return Fail("the file is not a text table (it holds binary data)");
  } else {
    src.encoding_ = isValidUTF8Prefix(h) ? TextEncoding::kUTF8 : TextEncoding::kWindows1252;
    text = head;
  }
  if (text.find('\0') != std::string::npos)
    return Fail("the file is not a text table (it holds binary data)");
  src.quote_ = options.quote ? *options.quote : DetectQuote(text);
  src.delimiter_ = options.delimiter != 0 ? options.delimiter : DetectDelimiter(text, src.quote_);
  if (src.delimiter_ == src.quote_) src.quote_ = src.quote_ == '"' ? '\0' : '"';
  return src;
}

Result<void> CsvSource::ForEachRow(const std::function<bool(CsvRow&)>& onRow,
                                   const std::function<void(std::uint64_t)>& onProgress) const {
  File f(std::fopen(path_.c_str(), "rb"));
  if (!f) return Fail(SystemError("read", path_, std::error_code(errno, std::generic_category())));
  csv_parser parser{};
  if (csv_init(&parser, 0) != 0) return Fail("the CSV reader could not start");
  std::unique_ptr<csv_parser, void (*)(csv_parser*)> freeParser(&parser, csv_free);
  csv_set_delim(&parser, static_cast<unsigned char>(delimiter_));
  csv_set_quote(&parser, static_cast<unsigned char>(quote_));  // 0: no text holds it (binary is refused)
  csv_set_space_func(&parser, delimiter_ == '\t' ? isSpaceOnly : isSpace);

  ParseState st;
  st.onRow = &onRow;
  st.windows1252 = encoding_ == TextEncoding::kWindows1252;
  std::unique_ptr<Utf16Decoder> utf16;
  std::size_t skip = 0;
  if (encoding_ == TextEncoding::kUTF8BOM) skip = 3;
  if (encoding_ == TextEncoding::kUTF16LE || encoding_ == TextEncoding::kUTF16BE) {
    utf16 = std::make_unique<Utf16Decoder>(encoding_ == TextEncoding::kUTF16BE);
    skip = 2;
  }
  std::string block(kBlockBytes, '\0'), text;
  std::uint64_t total = 0;
  bool afterCR = false;
  auto feed = [&](std::string_view part) -> Result<void> {
    if (csv_parse(&parser, part.data(), part.size(), onField, onRowEnd, &st) != part.size())
      return Fail(fmt::format("line {}: {}", st.line, csv_strerror(csv_error(&parser))));
    return {};
  };
  while (!st.stop) {
    std::size_t n = std::fread(block.data(), 1, block.size(), f.get());
    if (n == 0) {
      if (std::ferror(f.get()))
        return Fail(SystemError("read", path_, std::error_code(errno, std::generic_category())));
      break;
    }
    std::string_view bytes(block.data(), n);
    if (total == 0) bytes.remove_prefix(std::min(skip, bytes.size()));
    total += n;
    // The size was checked when the file opened; a file another program keeps writing is read up to
    // the limit and refused there.
    if (total > maxBytes_)
      return Fail(fmt::format("the file grew beyond {} MiB while it was read", mebibytes(maxBytes_)));
    std::string_view chunk = bytes;
    if (utf16) {
      text.clear();
      utf16->Decode(bytes, text);
      chunk = text;
    }
    // Fed a line at a time, so the callbacks know the line they are on. A line ends with LF, CRLF
    // or a lone CR; the LF of a CRLF split between blocks ends no second line.
    while (!chunk.empty() && !st.stop) {
      if (afterCR && chunk.front() == '\n') {
        if (auto fed = feed(chunk.substr(0, 1)); !fed) return fed;
        chunk.remove_prefix(1);
        afterCR = false;
        continue;
      }
      afterCR = false;
      const std::size_t end = chunk.find_first_of("\r\n");
      std::size_t len = end == std::string_view::npos ? chunk.size() : end + 1;
      if (end != std::string_view::npos && chunk[end] == '\r') {
        if (end + 1 < chunk.size() && chunk[end + 1] == '\n') {
          len = end + 2;
        } else if (end + 1 == chunk.size()) {
          afterCR = true;
        }
      }
      if (auto fed = feed(chunk.substr(0, len)); !fed) return fed;
      if (end != std::string_view::npos) ++st.line;
      chunk.remove_prefix(len);
    }
    if (onProgress) onProgress(total);
  }
  if (st.stop) return {};
  // libcsv's state at the end: a field begun (2) inside quotes is a quote that never closed.
  constexpr int kFieldBegun = 2;
  if ((parser.pstate == kFieldBegun && parser.quoted) || csv_fini(&parser, onField, onRowEnd, &st) != 0) {
    return Fail(
        fmt::format("line {}: a quoted field never closes (a quote mark is missing)", st.lastRowLine + 1));
  }
  return {};
}

}  // namespace corvane::import
