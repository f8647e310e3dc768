// The import fields, units and the mapping guessed from header names.
#include "import/field_map.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"

namespace corvane::import {
namespace {

using U = Unit;
// The order matters: the first unit is the default that GuessMapping and ParseMapArgument use when
// none is given, so an unmarked mass column is read as grams.
const std::vector<Unit> kMassUnits{U::kG, U::kMg, U::kUg};

// The table is built on the first call and lives until the program ends, so the pointers of
// FindImportField and the span of ImportFields stay valid. Sodium has no row of its own: it is two
// extra units of salt.
const std::vector<ImportField>& fields() {
  static const std::vector<ImportField> table{
      {"id", FieldKind::kId, {}},
      {"name_it", FieldKind::kName, {}},
      {"name_en", FieldKind::kName, {}},
      {"name_fr", FieldKind::kName, {}},
      {"name_de", FieldKind::kName, {}},
      {"name_sp", FieldKind::kName, {}},
      {"name_zh", FieldKind::kName, {}},
      {"name_ja", FieldKind::kName, {}},
      {"name_ar", FieldKind::kName, {}},
      {"name_pt", FieldKind::kName, {}},
      {"name_hi", FieldKind::kName, {}},
      {"name_ru", FieldKind::kName, {}},
      {"brand", FieldKind::kText, {}},
      {"notes", FieldKind::kText, {}},
      {"kcal", FieldKind::kNumber, {U::kKcal, U::kKJ}},
      {"total_fat", FieldKind::kNumber, kMassUnits},
      {"saturated_fat", FieldKind::kNumber, kMassUnits},
      {"proteins", FieldKind::kNumber, kMassUnits},
      {"total_carbs", FieldKind::kNumber, kMassUnits},
      {"sugars", FieldKind::kNumber, kMassUnits},
      {"fibers", FieldKind::kNumber, kMassUnits},
      {"salt", FieldKind::kNumber, {U::kG, U::kMg, U::kUg, U::kSodiumG, U::kSodiumMg}},
      {"default_quantity", FieldKind::kQuantity, {U::kG}},
      {"validated", FieldKind::kFlag, {}},
      {"vegan", FieldKind::kFlag, {}},
      {"vegetarian", FieldKind::kFlag, {}},
      {"vegetarian_fish", FieldKind::kFlag, {}},
      {"nation_codes", FieldKind::kNations, {}},
      {"source", FieldKind::kText, {}},
      {"source_code", FieldKind::kCode, {}},
      {"refuse_pct", FieldKind::kPercent, {}},
  };
  return table;
}

// Header names of each field, as normalised words (lower case, punctuation and units left out). A
// "name" entry stands for the names column in the chosen language.
struct Synonyms {
  const char* field;
  std::vector<std::string_view> words;
};
// The order of the entries decides nothing while no word stands in two of them: two matches of
// equal length at the start of one heading are the same text. If a word were shared, the earlier
// entry would win.
const std::vector<Synonyms>& synonyms() {
  static const std::vector<Synonyms> table{
      {"name", {"name",         "food",         "food name", "description",    "food description",
                "product",      "product name", "item",      "nome",           "alimento",
                "descrizione",  "nom",          "aliment",   "nom du produit", "libellé",
                "lebensmittel", "bezeichnung",  "produkt",   "nombre",         "descripción",
                "produto",      "descrição",    "名称",      "食物",           "食品名",
                "食品",         "اسم",          "الاسم",     "название",       "продукт",
                "наименование", "नाम",          "खाद्य"}},
      {"brand",
       {"brand", "marke", "marque", "marca", "品牌", "ブランド", "علامة تجارية", "бренд", "марка", "ब्रांड"}},
      {"notes",
       {"notes", "note", "comment", "comments", "remarks", "notizen", "bemerkung", "remarques", "commenti",
        "notas", "observaciones", "备注", "メモ", "ملاحظات", "заметки", "टिप्पणी"}},
      {"kcal",
       {"energy",
        "energie",
        "énergie",
        "energia",
        "energía",
        "kcal",
        "kj",
        "calories",
        "calorie",
        "kalorien",
        "brennwert",
        "valeur énergétique",
        "valore energetico",
        "valor energético",
        "能量",
        "热量",
        "エネルギー",
        "طاقة",
        "الطاقة",
        "энергия",
        "калорийность",
        "ऊर्जा",
        "energy kcal"}},
      {"proteins",
       {"protein", "proteins", "eiweiß", "eiweiss", "proteine", "protéines", "proteínas", "proteina",
        "proteína", "蛋白质", "たんぱく質", "タンパク質", "بروتين", "البروتين", "белки", "белок", "प्रोटीन"}},
      {"total_fat",
       {"fat",    "total fat", "fats",   "lipid", "lipids",   "fett",    "lipides", "matières grasses",
        "grassi", "lipidi",    "grasas", "grasa", "gorduras", "gordura", "lípidos", "脂肪",
        "脂質",   "دهون",      "الدهون", "жиры",  "жир",      "वसा"}},
      {"saturated_fat",
       {"saturated fat",
        "saturated fats",
        "saturates",
        "saturated",
        "of which saturates",
        "fatty acids saturated",
        "fatty acids total saturated",
        "sfa",
        "gesättigte fettsäuren",
        "davon gesättigte fettsäuren",
        "acides gras saturés",
        "dont acides gras saturés",
        "grassi saturi",
        "acidi grassi saturi",
        "grasas saturadas",
        "ácidos grasos saturados",
        "gorduras saturadas",
        "饱和脂肪",
        "饱和脂肪酸",
        "飽和脂肪酸",
        "دهون مشبعة",
        "насыщенные жиры",
        "насыщенные жирные кислоты",
        "संतृप्त वसा"}},
      {"total_carbs",
       {"carbohydrate", "carbohydrates", "carbs", "total carbohydrate", "kohlenhydrate", "glucides",
        "carboidrati", "hidratos de carbono", "carbohidratos", "carboidratos", "碳水化合物", "炭水化物",
        "كربوهيدرات", "الكربوهيدرات", "углеводы", "कार्बोहाइड्रेट"}},
      {"sugars",
       {"sugar",       "sugars",   "total sugars", "of which sugars", "zucker", "davon zucker", "sucres",
        "dont sucres", "zuccheri", "azúcares",     "açúcares",        "糖",     "糖类",         "糖類",
        "سكريات",      "السكريات", "сахар",        "сахара",          "चीनी",   "शर्करा"}},
      {"fibers",
       {"fibre",
        "fiber",
        "fibres",
        "fibers",
        "dietary fibre",
        "dietary fiber",
        "fibre total dietary",
        "total dietary fibre",
        "total dietary fiber",
        "ballaststoffe",
        "fibres alimentaires",
        "fibre alimentari",
        "fibra",
        "fibra alimentar",
        "fibra alimentaria",
        "膳食纤维",
        "纤维",
        "食物繊維",
        "ألياف",
        "الألياف",
        "клетчатка",
        "пищевые волокна",
        "फाइबर",
        "रेशा"}},
      {"salt",
       {"salt", "sel", "salz", "sale", "sal", "盐", "食盐", "食塩相当量", "食塩", "ملح", "الملح", "соль",
        "नमक"}},
      {"sodium",
       {"sodium", "natrium", "sodio", "sódio", "na", "钠", "ナトリウム", "صوديوم", "الصوديوم", "натрий",
        "सोडियम"}},
      {"default_quantity",
       {"default quantity", "portion", "portion size", "serving", "serving size", "porzione", "portion g",
        "porción", "porção", "份量", "分量", "حصة", "порция", "मात्रा"}},
      {"validated", {"validated", "checked", "verified"}},
      // A table's own code of the food: longer than "food", so "Food Code" is never the names column.
      {"source_code",
       {"code", "food code", "foodcode", "ndb no", "ndb number", "ndb", "fdc id", "food id", "item code",
        "codice", "code aliment", "lebensmittelcode", "código", "代码", "食品番号", "رمز", "код", "कोड"}},
      {"refuse_pct", {"refuse", "refuse pct", "refuse percent", "inedible part", "waste", "scarto"}},
      {"vegan", {"vegan", "végétalien", "vegano", "純素", "ヴィーガン", "نباتي صرف", "веганский", "वीगन"}},
      {"vegetarian",
       {"vegetarian", "vegetarisch", "végétarien", "vegetariano", "素食", "ベジタリアン", "نباتي",
        "вегетарианский", "शाकाहारी"}},
      {"vegetarian_fish",
       {"vegetarian fish", "pescatarian", "pescetarian", "pescetariano", "pescetarisch", "pescétarien",
        "pescetariano"}},
      {"nation_codes",
       {"nation codes", "nations", "nation", "countries", "country", "land", "länder", "pays", "paese",
        "paesi", "país", "países", "国家", "国", "بلد", "страна", "страны", "देश"}},
  };
  return table;
}

// Every byte of a multi-byte UTF-8 character is 0x80 or above, so accented and non-Latin letters
// stay whole without decoding. Punctuation outside ASCII therefore counts as part of a word too.
bool isWordByte(unsigned char c) { return c >= 0x80 || g_ascii_isalnum(c); }

// The header as lower-case words, and the unit its words name.
struct Heading {
  std::string words;
  // The first unit word found in the heading, kept even when that word is left out of `words`.
  Unit unit = Unit::kNone;
};
// Splits the lowered header at every byte that is no word byte and sorts each word into unit,
// noise or name. "Energy (kJ) per 100 g" gives the words "energy" and the unit kKJ: "kj" sets the
// unit and is dropped because a word precedes it, and the rest is noise.
Heading readHeading(std::string_view header) {
  // The length is passed because a string_view need not end in a zero byte. The result is a new
  // allocation, copied into `lower` and then released with g_free, which accepts null.
  gchar* folded = g_utf8_strdown(header.data(), static_cast<gssize>(header.size()));
  std::string lower = folded != nullptr ? folded : std::string(header);
  g_free(folded);
  Heading h;
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    Unit u = Unit::kNone;
    if (word == "kj") u = Unit::kKJ;
    if (word == "kcal") u = Unit::kKcal;
    if (word == "mg") u = Unit::kMg;
    // The first two spellings look alike but differ in their bytes: one has the micro sign, the
    // other the Greek letter mu.
    if (word == "µg" || word == "μg" || word == "ug" || word == "mcg") u = Unit::kUg;
    if (word == "g") u = Unit::kG;
    // The first unit wins, so the "g" of a trailing "per 100 g" can't replace the "mg" or "kcal"
    // before it.
    if (u != Unit::kNone && h.unit == Unit::kNone) h.unit = u;
    // A unit word, "per 100 g", "100g" say nothing of the field; a lone "kcal" or "kj" heading does.
    const bool noise = word == "per" || word == "100" || word == "100g" || word == "g" || word == "mg" ||
                       word == "µg" || word == "μg" || word == "ug" || word == "mcg" || word == "pro" ||
                       word == "pour" || word == "per100g";
    // An energy unit is kept as a word only when it comes first: "kcal" alone stays and can match
    // the synonyms, while "Energy kcal" is reduced to "energy".
    if (!noise && !((u == Unit::kKJ || u == Unit::kKcal) && !h.words.empty())) {
      if (!h.words.empty()) h.words += ' ';
      h.words += word;
    }
    word.clear();
  };
  for (char c : lower) {
    if (isWordByte(static_cast<unsigned char>(c)))
      word += c;
    else
      flush();
  }
  // The last word has no separator after it; without this call a one-word header would give no
  // words at all.
  flush();
  return h;
}

// The length of the longest synonym of `entry` that the heading is or starts with, 0 for none.
std::size_t matchLength(const Synonyms& entry, const std::string& words) {
  std::size_t best = 0;
  for (std::string_view w : entry.words) {
    // A synonym must end at a word boundary: "fat" matches "fat total" but not "fatty acids
    // saturated", and "na" does not match "name".
    if (words == w || (words.starts_with(w) && words.size() > w.size() && words[w.size()] == ' '))
      best = std::max(best, w.size());
  }
  return best;
}

// Turns a language code into the key of its name field: "es-MX" is cut to "es", becomes "sp" and
// gives "name_sp".
std::string nameFieldFor(std::string_view lang) {
  std::string code = text::ToLower(text::TrimSpace(lang));
  if (auto dash = code.find('-'); dash != std::string::npos) code.resize(dash);
  // The field table spells the Spanish key "name_sp", while callers and GuessNamesLanguage use
  // "es".
  if (code == "es") code = "sp";
  std::string key = "name_" + code;
  // A language without a name field, such as "nl", falls back to the English one, so the result is
  // a key that FindImportField knows.
  return FindImportField(key) != nullptr ? key : std::string("name_en");
}

}  // namespace

