// The food table import: rows to foods through the editor's rules, saved in chunks as one batch.
#include "import/food_import.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <glib.h>

#include "base/fileio.h"
#include "base/number_text.h"
#include "base/text.h"
#include "models/clean_name.h"
#include "models/food_fields.h"
#include "models/limits.h"
#include "models/name_key.h"
#include "storage/food_files.h"

namespace corvane::import {
namespace {

using models::FoodItem;
using nlohmann::json;

// Rows saved per hold of the store lock: the page's calls get their turn between chunks.
constexpr std::size_t kChunkRows = 250;
// Highest value of a nutrient other than energy, in grams; checked once more after fibre is added
// to the carbohydrate.
constexpr double kMaxGrams = 100;
// A journal larger than this is no record of ours.
constexpr std::size_t kMaxJournalBytes = std::size_t{1} << 30;

// Finds the key in the table of member pointers and returns a pointer into `f`, so a write through
// it changes the food. A key that is no name field gives null, and callers dereference the result
// directly: pass a key already known to be a name field.
std::string* nameMember(FoodItem& f, std::string_view key) {
  for (const auto& n : models::kFoodNames) {
    if (key == n.key) return &(f.*(n.field));
  }
  return nullptr;
}

// Same lookup and same precondition as nameMember, over the number fields.
double* numberMember(FoodItem& f, std::string_view key) {
  for (const auto& n : models::kFoodNumbers) {
    if (key == n.key) return &(f.*(n.field));
  }
  return nullptr;
}

bool* flagMember(FoodItem& f, std::string_view key) {
  for (const auto& n : models::kFoodFlags) {
    if (key == n.key) return &(f.*(n.field));
  }
  return nullptr;
}

// The line stays 0 here; the skip lambda in ImportFoods fills it in. The key reaches the summary
// as reason_key beside the English text, and `args` holds the values that belong to it.
SkippedRow skipOf(std::string key, std::string reason, std::map<std::string, std::string> args = {}) {
  return SkippedRow{0, std::move(reason), "import.skip." + std::move(key), std::move(args)};
}

// The limits are written out here as text and not taken from models/limits.h, so a changed limit
// has to be changed here as well.
SkippedRow refusalSkip(models::Refusal r) {
  switch (r) {
    case models::Refusal::kNameTooLong:
      return skipOf("nameTooLong", "a name or the brand is longer than 200 characters", {{"max", "200"}});
    case models::Refusal::kNotesTooLong:
      return skipOf("notesTooLong", "the notes are longer than 10,000 characters", {{"max", "10000"}});
    default:
      return skipOf("notSaved", "the food cannot be saved", {{"detail", ""}});
  }
}

// The key under which a row finds the food it updates by name: its name in the names language and brand.
std::string matchKey(const std::string& name, const std::string& brand) {
  // The separator keeps the two parts apart: without it, "ab" with brand "c" and "a" with brand
  // "bc" would give one key. The index and the lookup both have to build their keys here.
  return models::NameKey(name) + '\x1f' + models::NameKey(models::NormalizeBrand(brand));
}
// The source is compared without regard to case, the code with it; outer spaces count in neither.
// The source is part of the key because two tables may use the same code for different foods.
std::string codeKey(const std::string& source, const std::string& code) {
  return text::ToLower(text::TrimSpace(source)) + '\x1f' + text::TrimSpace(code);
}

// A cell as the export wrote it: the apostrophe that kept a spreadsheet from reading it as a formula
// comes off.
std::string_view unguarded(std::string_view cell) {
  // The apostrophe goes just when a character that can start a formula follows: "'=A1" becomes
  // "=A1", while a name such as "'n roll" keeps its own. The result is a view into the caller's
  // text.
  if (cell.size() >= 2 && cell[0] == '\'' && std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos)
    cell.remove_prefix(1);
  return cell;
}

// "CHEESE,CHEDDAR" as "Cheese, cheddar": a name with letters and none of them lower case is lowered,
// its first letter raised, and a comma gets a space after it. Other names stay as they are.
std::string sentenceCase(const std::string& name) {
  // The text is walked as UTF-8 and has to be valid. One lower-case letter anywhere is enough to
  // hand the name back as it is.
  bool letters = false;
  for (const char* p = name.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (g_unichar_islower(c)) return name;
    letters = letters || g_unichar_isupper(c);
  }
  // Digits, signs and scripts without case leave nothing to lower.
  if (!letters) return name;
  gchar* lowered = g_utf8_strdown(name.c_str(), static_cast<gssize>(name.size()));
  std::string low = lowered != nullptr ? lowered : name;
  g_free(lowered);
  std::string out;
  bool first = true;
  // `first` lasts until a letter has been raised, so leading digits and signs pass through: "2%
  // MILK" is lowered to "2% milk" and comes out as "2% Milk".
  for (std::size_t i = 0; i < low.size(); ++i) {
    if (first && static_cast<unsigned char>(low[i]) < 0x80 && g_ascii_isalpha(low[i])) {
      out += g_ascii_toupper(low[i]);
      first = false;
      continue;
    }
    // A character of several bytes has to be raised whole. For "éclair" the next character starts
    // at byte 2, so `i` is set to 1 and the loop's own step moves it to 2.
    if (first && static_cast<unsigned char>(low[i]) >= 0x80) {
      const char* p = low.c_str() + i;
      const char* next = g_utf8_next_char(p);
      gchar buf[8] = {};
      const int n = g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(p)), buf);
      out.append(buf, static_cast<std::size_t>(n));
      i = static_cast<std::size_t>(next - low.c_str()) - 1;
      first = false;
      continue;
    }
    out += low[i];
    if (low[i] == ',' && i + 1 < low.size() && low[i + 1] != ' ') out += ' ';
  }
  return out;
}

// What one row's reading found besides the values.
struct RowFacts {
  // Cells read as 0 because they hold a trace mark instead of a number.
  std::size_t traces = 0;
  // Added to the summary once the row is known to go in, so a skipped row does not count here.
  std::vector<std::string> empty;  // the value fields whose cell is empty
  bool energyEmpty = false;        // kcal is mapped and its cell empty
  std::string id;                  // the id cell, when mapped
};

