// The food table import: rows to foods through the editor's rules, saved in chunks as one batch.
#include "import/food_import.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/fileio.h"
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
// Beyond any real food per 100 g (pure fat is 900 kcal).
constexpr double kMaxKcal = 1000;
constexpr double kMaxGrams = 100;

std::string* nameMember(FoodItem& f, std::string_view key) {
  for (const auto& n : models::kFoodNames) {
    if (key == n.key) return &(f.*(n.field));
  }
  return nullptr;
}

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

std::string refusalText(models::Refusal r) {
  switch (r) {
    case models::Refusal::kNameTooLong:
      return "a name or the brand is longer than 200 characters";
    case models::Refusal::kNotesTooLong:
      return "the notes are longer than 10,000 characters";
    case models::Refusal::kInvalidNumber:
      return "a value is negative or not finite";
    case models::Refusal::kQuantityTooLarge:
      return "the default quantity is above 100,000 g";
    default:
      return "the food cannot be saved";
  }
}

// The key under which a row finds the food it updates: its name in the names language and brand.
std::string matchKey(const std::string& name, const std::string& brand) {
  return models::NameKey(name) + '\x1f' + models::NameKey(models::NormalizeBrand(brand));
}

// A row read into the mapped fields of a food; the fields not mapped stay as in `food`.
struct RowReader {
  const std::vector<ColumnMap>& map;
  const nations::Catalog& nations;

  // Applies the row to `food`; fails with the reason the row is skipped.
  Result<void> Apply(const CsvRow& row, FoodItem& food, std::size_t& traces) const {
    for (const ColumnMap& m : map) {
      const std::string_view cell =
          m.column < row.fields.size() ? std::string_view(row.fields[m.column]) : std::string_view();
      const ImportField* f = FindImportField(m.field);
      if (f == nullptr) continue;
      switch (f->kind) {
        case FieldKind::kName:
          *nameMember(food, m.field) = models::CleanName(cell);
          break;
        case FieldKind::kText:
          if (m.field == "brand") {
            food.Brand = models::NormalizeBrand(models::CleanName(cell));
          } else {
            food.Notes = std::string(cell);
          }
          break;
        case FieldKind::kNumber:
        case FieldKind::kQuantity: {
          auto v = ReadNumberCell(cell, m.unit);
          if (!v) return Fail(fmt::format("{}: {}", m.field, v.error().message));
          traces += v->trace;
          const double x = v->number;
          const double max = f->kind == FieldKind::kQuantity ? static_cast<double>(models::kMaxQuantityGrams)
                             : m.field == "kcal"             ? kMaxKcal
                                                             : kMaxGrams;
          if (!std::isfinite(x) || x < 0 || x > max)
            return Fail(fmt::format("{}: {} is out of range (0 to {})", m.field, text::TrimSpace(cell), max));
          if (f->kind == FieldKind::kQuantity) {
            food.DefaultQuantity = static_cast<std::int64_t>(std::llround(x));
          } else {
            *numberMember(food, m.field) = x;
          }
          break;
        }
        case FieldKind::kFlag: {
          auto v = ReadFlagCell(cell);
          if (!v) return Fail(fmt::format("{}: {}", m.field, v.error().message));
          *flagMember(food, m.field) = *v;
          break;
        }
        case FieldKind::kNations: {
          json codes = json::array();
          std::string code;
          for (char c : std::string(cell) + " ") {
            if (c == ' ' || c == ',' || c == ';' || c == '|' || c == '/') {
              if (!code.empty()) codes.push_back(code);
              code.clear();
            } else {
              code += c;
            }
          }
          for (auto& c : nations.NormalizeNationCodes(codes)) {
            if (std::ranges::find(food.NationCodes, c) == food.NationCodes.end())
              food.NationCodes.push_back(c);
          }
          break;
        }
      }
    }
    return {};
  }
};