std::string_view UnitName(Unit u) {
  // There is no default case, so compilers that check enum switches can point out a unit added
  // without a name.
  switch (u) {
    case Unit::kNone:
      return "";
    case Unit::kKcal:
      return "kcal";
    case Unit::kKJ:
      return "kJ";
    case Unit::kG:
      return "g";
    case Unit::kMg:
      return "mg";
    case Unit::kUg:
      return "ug";
    case Unit::kSodiumG:
      return "sodium-g";
    case Unit::kSodiumMg:
      return "sodium-mg";
  }
  return "";
}

std::optional<Unit> ParseUnit(std::string_view name) {
  const std::string n = text::ToLower(text::TrimSpace(name));
  // These spellings are no UnitName; the loop below reads the others back from UnitName itself, so
  // the two functions agree.
  if (n == "µg" || n == "mcg") return Unit::kUg;
  // kNone is left out because its name is empty: an empty text must give nullopt and not a unit.
  for (Unit u : {U::kKcal, U::kKJ, U::kG, U::kMg, U::kUg, U::kSodiumG, U::kSodiumMg}) {
    // The name is lowered as well, since UnitName writes "kJ" with a capital.
    if (n == text::ToLower(UnitName(u))) return u;
  }
  return std::nullopt;
}

std::span<const ImportField> ImportFields() { return fields(); }