// A row read into the mapped fields of a food; the fields not mapped stay as in `food`.
struct RowReader {
  // The reader holds references, so the map, the styles and the catalogue of nations must outlive
  // it. An update applies the same row twice: to an empty food to check it and find its target,
  // then to a copy of the food it updates.
  const std::vector<ColumnMap>& map;
  const std::vector<DecimalStyle>& styles;  // per column
  const nations::Catalog& nations;

  // Applies the row to `food`; fails with the reason the row is skipped.
  std::optional<SkippedRow> Apply(const CsvRow& row, FoodItem& food, RowFacts& facts) const {
    // Fibre may stand in a later column than the carbohydrate, so both are remembered and added
    // after the loop. After a failure `food` holds the columns read before the bad one and has to
    // be dropped.
    double fibre = 0;
    const ColumnMap* available = nullptr;
    for (const ColumnMap& m : map) {
      // A column the row does not reach reads as an empty cell.
      const std::string_view cell =
          unguarded(m.column < row.fields.size() ? std::string_view(row.fields[m.column]) : std::string_view());
      const ImportField* f = FindImportField(m.field);
      if (f == nullptr) continue;
      const bool blank = text::TrimSpace(cell).empty();
      switch (f->kind) {
        // The id is not written to the food here: ImportFoods decides whether it names an existing
        // food, can be taken for a new one, or gives way to a generated id.
        case FieldKind::kId:
          facts.id = text::TrimSpace(cell);
          break;
        case FieldKind::kName:
          *nameMember(food, m.field) = models::CleanName(cell);
          break;
        case FieldKind::kText:
          // A text field other than brand and source ends up in the notes, so a new one needs a
          // branch of its own. The notes skip the name cleaning and keep their spaces and line
          // breaks.
          if (m.field == "brand") {
            food.Brand = models::NormalizeBrand(models::CleanName(cell));
          } else if (m.field == "source") {
            food.Source = models::CleanName(cell);
          } else {
            food.Notes = std::string(cell);
          }
          break;
        case FieldKind::kCode:
          food.SourceCode = text::TrimSpace(cell);
          break;
        case FieldKind::kPercent:
        case FieldKind::kNumber:
        case FieldKind::kQuantity: {
          // An empty quantity is no missing measurement: it falls back to 100 further down.
          if (blank && f->kind != FieldKind::kQuantity) facts.empty.push_back(m.field);
          if (blank && m.field == "kcal") facts.energyEmpty = true;
          // No percentage differs from 0 percent, so an empty cell clears the value. On an update
          // this also takes away the one the food had.
          if (blank && f->kind == FieldKind::kPercent) {
            food.RefusePct.reset();
            break;
          }
          const DecimalStyle style = m.column < styles.size() ? styles[m.column] : DecimalStyle::kAuto;
          auto v = ReadNumberCell(cell, m.unit, style);
          if (!v) {
            // The two failures are told apart by the wording of the error, so this text has to
            // stay in step with the message ReadNumberCell gives.
            const bool neither = v.error().message.find("fits neither") != std::string::npos;
            return skipOf(neither ? "ambiguousNumber" : "notNumber",
                          fmt::format("{}: {}", m.field, v.error().message),
                          {{"field", m.field}, {"value", text::TrimSpace(cell)}});
          }
          facts.traces += v->trace;
          const double x = v->number;
          // The limit applies after the unit conversion: 60000 in a mg column is 60 g and passes,
          // 250000 is 250 g and is refused.
          const double max = f->kind == FieldKind::kQuantity  ? static_cast<double>(models::kMaxQuantityGrams)
                             : f->kind == FieldKind::kPercent ? models::kMaxRefusePct
                             : m.field == "kcal"              ? models::kMaxKcalPer100g
                                                              : kMaxGrams;
          if (!std::isfinite(x) || x < 0 || x > max) {
            return skipOf("outOfRange",
                          fmt::format("{}: {} is out of range (0 to {})", m.field, text::TrimSpace(cell), max),
                          {{"field", m.field}, {"value", text::TrimSpace(cell)}, {"max", fmt::format("{}", max)}});
          }
          if (f->kind == FieldKind::kQuantity) {
            // An empty cell was read as 0, so it has to be told from a written 0 here. Fractions
            // are rounded to whole grams: 12.5 becomes 13.
            food.DefaultQuantity = blank ? 100 : static_cast<std::int64_t>(std::llround(x));
          } else if (f->kind == FieldKind::kPercent) {
            food.RefusePct = x;
          } else {
            *numberMember(food, m.field) = x;
            // The fibre to add comes from this row alone; a value the food already had plays no
            // part in the sum.
            if (m.field == "fibers") fibre = x;
            if (m.field == "total_carbs" && m.available) available = &m;
          }
          break;
        }
        case FieldKind::kFlag: {
          auto v = ReadFlagCell(cell);
          if (!v) {
            return skipOf("notFlag", fmt::format("{}: {}", m.field, v.error().message),
                          {{"field", m.field}, {"value", text::TrimSpace(cell)}});
          }
          *flagMember(food, m.field) = *v;
          break;
        }
        case FieldKind::kNations: {
          json codes = json::array();
          std::string code;
          // The added space ends the last code, so it needs no handling after the loop: "IT, FR "
          // gives IT and FR. Separators in a row produce no empty codes.
          for (char c : std::string(cell) + " ") {
            if (c == ' ' || c == ',' || c == ';' || c == '|' || c == '/') {
              if (!code.empty()) codes.push_back(code);
              code.clear();
            } else {
              code += c;
            }
          }
          // Codes are added to those the food has and none is taken away, which is how an update
          // keeps its nations.
          for (auto& c : nations.NormalizeNationCodes(codes)) {
            if (std::ranges::find(food.NationCodes, c) == food.NationCodes.end())
              food.NationCodes.push_back(c);
          }
          break;
        }
      }
    }
    // Available carbohydrate plus the fibre is the carbohydrate the catalogue holds.
    if (available != nullptr) {
      // Rounding to six decimals drops the noise of binary fractions: 0.1 + 0.2 is kept as 0.3 and
      // not as 0.30000000000000004.
      food.TotalCarbs = std::round((food.TotalCarbs + fibre) * 1e6) / 1e6;
      // Both parts passed their own check, but the sum may still be too large: 70 and 40 give 110.
      if (food.TotalCarbs > kMaxGrams) {
        return skipOf("outOfRange", fmt::format("total_carbs: {} with the fibre is out of range (0 to 100)",
                                                text::FormatFloat(food.TotalCarbs)),
                      {{"field", "total_carbs"}, {"value", text::FormatFloat(food.TotalCarbs)}, {"max", "100"}});
      }
    }
    return std::nullopt;
  }
};