bool blankRow(const CsvRow& row) {
  return std::ranges::all_of(row.fields, [](const std::string& f) { return text::TrimSpace(f).empty(); });
}

// A food waiting to be written: new, or the update of a food whose earlier content is `before`.
struct Pending {
  std::int64_t line;
  FoodItem food;
  std::optional<FoodItem> before;
  bool updateOfAdded;  // a food this batch added, written again
};

// What a name and brand found: a food of the catalogue (its index) or one this batch added (its id).
struct Target {
  std::int64_t existing;
  std::string id;
};

std::string isoNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

}  // namespace

nlohmann::json ImportSummary::ToJson() const {
  json skippedList = json::array();
  for (const auto& s : firstSkipped) skippedList.push_back({{"line", s.line}, {"reason", s.reason}});
  json m = json::array();
  for (const auto& c : map)
    m.push_back({{"field", c.field}, {"column", c.column}, {"unit", UnitName(c.unit)}});
  return {{"added", added},
          {"updated", updated},
          {"skipped", skipped},
          {"traces", traces},
          {"first_skipped", skippedList},
          {"map", m},
          {"cancelled", cancelled},
          {"stopped", stopped}};
}

nlohmann::json ImportPreview::ToJson() const {
  json m = json::array();
  for (const auto& c : guessed)
    m.push_back({{"field", c.field}, {"column", c.column}, {"unit", UnitName(c.unit)}});
  return {{"delimiter", std::string(1, delimiter)},
          {"encoding", EncodingName(encoding)},
          {"header", header},
          {"rows", rows},
          {"guessed", m}};
}

Result<ImportPreview> PreviewImport(const std::string& path, char delimiter, const std::string& namesLang) {
  auto src = CsvSource::Open(path, delimiter);
  if (!src) return Fail(src.error());
  ImportPreview p;
  p.delimiter = src->delimiter();
  p.encoding = src->encoding();
  bool first = true;
  auto read = src->ForEachRow([&](CsvRow& row) {
    if (first) {
      p.header = std::move(row.fields);
      first = false;
      return true;
    }
    if (blankRow(row)) return true;
    p.rows.push_back(std::move(row.fields));
    return p.rows.size() < kPreviewRows;
  });
  if (!read && p.header.empty()) return Fail(read.error());
  if (p.header.empty()) return Fail("the file holds no rows");
  p.guessed = GuessMapping(p.header, namesLang);
  return p;
}

Result<std::vector<std::string>> ResolveNations(const std::vector<std::string>& nationCodes,
                                                const nations::Catalog& nations) {
  std::vector<std::string> out;
  for (const auto& c : nationCodes) {
    std::string code = nations.NormalizeNationCode(json(text::TrimSpace(c)));
    if (code.empty()) return Fail(fmt::format("unknown nation code \"{}\"", c));
    if (std::ranges::find(out, code) == out.end()) out.push_back(code);
  }
  return out;
}