// The comparison is exact, case included. The result points into the static table and must not be
// freed; an unknown key gives null.
const ImportField* FindImportField(std::string_view key) {
  for (const auto& f : fields()) {
    if (key == f.key) return &f;
  }
  return nullptr;
}

// Goes through the columns from left to right: readHeading reduces the header, a field key or else
// the longest synonym picks the field, then the unit is settled and the entry is added if the
// field is still free.
std::vector<ColumnMap> GuessMapping(const std::vector<std::string>& header, std::string_view namesLang) {
  std::vector<ColumnMap> out;
  const std::string nameField = nameFieldFor(namesLang);
  auto mapped = [&](std::string_view field) {
    return std::ranges::find(out, field, &ColumnMap::field) != out.end();
  };
  for (std::size_t col = 0; col < header.size(); ++col) {
    const Heading h = readHeading(header[col]);
    // Nothing is left of an empty header or of one made only of noise, such as "per 100 g".
    if (h.words.empty()) continue;
    // A heading that is a field's own key ("name_en", "total_fat") names that field.
    std::string field;
    // readHeading splits "name_fr" at the underscore into "name fr"; joining it again recovers the
    // key. Without this step the synonym "name" would match its start and put the column into the
    // field of `namesLang`.
    std::string key = h.words;
    std::ranges::replace(key, ' ', '_');
    if (FindImportField(key) != nullptr) field = key;
    Unit unit = h.unit;
    if (field.empty()) {
      std::size_t best = 0;
      for (const auto& entry : synonyms()) {
        // The longest match over all the entries wins: "Food ID" matches "food" with 4 bytes for
        // the names, but "food id" with 7 for source_code.
        if (std::size_t n = matchLength(entry, h.words); n > best) {
          best = n;
          field = entry.field;
        }
      }
    }
    if (field.empty()) continue;
    if (field == "name") field = nameField;
    // Sodium fills the salt field through a sodium unit, which makes ReadNumberCell multiply by
    // 2.5. A heading without a unit counts as grams.
    if (field == "sodium") {
      field = "salt";
      unit = unit == Unit::kMg ? Unit::kSodiumMg : Unit::kSodiumG;
    }
    const ImportField* f = FindImportField(field);
    if (f == nullptr) continue;
    // A unit the field does not take, or none at all, gives way to the field's default: "Protein"
    // becomes grams, and a text field gets kNone.
    if (std::ranges::find(f->units, unit) == f->units.end())
      unit = f->units.empty() ? Unit::kNone : f->units[0];
    if (field == "kcal" && unit == Unit::kKcal) {
      // Energy in kcal wins over a kJ column found first.
      auto it = std::ranges::find(out, std::string("kcal"), &ColumnMap::field);
      // The kJ entry must go before the check below, which would otherwise skip this column as
      // already mapped. A plain "Energy" heading also gets here, as its unit has just defaulted to
      // kcal.
      if (it != out.end() && it->unit == Unit::kKJ) out.erase(it);
    }
    // The first column keeps the field. Salt and sodium share one, so whichever of them stands
    // further right is dropped.
    if (mapped(field)) continue;
    out.push_back({field, col, unit});
  }
  return out;
}