// A row without cells counts as blank too, since all_of holds for an empty list.
bool blankRow(const CsvRow& row) {
  return std::ranges::all_of(row.fields, [](const std::string& f) { return text::TrimSpace(f).empty(); });
}

// A food waiting to be written: new, or the update of a food whose earlier content is `before` and
// whose file was `expected` (its content hash) when the import read it.
struct Pending {
  // Kept with the food because a failure shows up at the write, long after the row has been read.
  std::int64_t line;
  FoodItem food;
  // Tells the two kinds apart in flush: with a value the food is an update, without one it is new
  // and `expected` is empty.
  std::optional<FoodItem> before;
  std::string expected;
};

// UTC to the second, marked with Z, so the time in the journal does not depend on the machine's
// time zone.
std::string isoNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// The import's journal: created on the first write, then one line appended (and flushed to disk)
// per chunk, before the chunk's foods are written.
class Journal {
 public:
  // Nothing is opened yet. An import that comes to no write leaves the last journal, and the undo
  // it allows, in place.
  explicit Journal(std::string path) : path_(std::move(path)) {}
  // The destructor closes the descriptor, so a copy would close it twice.
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The first call empties the file and writes the header line; later calls ignore `header` and
  // add their own line.
  Result<void> Append(const json& header, const json& line) {
    if (fd_ < 0) {
      // A new import replaces the last one's record (and an older version's).
      std::error_code ec;
      // The error is ignored because the old record is usually absent. If it stayed,
      // ReadLastImport and UndoLastImport would fall back to it whenever the journal could not be
      // read.
      std::filesystem::remove((std::filesystem::path(path_).parent_path() / kBatchFileName), ec);
      // O_TRUNC drops the previous import's lines, so just the latest import can be undone.
      // O_NOFOLLOW makes the open fail if the path is a symbolic link.
      fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd_ < 0) return Fail(SystemError("write", path_, std::error_code(errno, std::generic_category())));
      if (auto ok = write(header.dump() + "\n"); !ok) return ok;
    }
    return write(line.dump() + "\n");
  }

 private:
  Result<void> write(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
      // A write may take part of the text or be interrupted by a signal; the loop goes on with the
      // rest. A count of 0 is treated as a failure, or the loop might not end.
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Fail(SystemError("write", path_, std::error_code(errno, std::generic_category())));
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The line has to be on disk before the foods are written. After a power cut there could
    // otherwise be changed foods that the journal does not name, and the undo would miss them.
    if (::fdatasync(fd_) != 0)
      return Fail(SystemError("write", path_, std::error_code(errno, std::generic_category())));
    return {};
  }
  std::string path_;
  // -1 until the first Append has opened the file.
  int fd_ = -1;
};

// Each column's way of writing numbers, from the cells of the value fields it fills; a column that
// shows none takes the file's.
std::vector<DecimalStyle> decideStyles(const std::vector<std::array<std::size_t, 2>>& evidence) {
  // In each pair, index 0 counts the cells that show a decimal comma and index 1 those that show a
  // dot.
  std::size_t comma = 0, dot = 0;
  for (const auto& e : evidence) {
    comma += e[0];
    dot += e[1];
  }
  auto pick = [](std::size_t c, std::size_t d) {
    if (c == 0 && d == 0) return DecimalStyle::kAuto;
    // The majority decides and a tie goes to the dot: 3 against 1 is comma, 2 against 2 is dot.
    return c > d ? DecimalStyle::kComma : DecimalStyle::kDot;
  };
  const DecimalStyle file = pick(comma, dot);
  std::vector<DecimalStyle> out;
  // With pairs {5, 0} and {0, 0} the file's style is comma, so the second column takes comma too
  // and "1.200" in it reads as 1200.
  for (const auto& e : evidence) {
    const DecimalStyle own = pick(e[0], e[1]);
    out.push_back(own == DecimalStyle::kAuto ? file : own);
  }
  return out;
}

}  // namespace

bool LooksLikeHeader(const std::vector<std::string>& first, const std::vector<std::vector<std::string>>& next) {
  // ReadNumberCell reads an empty cell as 0 and also accepts words such as "tr", so neither its
  // success nor its value proves a number; hence the check for emptiness and the list of allowed
  // characters.
  auto isNumber = [](const std::string& cell) {
    std::string t = text::TrimSpace(cell);
    if (t.empty()) return false;
    return ReadNumberCell(t, Unit::kNone).has_value() &&
           t.find_first_not_of("0123456789.,+-eE ") == std::string::npos;
  };
  // A table of words only (no row holds a number) keeps the usual header row.
  (void)next;
  // One number in the first row makes it data: "Apple", "52" is a food, "Name", "kcal" a header.
  return !std::ranges::any_of(first, isNumber);
}

nlohmann::json ImportSummary::ToJson() const {
  json skippedList = json::array();
  for (const auto& s : firstSkipped) {
    skippedList.push_back({{"line", s.line}, {"reason", s.reason}, {"reason_key", s.key}, {"args", s.args}});
  }
  json m = json::array();
  // Columns go out counted from 0, unlike in the error texts, which count from 1.
  for (const auto& c : map) {
    m.push_back({{"field", c.field}, {"column", c.column}, {"unit", UnitName(c.unit)}, {"available", c.available}});
  }
  auto named = [](const std::vector<NamedFood>& list) {
    json out = json::array();
    for (const auto& n : list) {
      json e = {{"id", n.id}, {"name", n.name}};
      if (n.line > 0) e["line"] = n.line;
      out.push_back(std::move(e));
    }
    return out;
  };
  return {{"added", added},
          {"updated", updated},
          {"unchanged", unchanged},
          {"skipped", skipped},
          {"traces", traces},
          {"first_skipped", skippedList},
          {"not_measured", notMeasured},
          {"no_energy", {{"count", noEnergy}, {"names", noEnergyNames}}},
          {"same_name", named(sameName)},
          {"changed_since", named(changedSince)},
          {"hidden", {{"count", hidden}, {"nations", hiddenNations}}},
          {"map", m},
          {"cancelled", cancelled},
          {"wrote", wrote},
          {"stopped", stopped}};
}