Result<ImportSummary> ImportFoods(storage::Store& store, const nations::Catalog& nations,
                                  const std::string& path, const ImportOptions& opts,
                                  const std::string& batchFile, ImportProgress* progress) {
  auto src = CsvSource::Open(path, opts.delimiter);
  if (!src) return Fail(src.error());
  auto fixedNations = ResolveNations(opts.nations, nations);
  if (!fixedNations) return Fail(fixedNations.error());
  if (progress != nullptr) progress->totalBytes = src->size();

  auto catalogue = store.LoadFoods();
  if (!catalogue) return Fail(catalogue.error());
  std::vector<FoodItem> foods = std::move(*catalogue);
  std::string nameKey = "name_en";
  {
    std::string code = text::ToLower(opts.namesLang);
    if (code == "es") code = "sp";
    if (FindImportField("name_" + code) != nullptr) nameKey = "name_" + code;
  }
  // Foods by name and brand: the catalogue's, then those this batch adds.
  std::unordered_map<std::string, Target> byKey;
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < foods.size(); ++i) {
    byKey.try_emplace(matchKey(*nameMember(foods[i], nameKey), foods[i].Brand),
                      Target{static_cast<std::int64_t>(i), foods[i].Id});
    taken.insert(foods[i].Id);
  }

  ImportSummary sum;
  std::vector<ColumnMap> map;
  std::vector<std::string> header;
  bool headerRead = false;
  std::optional<Error> headerError;
  std::vector<Pending> pending;
  std::optional<storage::FoodFilesBatch> files;
  json added = json::array(), updated = json::array();
  std::unordered_set<std::string> addedIds, updatedIds;
  std::string lastId;
  std::optional<Error> writeError;

  auto skip = [&](std::int64_t line, std::string reason) {
    ++sum.skipped;
    if (sum.firstSkipped.size() < kListedSkips) sum.firstSkipped.push_back({line, std::move(reason)});
  };
  auto writeRecord = [&]() -> Result<void> {
    if (opts.dryRun || (added.empty() && updated.empty())) return {};
    json record = {{"file", path}, {"time", isoNow()}, {"added", added}, {"updated", updated}};
    return WriteFileAtomic(batchFile, record.dump(1) + "\n", 0644);
  };
  // Writes the pending foods in one hold of the store lock, then the batch record.
  auto flush = [&]() -> Result<void> {
    if (pending.empty() || opts.dryRun) {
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
          std::vector<const FoodItem*> chunk;
          for (const Pending& p : pending) chunk.push_back(&p.food);
          auto results = files->SaveAll(chunk, opts.fileLang);
          for (std::size_t i = 0; i < pending.size(); ++i) {
            Pending& p = pending[i];
            if (!results[i]) {
              skip(p.line, "could not be saved: " + results[i].error().message);
              (p.before || p.updateOfAdded ? sum.updated : sum.added) -= 1;
              continue;
            }
            if (p.updateOfAdded) continue;
            if (!p.before) {
              added.push_back(p.food.Id);
              addedIds.insert(p.food.Id);
            } else if (!addedIds.contains(p.food.Id) && updatedIds.insert(p.food.Id).second) {
              updated.push_back(models::ToDict(*p.before));
            }
          }
          return {};
        });
    pending.clear();
    if (!saved) return saved;
    return writeRecord();
  };

  auto onRow = [&](CsvRow& row) -> bool {
    if (headerRead && progress != nullptr && progress->cancel.load()) {
      sum.cancelled = true;
      return false;
    }
    if (!headerRead) {
      headerRead = true;
      if (row.tooManyFields) {
        headerError = Error(fmt::format("the header row has more than {} columns", kMaxColumns));
        return false;
      }
      header = row.fields;
      if (opts.map) {
        map = *opts.map;
      } else {
        map = GuessMapping(header, opts.namesLang);
      }
      for (const auto& m : map) {
        if (m.column >= header.size()) {
          headerError = Error(fmt::format("{} is mapped to column {}, but the file has {}", m.field,
                                          m.column + 1, header.size()));
          return false;
        }
      }
      if (std::ranges::none_of(map, [](const ColumnMap& m) { return m.field.starts_with("name_"); })) {
        headerError = Error("no column is mapped to a name (map one with name_en=COLUMN or the like)");
        return false;
      }
      return true;
    }
    if (progress != nullptr) ++progress->rows;
    if (blankRow(row)) return true;
    if (row.tooManyFields) {
      skip(row.line, fmt::format("more than {} columns", kMaxColumns));
      return true;
    }
    FoodItem food;
    food.DefaultQuantity = 100;
    if (auto ok = RowReader{map, nations}.Apply(row, food, sum.traces); !ok) {
      skip(row.line, ok.error().message);
      return true;
    }
    const std::string name = *nameMember(food, nameKey);
    if (!models::HasDisplayName(food)) {
      skip(row.line, "no name");
      return true;
    }
    if (auto refused = models::CheckFood(food); refused != models::Refusal::kNone) {
      skip(row.line, refusalText(refused));
      return true;
    }
    for (const auto& c : *fixedNations) {
      if (std::ranges::find(food.NationCodes, c) == food.NationCodes.end()) food.NationCodes.push_back(c);
    }
    const std::string key = matchKey(name, food.Brand);
    auto found = name.empty() ? byKey.end() : byKey.find(key);
    if (found != byKey.end() && found->second.existing >= 0) {
      // The update: the mapped fields over the food's own, its nations kept and the batch's added.
      FoodItem& existing = foods[static_cast<std::size_t>(found->second.existing)];
      FoodItem merged = existing;
      std::size_t ignored = 0;
      (void)RowReader{map, nations}.Apply(row, merged, ignored);
      for (const auto& c : food.NationCodes) {
        if (std::ranges::find(merged.NationCodes, c) == merged.NationCodes.end())
          merged.NationCodes.push_back(c);
      }
      std::ranges::sort(merged.NationCodes);
      pending.push_back({row.line, merged, existing, false});
      existing = std::move(merged);
      ++sum.updated;
    } else if (found != byKey.end()) {
      // A second row of a food this batch added replaces it (only its id is kept, so memory does
      // not grow with the foods added).
      food.Id = found->second.id;
      std::ranges::sort(food.NationCodes);
      pending.push_back({row.line, std::move(food), std::nullopt, true});
      ++sum.updated;
    } else {
      if (!opts.dryRun) {  // a dry run needs no ids, and keeps no more than the names it saw
        food.Id = models::NextUniqueFoodID(lastId.empty() ? models::NewFoodID() : lastId, taken);
        taken.insert(food.Id);
        lastId = food.Id;
      }
      std::ranges::sort(food.NationCodes);
      if (!name.empty()) byKey.emplace(key, Target{-1, food.Id});
      if (!opts.dryRun) pending.push_back({row.line, std::move(food), std::nullopt, false});
      ++sum.added;
    }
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
  if (headerError) return Fail(*headerError);
  if (!headerRead) return Fail(read ? Error("the file holds no rows") : read.error());
  if (!read) sum.stopped = read.error().message;
  if (auto ok = flush(); !ok && !writeError) writeError = ok.error();
  if (writeError) {
    // What was written stays, recorded as the batch; the summary says why the rest did not go in.
    sum.stopped = "writing the foods failed: " + writeError->message;
    (void)writeRecord();
  }
  if (sum.added + sum.updated + sum.skipped == 0 && sum.stopped.empty() && !sum.cancelled)
    return Fail("the file has a header row but no data rows");
  sum.map = map;
  return sum;
}