std::string GuessNamesLanguage(const std::vector<std::string>& header) {
  // The names headings of each language (the "name" synonyms above), by language.
  static const std::vector<std::pair<const char*, std::vector<std::string_view>>> kByLanguage{
      {"it", {"nome", "alimento", "descrizione"}},
      {"fr", {"nom", "aliment", "nom du produit", "libellé"}},
      {"de", {"lebensmittel", "bezeichnung", "produkt"}},
      {"es", {"nombre", "descripción"}},
      {"pt", {"produto", "descrição"}},
      {"zh", {"名称", "食物"}},
      {"ja", {"食品名", "食品"}},
      {"ar", {"اسم", "الاسم"}},
      {"ru", {"название", "продукт", "наименование"}},
      {"hi", {"नाम", "खाद्य"}},
  };
  for (const auto& cell : header) {
    const Heading h = readHeading(cell);
    for (const auto& [lang, words] : kByLanguage) {
      // Here the whole heading must equal a word, while GuessMapping also accepts a longer heading
      // that starts with one. The leftmost heading that matches decides the language.
      if (std::ranges::find(words, std::string_view(h.words)) != words.end()) return lang;
    }
  }
  return "en";
}

// Every cell has to pass, so one empty, long or punctuated cell rejects the column; an amount such
// as "12.5" fails on its point.
bool LooksLikeCodes(const std::vector<std::string>& cells) {
  std::vector<std::string> seen;
  for (const auto& c : cells) {
    const std::string t = text::TrimSpace(c);
    if (t.empty() || t.size() > 12) return false;
    if (!std::ranges::all_of(t, [](char ch) { return g_ascii_isalnum(ch); })) return false;
    // Without a digit, a column of short single words would pass for codes.
    if (std::ranges::none_of(t, [](char ch) { return g_ascii_isdigit(ch); })) return false;
    seen.push_back(t);
  }
  // Sorting puts equal cells side by side, so one pass finds a repeat. A repeated value speaks for
  // amounts rather than codes.
  std::ranges::sort(seen);
  return !seen.empty() && std::ranges::adjacent_find(seen) == seen.end();
}