nlohmann::json ImportPreview::ToJson() const {
  json m = json::array();
  for (const auto& c : guessed) {
    m.push_back({{"field", c.field}, {"column", c.column}, {"unit", UnitName(c.unit)}, {"available", c.available}});
  }
  // A quote of 0 would put a NUL character into the text, so it goes out as an empty string.
  return {{"delimiter", std::string(1, delimiter)},
          {"quote", quote == 0 ? std::string() : std::string(1, quote)},
          {"has_header", hasHeader},
          {"encoding", EncodingName(encoding)},
          {"header", header},
          {"rows", rows},
          {"guessed", m},
          {"names_lang", namesLang},
          {"presets", [this] {
             json list = json::array();
             for (const auto& [id, name] : presets) list.push_back({{"id", id}, {"name", name}});
             return list;
           }()}};
}

// Fills in from the preset what the caller left open; what was given wins. A second call changes
// nothing more, which matters because ImportFoods passes its completed options to PreviewImport,
// and that calls this again.
Result<ImportOptions> WithPreset(ImportOptions opts) {
  if (opts.preset.empty()) return opts;
  const Preset* preset = FindPreset(opts.preset);
  if (preset == nullptr) {
    std::string known;
    for (const auto& p : Presets()) known += (known.empty() ? "" : ", ") + p.id;
    return Fail(fmt::format("preset \"{}\" is unknown (known: {})", opts.preset, known));
  }
  if (opts.reader.delimiter == 0) opts.reader.delimiter = preset->delimiter;
  // The quote is an optional, so a quote given as 0 is kept and not taken for one left open.
  if (!opts.reader.quote) opts.reader.quote = preset->quote;
  if (!opts.header) opts.header = preset->header;
  if (opts.source.empty()) opts.source = preset->source;
  if (opts.namesLang.empty()) opts.namesLang = preset->names;
  return opts;
}

// Reads the first rows, settles whether they start with a header, then the names language, and
// maps the columns from both. ImportFoods calls this too, so the mapping a user sees in the
// preview is made the same way as the one the import falls back to.
Result<ImportPreview> PreviewImport(const std::string& path, const ImportOptions& given) {
  auto withPreset = WithPreset(given);
  if (!withPreset) return Fail(withPreset.error());
  const ImportOptions& opts = *withPreset;
  auto src = CsvSource::Open(path, opts.reader);
  if (!src) return Fail(src.error());
  ImportPreview p;
  p.delimiter = src->delimiter();
  p.quote = src->quote();
  p.encoding = src->encoding();
  std::vector<std::vector<std::string>> rows;
  auto read = src->ForEachRow([&](CsvRow& row) {
    if (blankRow(row)) return true;
    rows.push_back(std::move(row.fields));
    // Reads one row more than is shown, since the first may turn out to be the header: with a
    // limit of 20, reading stops at the 21st.
    return rows.size() <= kPreviewRows;
  });
  // A read error after some good rows is let pass, and the preview shows what could be read.
  if (!read && rows.empty()) return Fail(read.error());
  if (rows.empty()) return Fail("the file holds no rows");
  p.hasHeader = opts.header ? *opts.header
                            : LooksLikeHeader(rows.front(), {rows.begin() + 1, rows.end()});
  if (p.hasHeader) {
    p.header = rows.front();
    rows.erase(rows.begin());
  } else {
    // Without a header the columns are named "1", "2" and so on, up to the widest row read, so
    // `header` gives the number of columns either way.
    std::size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    for (std::size_t i = 1; i <= width; ++i) p.header.push_back(std::to_string(i));
  }
  // Without a header nothing was taken off, so the extra row goes here.
  if (rows.size() > kPreviewRows) rows.resize(kPreviewRows);
  p.rows = std::move(rows);
  p.namesLang = opts.namesLang.empty() ? GuessNamesLanguage(p.hasHeader ? p.header : std::vector<std::string>{})
                                       : opts.namesLang;
  // WithPreset has refused unknown presets by now, so the lookup cannot give null.
  if (!opts.preset.empty()) {
    auto mapped = PresetMapping(*FindPreset(opts.preset), p.header);
    if (!mapped) return Fail(mapped.error());
    p.guessed = std::move(*mapped);
  } else if (p.hasHeader) {
    p.guessed = GuessMapping(p.header, p.namesLang);
    // Headings alone can mistake a code column for the names; the cells below them settle it.
    FixCodeColumns(p.guessed, p.rows);
  } else {
    p.guessed = GuessMappingFromCells(p.rows, p.namesLang);
  }
  for (const auto& preset : Presets()) {
    if (PresetMatches(preset, p.hasHeader, p.header, p.rows)) p.presets.emplace_back(preset.id, preset.name);
  }
  return p;
}

Result<std::vector<std::string>> ResolveNations(const std::vector<std::string>& nationCodes,
                                                const nations::Catalog& nations) {
  // One unknown code fails the whole list. Duplicates are dropped after normalising, so two
  // spellings of one nation count once, and the order given is kept.
  std::vector<std::string> out;
  for (const auto& c : nationCodes) {
    std::string code = nations.NormalizeNationCode(json(text::TrimSpace(c)));
    if (code.empty()) return Fail(fmt::format("unknown nation code \"{}\"", c));
    if (std::ranges::find(out, code) == out.end()) out.push_back(code);
  }
  return out;
}