Result<UndoSummary> UndoLastImport(storage::Store& store, const std::string& batchFile,
                                   const std::string& fileLang) {
  auto text = ReadFile(batchFile);
  if (!text) {
    if (text.error().IsNotFound()) return Fail("there is no import to undo");
    return Fail(text.error());
  }
  json record = json::parse(*text, nullptr, false);
  if (!record.is_object() || !record.contains("added") || !record["added"].is_array() ||
      !record.contains("updated") || !record["updated"].is_array())
    return Fail(fmt::format("{} is not an import record", batchFile));
  UndoSummary out;
  auto done =
      store.WithFoodsFolder([&](const std::string& dir, const nations::Catalog& nations) -> Result<void> {
        auto files = storage::FoodFilesBatch::Open(dir, nations);
        if (!files) return Fail(files.error());
        for (const auto& id : record["added"]) {
          if (!id.is_string()) continue;
          if (auto ok = files->Remove(id.get<std::string>()); !ok) return ok;
          ++out.removed;
        }
        std::vector<FoodItem> restore;
        for (const auto& before : record["updated"]) {
          FoodItem food = models::FoodItemFromDict(before, nations);
          if (!food.Id.empty()) restore.push_back(std::move(food));
        }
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
  std::filesystem::remove(batchFile, ec);
  return out;
}

}  // namespace corvane::import