namespace {

std::vector<std::string> columnCells(const std::vector<std::vector<std::string>>& rows, std::size_t col) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    // Rows may differ in length. A row too short for the column adds no cell, since an empty one
    // would make LooksLikeCodes reject the column.
    if (col < r.size()) out.push_back(r[col]);
  }
  return out;
}

// Words: most cells hold a letter and are no number.
bool looksLikeWords(const std::vector<std::string>& cells) {
  std::size_t words = 0, filled = 0;
  for (const auto& c : cells) {
    const std::string t = text::TrimSpace(c);
    if (t.empty()) continue;
    ++filled;
    const bool letter = std::ranges::any_of(t, [](char ch) {
      return static_cast<unsigned char>(ch) >= 0x80 || g_ascii_isalpha(ch);
    });
    // Texts that ReadNumberCell accepts, such as "trace" or "n/a", hold letters but stand for
    // amounts and are not counted as words.
    if (letter && !ReadNumberCell(t, Unit::kNone)) ++words;
  }
  // This asks for more than half of the filled cells: 3 of 5 is enough (6 > 5), 2 of 4 is not (4 >
  // 4 fails). A column with no filled cell is not words.
  return filled > 0 && words * 2 > filled;
}

}  // namespace

std::vector<ColumnMap> GuessMappingFromCells(const std::vector<std::vector<std::string>>& rows,
                                             std::string_view namesLang) {
  std::vector<ColumnMap> out;
  std::size_t width = 0;
  // The widest row sets the number of columns, as the rows need not be equally long.
  for (const auto& r : rows) width = std::max(width, r.size());
  bool code = false, name = false;
  for (std::size_t col = 0; col < width; ++col) {
    const auto cells = columnCells(rows, col);
    // Codes are tested first because codes with letters in them could also pass for words.
    if (!code && LooksLikeCodes(cells)) {
      out.push_back({"source_code", col, Unit::kNone});
      code = true;
    } else if (!name && looksLikeWords(cells)) {
      out.push_back({nameFieldFor(namesLang), col, Unit::kNone});
      name = true;
    }
  }
  return out;
}