// Reads the table in three goes: its first rows for header and mapping, the whole for the number
// styles, the whole again for the foods. onRow turns each row into a skip, an unchanged count or
// an entry in `pending`; flush writes full chunks and, at the end, the rest. Trouble before the
// foods are read is returned as an error; later trouble goes into `stopped` beside the counts,
// because foods may already be written.
Result<ImportSummary> ImportFoods(storage::Store& store, const nations::Catalog& nations,
                                  const std::string& path, const ImportOptions& given,
                                  const std::string& journalFile, ImportProgress* progress) {
  auto withPreset = WithPreset(given);
  if (!withPreset) return Fail(withPreset.error());
  ImportOptions opts = std::move(*withPreset);
  auto src = CsvSource::Open(path, opts.reader);
  if (!src) return Fail(src.error());
  // Checked before the foods are read, so a mistyped nation cannot stop an import halfway.
  auto fixedNations = ResolveNations(opts.nations, nations);
  if (!fixedNations) return Fail(fixedNations.error());
  if (progress != nullptr) progress->totalBytes = src->size();

  // The header (or its absence) and the mapping, from the first rows.
  auto preview = PreviewImport(path, opts);
  if (!preview) return Fail(preview.error());
  const bool hasHeader = preview->hasHeader;
  opts.namesLang = preview->namesLang;
  const std::vector<std::string>& header = preview->header;
  // A map from the caller replaces the guess as a whole; the two are not mixed.
  std::vector<ColumnMap> map = opts.map ? *opts.map : preview->guessed;
  // Without a header the width is known from the preview's rows alone, and later rows may be
  // wider, so the check is left to each row.
  for (const auto& m : map) {
    if (m.column >= header.size() && hasHeader) {
      return Fail(fmt::format("{} is mapped to column {}, but the file has {}", m.field, m.column + 1,
                              header.size()));
    }
  }
  if (std::ranges::none_of(map, [](const ColumnMap& m) { return m.field.starts_with("name_"); }))
    return Fail("no column is mapped to a name (map one with name_en=COLUMN or the like)");
  // The header's width or the last mapped column, whichever is larger: without a header, columns 0
  // and 4 need 5 cells. Rows that pass the length check in onRow can be indexed by each mapped
  // column.
  std::size_t needed = hasHeader ? header.size() : 0;  // cells a row must have
  for (const auto& m : map) needed = std::max(needed, m.column + 1);
  const bool idMapped = std::ranges::any_of(map, [](const ColumnMap& m) { return m.field == "id"; });
  const bool validatedMapped = std::ranges::any_of(map, [](const ColumnMap& m) { return m.field == "validated"; });

  // How each column writes its numbers, from every cell of the value fields (one quick read).
  std::vector<std::array<std::size_t, 2>> evidence(needed);
  {
    bool first = hasHeader;
    (void)src->ForEachRow([&](CsvRow& row) {
      if (first) {
        first = false;
        return true;
      }
      for (const auto& m : map) {
        // Quantity columns do not vote; without evidence of their own they take the file's style.
        // `needed` covers each mapped column, so the index into `evidence` is in range.
        const ImportField* f = FindImportField(m.field);
        if (f == nullptr || m.column >= row.fields.size() ||
            (f->kind != FieldKind::kNumber && f->kind != FieldKind::kPercent))
          continue;
        const DecimalStyle s = DecimalStyleOf(row.fields[m.column]);
        if (s != DecimalStyle::kAuto) ++evidence[m.column][s == DecimalStyle::kComma ? 0 : 1];
      }
      return true;
    });
  }
  const std::vector<DecimalStyle> styles = decideStyles(evidence);

  auto catalogue = store.LoadFoods();
  if (!catalogue) return Fail(catalogue.error());
  // The indexes below hold positions in this vector, so it must not grow or change order from here
  // on; updates are put back in place.
  std::vector<FoodItem> foods = std::move(*catalogue);
  // Used for matching by name when the names language has no field of its own.
  std::string nameKey = "name_en";
  {
    std::string code = text::ToLower(opts.namesLang);
    // The field for Spanish names is looked up under sp.
    if (code == "es") code = "sp";
    if (FindImportField("name_" + code) != nullptr) nameKey = "name_" + code;
  }
  // The catalogue's foods by id, by source and code, and by name and brand.
  std::unordered_map<std::string, std::size_t> byId, byCode, byName;
  std::unordered_set<std::string> taken;
  // try_emplace keeps the first food of a key, so when two share a source and code, the earlier
  // one is updated.
  for (std::size_t i = 0; i < foods.size(); ++i) {
    byId.try_emplace(foods[i].Id, i);
    if (!foods[i].SourceCode.empty()) byCode.try_emplace(codeKey(foods[i].Source, foods[i].SourceCode), i);
    if (opts.updateSameName) {
      // Of several foods of one name, the user's own (no source) is the one a same-name row updates.
      auto [it, fresh] = byName.try_emplace(matchKey(*nameMember(foods[i], nameKey), foods[i].Brand), i);
      // If the food found first has a source and this one has none, this one takes its place;
      // between two without a source the first stays.
      if (!fresh && !foods[it->second].Source.empty() && foods[i].Source.empty()) it->second = i;
    }
    taken.insert(foods[i].Id);
  }
  std::unordered_set<std::string> workingSet(opts.workingNations.begin(), opts.workingNations.end());
  std::set<std::string> hiddenNations;

  ImportSummary sum;
  std::vector<Pending> pending;
  // Opened by the first flush under the store's lock and kept for the chunks after it.
  std::optional<storage::FoodFilesBatch> files;
  Journal journal(journalFile);
  const json journalHeader = {{"file", std::filesystem::path(path).filename().string()},
                              {"path", path},
                              {"time", isoNow()},
                              {"source", opts.source}};
  // The last id generated in this run, from which the next one is made; ids taken from the file do
  // not change it.
  std::string lastId;
  // onRow can just return false to stop the reading, so the reason is carried out of it here.
  std::optional<Error> writeError;

  // Counts each skip, but keeps details of the first few so the summary stays small for a table
  // that is wrong throughout.
  auto skip = [&](std::int64_t line, SkippedRow why) {
    ++sum.skipped;
    if (sum.firstSkipped.size() < kListedSkips) {
      why.line = line;
      sum.firstSkipped.push_back(std::move(why));
    }
  };
  // Counts a food that none of the working nations would show: with IT as the working set, a food
  // for FR and DE is hidden and both codes are noted. Without a working set, or without nations on
  // the food, nothing is counted.
  auto countHidden = [&](const FoodItem& food) {
    if (workingSet.empty() || food.NationCodes.empty()) return;
    if (std::ranges::any_of(food.NationCodes, [&](const std::string& c) { return workingSet.contains(c); }))
      return;
    ++sum.hidden;
    hiddenNations.insert(food.NationCodes.begin(), food.NationCodes.end());
  };
  // Writes the pending foods in one hold of the store lock, each update checked against the file
  // the import read, after the journal names them.
  auto flush = [&]() -> Result<void> {
    // A dry run gets no further than this, so it neither opens the journal nor touches the record
    // of the last import.
    if (pending.empty() || opts.dryRun) {
      for (const Pending& p : pending) countHidden(p.food);
      pending.clear();
      return {};
    }
    auto saved =
        store.WithFoodsFolder([&](const std::string& dir, const nations::Catalog& cat) -> Result<void> {
          if (!files) {
            auto opened = storage::FoodFilesBatch::Open(dir, cat);
            if (!opened) return Fail(opened.error());
            files.emplace(std::move(*opened));
          }
          std::vector<const Pending*> chunk;
          json added = json::array(), updated = json::array();
          for (const Pending& p : pending) {
            if (p.before) {
              // A file that is gone counts as changed, like one whose content hash differs from
              // what the import read.
              auto now = files->Current(p.food.Id);
              if (!now || storage::FoodContentHash(*now, cat) != p.expected) {
                // Saved by someone else since the import read it: their work wins.
                sum.changedSince.push_back({p.line, p.food.Id, models::LocalizedName(*p.before, "en")});
                // onRow counted the update when it queued it, so the count is taken back.
                --sum.updated;
                continue;
              }
              // The whole earlier food is stored so that the undo can restore it from the journal
              // alone; the hash of the new content lets the undo notice later edits.
              updated.push_back({{"id", p.food.Id},
                                 {"before", models::ToDict(*p.before)},
                                 {"after", storage::FoodContentHash(p.food, cat)}});
            } else {
              added.push_back({{"id", p.food.Id}, {"after", storage::FoodContentHash(p.food, cat)}});
            }
            // Points into `pending`, which therefore stays untouched until the write is over.
            chunk.push_back(&p);
          }
          // If each update was dropped, there is neither a journal line nor a save.
          if (chunk.empty()) return {};
          // The order matters. A crash after this line leaves foods named but not written, which
          // UndoLastImport recognises; with the save first, written foods could be missing from
          // the journal.
          if (auto noted = journal.Append(journalHeader, {{"added", added}, {"updated", updated}}); !noted)
            return noted;
          std::vector<const FoodItem*> toSave;
          for (const Pending* p : chunk) toSave.push_back(&p->food);
          auto results = files->SaveAll(toSave, opts.fileLang);
          // The results come in the order of `toSave`, which is that of `chunk`, so one index
          // serves both.
          for (std::size_t i = 0; i < chunk.size(); ++i) {
            const Pending& p = *chunk[i];
            // One food that cannot be saved becomes a skipped row and the rest of the chunk goes
            // on; its earlier count is taken back.
            if (!results[i]) {
              skip(p.line, skipOf("notSaved", "could not be saved: " + results[i].error().message,
                                  {{"detail", results[i].error().message}}));
              (p.before ? sum.updated : sum.added) -= 1;
              continue;
            }
            sum.wrote = true;
            // Counted after the save, so a refused food is not reported as hidden.
            countHidden(p.food);
          }
          return {};
        });
    // Emptied after a failure too: the foods of a failed chunk are not tried again.
    pending.clear();
    return saved;
  };

  // Blank lines before the header are passed over; the first row with content is the header.
  bool headerSkipped = !hasHeader;
  auto onRow = [&](CsvRow& row) -> bool {
    // Checked between rows. Foods already queued are still written by the last flush, so
    // cancelling keeps what was read.
    if (headerSkipped && progress != nullptr && progress->cancel.load()) {
      sum.cancelled = true;
      return false;
    }
    if (!headerSkipped) {
      if (blankRow(row)) return true;
      headerSkipped = true;
      return true;
    }
    if (progress != nullptr) ++progress->rows;
    if (blankRow(row)) return true;
    if (row.tooManyFields) {
      skip(row.line, skipOf("tooManyCells", fmt::format("more than {} columns", kMaxColumns),
                            {{"max", std::to_string(kMaxColumns)}}));
      return true;
    }
    // A short row is skipped and not padded, because a lost cell may have moved the others into
    // wrong columns. Longer rows pass, and their extra cells are ignored.
    if (row.fields.size() < needed) {
      skip(row.line, skipOf("tooFewCells", fmt::format("{} cells where {} are needed", row.fields.size(), needed),
                            {{"count", std::to_string(row.fields.size())}, {"needed", std::to_string(needed)}}));
      return true;
    }
    // A header line in a file read as having none.
    if (!hasHeader && row.line == 1 && LooksLikeHeader(row.fields, {})) {
      const bool mappedNumbers = std::ranges::any_of(map, [&](const ColumnMap& m) {
        const ImportField* f = FindImportField(m.field);
        return f != nullptr && f->kind == FieldKind::kNumber && !text::TrimSpace(row.fields[m.column]).empty();
      });
      if (mappedNumbers) {
        skip(row.line, skipOf("headerLine", "the first line is a header, not a food"));
        return true;
      }
    }
    FoodItem food;
    // Stands when no quantity column is mapped.
    food.DefaultQuantity = 100;
    RowFacts facts;
    const RowReader reader{map, styles, nations};
    if (auto why = reader.Apply(row, food, facts)) {
      skip(row.line, std::move(*why));
      return true;
    }
    if (opts.sentenceCase) {
      for (const auto& n : models::kFoodNames) food.*(n.field) = sentenceCase(food.*(n.field));
    }
    // A source given for the whole import wins over a source column. It has to be set before the
    // lookup by code, whose key contains it.
    if (!opts.source.empty()) food.Source = models::CleanName(opts.source);
    // May be empty even though the food has a name in another language; the match by name is then
    // left out.
    const std::string name = *nameMember(food, nameKey);
    if (!models::HasDisplayName(food)) {
      skip(row.line, skipOf("noName", "no name"));
      return true;
    }
    if (auto refused = models::CheckFood(food); refused != models::Refusal::kNone) {
      skip(row.line, refusalSkip(refused));
      return true;
    }
    // The row is noted before it may be skipped, so the summary tells how many foods lack energy
    // in either case. Kept ones go in with 0 kcal.
    if (facts.energyEmpty) {
      ++sum.noEnergy;
      if (sum.noEnergyNames.size() < kListedSkips) sum.noEnergyNames.push_back(models::LocalizedName(food, "en"));
      if (!opts.keepNoEnergy) {
        skip(row.line, skipOf("noEnergy", "no energy value (keep such foods to import them)"));
        return true;
      }
    }
    // Empty cells of the rows that go in: what the catalogue will hold as 0 without a measurement.
    for (const auto& f : facts.empty) ++sum.notMeasured[f];
    sum.traces += facts.traces;
    for (const auto& c : *fixedNations) {
      if (std::ranges::find(food.NationCodes, c) == food.NationCodes.end()) food.NationCodes.push_back(c);
    }
    // The food this row updates: by id (an exported file), by source and code, by name if asked.
    std::optional<std::size_t> target;
    bool byNameMatch = false;
    if (idMapped && !facts.id.empty()) {
      if (auto it = byId.find(facts.id); it != byId.end()) target = it->second;
    }
    // Each key is tried when the ones before it found nothing, so an unknown id still leaves the
    // code, and then the name, to find the food.
    if (!target && !food.SourceCode.empty()) {
      if (auto it = byCode.find(codeKey(food.Source, food.SourceCode)); it != byCode.end()) target = it->second;
    }
    if (!target && opts.updateSameName && !name.empty()) {
      if (auto it = byName.find(matchKey(name, food.Brand)); it != byName.end()) {
        target = it->second;
        byNameMatch = true;
      }
    }
    if (target) {
      // The update: the mapped fields over the food's own, its nations kept and the row's added.
      FoodItem& existing = foods[*target];
      // A copy, because the earlier content is still needed for the comparison, for `before` and
      // for the hash.
      FoodItem merged = existing;
      RowFacts ignored;
      (void)reader.Apply(row, merged, ignored);
      if (opts.sentenceCase) {
        for (const auto& n : models::kFoodNames) merged.*(n.field) = sentenceCase(merged.*(n.field));
      }
      // Applying the row may have set the source from its column, so the one given for the import
      // is put back.
      if (!opts.source.empty()) merged.Source = food.Source;
      for (const auto& c : food.NationCodes) {
        if (std::ranges::find(merged.NationCodes, c) == merged.NationCodes.end()) merged.NationCodes.push_back(c);
      }
      // New foods are sorted the same way, so the mere order of the codes does not look like a
      // change when a table is imported again.
      std::ranges::sort(merged.NationCodes);
      // Compared before the validated mark is cleared: importing the same table twice leaves
      // checked foods as they are, with their mark.
      if (merged == existing) {
        ++sum.unchanged;
        return true;
      }
      // An imported value is nobody's check: the mark goes unless the file itself gives it.
      if (!validatedMapped) merged.Validated = false;
      if (byNameMatch) sum.sameName.push_back({row.line, existing.Id, name});
      if (!opts.dryRun) {
        // The earlier content and its hash are taken here, before the next step overwrites
        // `existing`.
        pending.push_back({row.line, merged, existing, storage::FoodContentHash(existing, nations)});
      } else {
        countHidden(merged);
      }
      existing = std::move(merged);
      ++sum.updated;
    } else {
      if (!opts.dryRun) {  // a dry run needs no ids, and keeps no more than the names it saw
        // The file's id is kept if it is free, at most 64 bytes long and without slash, backslash
        // or NUL. The length 3 is passed to find_first_of because the NUL in the set would
        // otherwise end it early.
        const bool keepId = idMapped && !facts.id.empty() && !taken.contains(facts.id) &&
                            facts.id.find_first_of("/\\\0", 0, 3) == std::string::npos && facts.id.size() <= 64;
        food.Id = keepId ? facts.id
                         : models::NextUniqueFoodID(lastId.empty() ? models::NewFoodID() : lastId, taken);
        taken.insert(food.Id);
        if (!keepId) lastId = food.Id;
      } else if (idMapped && !facts.id.empty()) {
        taken.insert(facts.id);
      }
      std::ranges::sort(food.NationCodes);
      if (!opts.dryRun) {
        pending.push_back({row.line, std::move(food), std::nullopt, {}});
      } else {
        countHidden(food);
      }
      ++sum.added;
    }
    // Each flush takes and releases the store's lock, so a large import does not hold it
    // throughout.
    if (pending.size() >= kChunkRows) {
      if (auto ok = flush(); !ok) {
        writeError = ok.error();
        return false;
      }
    }
    return true;
  };
  auto read = src->ForEachRow(onRow, [progress](std::uint64_t n) {
    if (progress != nullptr) progress->bytesRead = n;
  });
  // A read error is a failure if no row came to anything. Otherwise the counts are worth
  // returning, with the error in `stopped`.
  if (!read && sum.added + sum.updated + sum.unchanged + sum.skipped == 0 && pending.empty())
    return Fail(read.error());
  if (!read) sum.stopped = read.error().message;
  // Writes the last, partly filled chunk, also after a cancel or a read error, but not after a
  // failed write.
  if (!writeError) {
    if (auto ok = flush(); !ok) writeError = ok.error();
  }
  if (writeError) {
    // What was written stays, recorded in the journal; the summary says why the rest did not go in.
    sum.stopped = "writing the foods failed: " + writeError->message;
  }
  // A cancelled import may well have no counts, so it is not reported as an empty file.
  if (sum.added + sum.updated + sum.unchanged + sum.skipped == 0 && sum.stopped.empty() && !sum.cancelled)
    return Fail(hasHeader ? "the file has a header row but no data rows" : "the file holds no rows");
  sum.hiddenNations.assign(hiddenNations.begin(), hiddenNations.end());
  sum.map = map;
  return sum;
}

namespace {

// The journal's lines as JSON; a line cut short by a crash is the last and is left out.
Result<std::vector<json>> readJournal(const std::string& journalFile) {
  auto text = ReadRegularFile(journalFile, kMaxJournalBytes);
  if (!text) return Fail(text.error());
  std::vector<json> lines;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t end = text->find('\n', pos);
    if (end == std::string::npos) break;  // unfinished
    // The last argument turns exceptions off: a line that is not valid JSON gives a discarded
    // value, fails is_object and is left out.
    json line = json::parse(std::string_view(*text).substr(pos, end - pos), nullptr, false);
    pos = end + 1;
    if (line.is_object()) lines.push_back(std::move(line));
  }
  // The first line has to be the header; callers rely on this and read the foods from the second
  // line on.
  if (lines.empty() || !lines.front().contains("file")) return Fail(fmt::format("{} is not an import record", journalFile));
  return lines;
}

// The older record lies in the journal's folder as a single JSON object. Journal::Append removes
// it when a new import starts writing.
std::string legacyRecord(const std::string& journalFile) {
  return (std::filesystem::path(journalFile).parent_path() / kBatchFileName).string();
}

}  // namespace

std::optional<LastImport> ReadLastImport(const std::string& journalFile) {
  if (auto lines = readJournal(journalFile)) {
    LastImport out;
    out.file = lines->front().value("file", "");
    out.time = lines->front().value("time", "");
    // Sets, so a food named in two chunks counts once.
    std::unordered_set<std::string> added, updated;
    for (std::size_t i = 1; i < lines->size(); ++i) {
      for (const auto& a : (*lines)[i].value("added", json::array())) added.insert(a.value("id", ""));
      for (const auto& u : (*lines)[i].value("updated", json::array())) updated.insert(u.value("id", ""));
    }
    out.added = added.size();
    out.updated = updated.size();
    return out;
  }
  // Reached when the journal cannot be read or is not one; without an older record there is no
  // last import to show.
  auto text = ReadFile(legacyRecord(journalFile));
  if (!text) return std::nullopt;
  json record = json::parse(*text, nullptr, false);
  if (!record.is_object() || !record.contains("added") || !record["added"].is_array()) return std::nullopt;
  LastImport out;
  out.file = std::filesystem::path(record.value("file", "")).filename().string();
  out.time = record.value("time", "");
  out.added = record["added"].size();
  // `updated` may be absent from the record and then counts as 0, while `added` is required above.
  out.updated = record.contains("updated") && record["updated"].is_array() ? record["updated"].size() : 0;
  return out;
}