// Changes `map` in place, and only if the cells of its first name column look like codes. Headings
// alone can't tell, as a column headed "Food" may hold either.
void FixCodeColumns(std::vector<ColumnMap>& map, const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return;
  auto name = std::ranges::find_if(map, [](const ColumnMap& m) { return m.field.starts_with("name_"); });
  if (name == map.end() || !LooksLikeCodes(columnCells(rows, name->column))) return;
  // Both values are copied out because the erase below invalidates the iterator; the names found
  // later keep the same language field.
  const std::string nameField = name->field;
  const std::size_t codeColumn = name->column;
  map.erase(name);
  // A source_code column already found by its heading stays, and the code column is then left
  // unmapped.
  if (std::ranges::none_of(map, [](const ColumnMap& m) { return m.field == "source_code"; }))
    map.push_back({"source_code", codeColumn, Unit::kNone});
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  // The search starts at the first column, so names to the left of the codes are found too. If no
  // free column holds words, the map ends up without names.
  for (std::size_t col = 0; col < width; ++col) {
    // This check is needed beside `used`, because the code column is not in the map when another
    // column already gives source_code.
    if (col == codeColumn) continue;
    const bool used = std::ranges::any_of(map, [&](const ColumnMap& m) { return m.column == col; });
    if (!used && looksLikeWords(columnCells(rows, col))) {
      map.push_back({nameField, col, Unit::kNone});
      break;
    }
  }
}

// Takes the argument apart from its right end: "total_carbs=Carbs:g:available" first loses
// ":available", then ":g", and "Carbs" is looked up in the header.
Result<ColumnMap> ParseMapArgument(std::string_view arg, const std::vector<std::string>& header) {
  // The split is at the first "=", so a header text may itself contain one.
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return Fail(fmt::format("--map {}: expected FIELD=COLUMN[:UNIT]", arg));
  std::string field = text::TrimSpace(arg.substr(0, eq));
  std::string column(arg.substr(eq + 1));
  const ImportField* f = FindImportField(field);
  if (f == nullptr) return Fail(fmt::format("--map {}: unknown field \"{}\"", arg, field));
  Unit unit = f->units.empty() ? Unit::kNone : f->units[0];
  bool available = false;
  // This suffix must come off before the unit is read, because the unit is looked for only after
  // the last colon.
  if (std::string_view(column).ends_with(":available")) {
    if (field != "total_carbs")
      return Fail(fmt::format("--map {}: only total_carbs takes \"available\" (carbohydrate without fibre)", arg));
    available = true;
    column.resize(column.size() - std::string_view(":available").size());
  }
  // The unit is what follows the last colon when it names one (a header may hold colons itself).
  if (auto colon = column.rfind(':'); colon != std::string::npos) {
    // Text after the colon that names no unit is part of the header: "Fat: total" stays whole and
    // the default unit applies.
    if (auto u = ParseUnit(column.substr(colon + 1))) {
      // A unit that does not fit is an error here, while GuessMapping quietly falls back to the
      // default.
      if (std::ranges::find(f->units, *u) == f->units.end())
        return Fail(fmt::format("--map {}: {} does not take the unit {}", arg, field, UnitName(*u)));
      unit = *u;
      column.resize(colon);
    }
  }
  column = text::TrimSpace(column);
  for (std::size_t i = 0; i < header.size(); ++i) {
    // Header texts are tried before column numbers, so a column headed "100" can be reached by
    // that text. Case counts, and the first of several equal headers is taken.
    if (text::TrimSpace(header[i]) == column) return ColumnMap{field, i, unit, available};
  }
  // The limit of five digits keeps std::stoul from throwing on a number too large for its type.
  if (!column.empty() && std::ranges::all_of(column, [](char c) { return c >= '0' && c <= '9'; }) &&
      column.size() < 6) {
    const std::size_t n = std::stoul(column);
    // Column numbers start at 1 for the user and at 0 in ColumnMap, so "3" gives column 2; 0 and
    // numbers beyond the header fail below.
    if (n >= 1 && n <= header.size()) return ColumnMap{field, n - 1, unit, available};
    return Fail(fmt::format("--map {}: the file has columns 1 to {}", arg, header.size()));
  }
  return Fail(fmt::format("--map {}: no column is headed \"{}\"", arg, column));
}