// Gathers from the record what each food was and what the import made of it, then compares this
// with the files. Foods still as the import left them are restored or removed; those edited since
// stay and are listed in `left`. If a step fails the record is kept and the undo can be run again:
// foods already undone are then gone or match their earlier content, and are passed over.
Result<UndoSummary> UndoLastImport(storage::Store& store, const std::string& journalFile,
                                   const std::string& fileLang, const storage::FileRemover& remove) {
  // Per food: the content before the import (none for a food it added) and the hash of what the
  // import wrote (none in an older record: undone without the check).
  struct Entry {
    std::optional<json> before;
    std::string after;
  };
  // The map has no order of its own, so the record's order is kept here.
  std::vector<std::string> order;
  std::unordered_map<std::string, Entry> entries;
  auto note = [&](const std::string& id, std::optional<json> before, std::string after) {
    if (id.empty()) return;
    // For a food in two chunks, first from A to h1, then from B to h2, the entry ends as A and h2:
    // the state before the import and the hash it left last.
    auto [it, fresh] = entries.try_emplace(id);
    if (fresh) {
      order.push_back(id);
      it->second.before = std::move(before);  // the first before is the content the import found
    }
    it->second.after = std::move(after);  // the last after is what it left
  };
  std::string recordFile = journalFile;
  if (auto lines = readJournal(journalFile)) {
    for (std::size_t i = 1; i < lines->size(); ++i) {
      for (const auto& a : (*lines)[i].value("added", json::array()))
        note(a.value("id", ""), std::nullopt, a.value("after", ""));
      for (const auto& u : (*lines)[i].value("updated", json::array()))
        note(u.value("id", ""), u.value("before", json::object()), u.value("after", ""));
    }
  } else {
    // Switched as well so that the record removed at the end is the one that was read.
    recordFile = legacyRecord(journalFile);
    auto text = ReadFile(recordFile);
    if (!text) {
      if (text.error().IsNotFound()) return Fail("there is no import to undo");
      return Fail(text.error());
    }
    json record = json::parse(*text, nullptr, false);
    if (!record.is_object() || !record.contains("added") || !record["added"].is_array() ||
        !record.contains("updated") || !record["updated"].is_array())
      return Fail(fmt::format("{} is not an import record", recordFile));
    for (const auto& id : record["added"]) {
      if (id.is_string()) note(id.get<std::string>(), std::nullopt, "");
    }
    // In the older record an update is the earlier food itself, not an object with `before` and
    // `after`.
    for (const auto& before : record["updated"]) note(before.value("id", ""), before, "");
  }

  UndoSummary out;
  auto done =
      store.WithFoodsFolder([&](const std::string& dir, const nations::Catalog& nations) -> Result<void> {
        auto files = storage::FoodFilesBatch::Open(dir, nations);
        if (!files) return Fail(files.error());
        std::vector<FoodItem> restore;
        for (const auto& id : order) {
          const Entry& e = entries[id];
          auto now = files->Current(id);
          std::optional<FoodItem> before;
          if (e.before) before = models::FoodItemFromDict(*e.before, nations);
          // An updated food that has been deleted since is reported but not brought back.
          if (!now) {
            // Gone: an added food deleted since, or a write the crash never made.
            if (before) out.left.push_back({0, id, models::LocalizedName(*before, "en")});
            continue;
          }
          const std::string hash = storage::FoodContentHash(*now, nations);
          // Has to come before the check of `after`: a food the import never reached differs from
          // that hash as well and would be listed as edited.
          if (before && hash == storage::FoodContentHash(*before, nations)) continue;  // never written
          if (!e.after.empty() && hash != e.after) {
            out.left.push_back({0, id, models::LocalizedName(*now, "en")});
            continue;
          }
          if (before) {
            restore.push_back(std::move(*before));
          } else {
            // A failure ends the undo at once; the foods removed so far stay removed.
            if (auto ok = files->Remove(id, remove); !ok) return ok;
            ++out.trashed;
          }
        }
        // The pointers are taken when `restore` is complete, since growing it could move the foods
        // they point to.
        std::vector<const FoodItem*> chunk;
        for (const auto& f : restore) chunk.push_back(&f);
        for (auto& saved : files->SaveAll(chunk, fileLang)) {
          if (!saved) return saved;
          ++out.restored;
        }
        return {};
      });
  if (!done) return Fail(done.error());
  std::error_code ec;
  // Reached after each step has succeeded. With the record gone, a second undo finds no import.
  std::filesystem::remove(recordFile, ec);
  return out;
}

}  // namespace corvane::import