namespace {

// Digits grouped by `sep` in threes ("1.234.567"), or plain digits.
bool groupedDigits(std::string_view s, char sep) {
  if (s.empty()) return false;
  if (s.find(sep) == std::string_view::npos) return std::ranges::all_of(s, [](char c) { return g_ascii_isdigit(c); });
  const std::size_t first = s.find(sep);
  // The leading group holds one to three digits, so ".234" and "1234.567" are refused.
  if (first == 0 || first > 3) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // From the first separator on, every fourth place must hold one: in "1.234.567" these are the
    // places 1 and 5.
    const bool atSep = i >= first && (i - first) % 4 == 0;
    if (atSep ? s[i] != sep : !g_ascii_isdigit(s[i])) return false;
  }
  // The last group must be complete: "1.234" leaves 4 characters from the separator on and passes,
  // "1.2" leaves 2 and fails.
  return (s.size() - first) % 4 == 0;
}

// `t` (sign and exponent aside) as plain "1234.5" text in `style`; nullopt when it is no number there.
std::optional<std::string> normalizeNumber(std::string t, DecimalStyle style) {
  std::string sign;
  // The sign is set aside so that the checks below see only digits and separators; it is put back
  // in front of the result.
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    sign = t.substr(0, 1);
    t.erase(0, 1);
  }
  if (style == DecimalStyle::kAuto) {
    // "3,5" is a decimal comma; in "1,234.5" the comma only groups digits.
    if (t.find('.') == std::string::npos) {
      std::ranges::replace(t, ',', '.');
    } else {
      std::erase(t, ',');
    }
    // Nothing is verified in this style; what is left, such as "1-2", goes on to ParseFloatText in
    // ReadNumberCell.
    return sign + t;
  }
  const char decimal = style == DecimalStyle::kComma ? ',' : '.';
  const char group = style == DecimalStyle::kComma ? '.' : ',';
  const std::size_t point = t.find(decimal);
  std::string whole = t.substr(0, point), frac = point == std::string::npos ? "" : t.substr(point + 1);
  // Only digits may follow the decimal mark, and at least one. This refuses "5," and also a second
  // mark, as in "1,2,3" in the comma style.
  if (point != std::string::npos && (frac.empty() || !std::ranges::all_of(frac, [](char c) { return g_ascii_isdigit(c); })))
    return std::nullopt;
  // Lets ",5" read as 0.5, since groupedDigits refuses an empty text.
  if (whole.empty() && point != std::string::npos) whole = "0";
  // In the comma style "1.234,5" has the whole part "1.234", which passes and gives "1234.5";
  // "1.2" is no complete grouping and gives nullopt.
  if (!groupedDigits(whole, group)) return std::nullopt;
  std::erase(whole, group);
  return sign + whole + (frac.empty() ? "" : "." + frac);
}

}  // namespace

DecimalStyle DecimalStyleOf(std::string_view cell) {
  const std::string t = text::TrimSpace(cell);
  const std::size_t comma = t.rfind(','), dot = t.rfind('.');
  // With both marks present the later one is the decimal mark: "1.234,5" is kComma, "1,234.5" is
  // kDot.
  if (comma != std::string::npos && dot != std::string::npos)
    return comma > dot ? DecimalStyle::kComma : DecimalStyle::kDot;
  const std::size_t sep = comma != std::string::npos ? comma : dot;
  if (sep == std::string::npos) return DecimalStyle::kAuto;
  // Three digits after a single separator could group thousands ("1.200"): no evidence.
  const std::size_t after = t.size() - sep - 1;
  // A separator with nothing before it, as in ",125", can't group thousands, so it still counts as
  // a decimal mark.
  if (after == 3 && t.find(t[sep]) == sep && sep > 0) return DecimalStyle::kAuto;
  return comma != std::string::npos ? DecimalStyle::kComma : DecimalStyle::kDot;
}

Result<CellValue> ReadNumberCell(std::string_view cell, Unit unit, DecimalStyle style) {
  std::string t = text::TrimSpace(cell);
  CellValue v;
  // An empty cell gives 0 with `trace` unset, which lets a caller tell it from a trace.
  if (t.empty()) return v;
  const std::string lower = text::ToLower(t);
  // This comes before the number reading, where a lone "-" would be taken for a sign without
  // digits.
  if (lower == "tr" || lower == "trace" || lower == "traces" || lower == "-" || lower == "n/a") {
    v.trace = true;
    return v;
  }
  // Only texts made of digits, separators and signs are normalised by style. Others, such as
  // "1e-3", go to ParseFloatText as they stand.
  const bool plain = t.find_first_not_of("0123456789.,+-") == std::string::npos;
  auto normal = plain ? normalizeNumber(t, style) : std::optional<std::string>(t);
  if (!normal) {
    return Fail(fmt::format("\"{}\" fits neither reading of the column's numbers (decimal {})",
                            text::TrimSpace(cell), style == DecimalStyle::kComma ? "comma" : "point"));
  }
  auto parsed = text::ParseFloatText(*normal, false);
  if (!parsed) return Fail(fmt::format("\"{}\" is not a number", cell));
  double x = *parsed;
  // Negative zero compares equal to 0, so the assignment replaces it with a plain zero and no
  // minus sign can show up later.
  if (x == 0) x = 0;  // "-0" is 0
  double factor = 1;
  // Each factor leads to the field's own unit: 400 mg of sodium × 2.5e-3 gives 1 g of salt.
  switch (unit) {
    case Unit::kKJ:
      factor = 1 / 4.184;
      break;
    case Unit::kMg:
      factor = 1e-3;
      break;
    case Unit::kUg:
      factor = 1e-6;
      break;
    case Unit::kSodiumG:
      factor = 2.5;
      break;
    case Unit::kSodiumMg:
      factor = 2.5e-3;
      break;
    // kNone, kKcal and kG need no conversion and keep the factor 1.
    default:
      break;
  }
  // Converted values are rounded to six decimals, so 100 kJ gives 23.900574 kcal. Unconverted
  // values keep the precision of the cell.
  if (factor != 1) x = std::round(x * factor * 1e6) / 1e6;  // no noise digits from the conversion
  v.number = x;
  return v;
}

Result<bool> ReadFlagCell(std::string_view cell) {
  const std::string t = text::ToLower(text::TrimSpace(cell));
  // The cell is lowered before the comparison, so the words in both lists must be in lower case.
  // The array sizes count the words and must grow with them.
  static constexpr std::array<std::string_view, 7> kNo{"", "0", "no", "false", "n", "nein", "non"};
  static constexpr std::array<std::string_view, 14> kYes{"1",  "yes", "true", "x",  "y",  "ja",   "oui",
                                                         "sì", "si",  "sim",  "да", "是", "はい", "نعم"};
  if (std::ranges::find(kNo, t) != kNo.end()) return false;
  if (std::ranges::find(kYes, t) != kYes.end()) return true;
  // An unknown word is an error rather than a "no", so a caller can report the cell instead of
  // storing a wrong flag.
  return Fail(fmt::format("\"{}\" is not yes or no", cell));
}

}  // namespace corvane::import
