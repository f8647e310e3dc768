/*
 * Checks how a table's headings and cells become mapped fields: columns guessed from headings or
 * bare cells, mappings given as text, and numbers and flags read in their units. Most tests walk a
 * list of cases and put the heading, cell or argument into the failure trace, so a failing case
 * can be told from its neighbours. The number and argument tests assert that a result holds a
 * value before they look inside it. The tests share no state and can run in any order.
 */
#include "import/field_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvane::import {
namespace {

// Headings of real tables in several languages map to the fields, with the unit they name.
TEST(FieldMapTest, GuessesFieldsAndUnitsFromHeadings) {
  // The mapping is compared as a whole vector, so the order of `want` counts too: entries stand in
  // the order of their columns.
  struct Case {
    std::vector<std::string> header;
    std::string namesLang;
    std::vector<ColumnMap> want;
  };
  // Where two columns fit one field, one mapping comes out: the first table has kJ in column 1 and
  // kcal in column 2, and kcal wins; in the French one Sel keeps salt and Sodium mg is left out.
  // With kJ alone, as in the German table, that column is taken. A heading without a unit gets the
  // field's usual one.
  const Case cases[] = {
      {{"Food name", "Energy (kJ)", "Energy (kcal)", "Protein (g)", "Fat, total (g)", "Saturated fat (g)",
        "Carbohydrate", "Sugars", "Fibre", "Sodium (mg)"},
       "en",
       {{"name_en", 0, Unit::kKcal},  // placeholder order fixed below
        {"kcal", 2, Unit::kKcal},
        {"proteins", 3, Unit::kG},
        {"total_fat", 4, Unit::kG},
        {"saturated_fat", 5, Unit::kG},
        {"total_carbs", 6, Unit::kG},
        {"sugars", 7, Unit::kG},
        {"fibers", 8, Unit::kG},
        {"salt", 9, Unit::kSodiumMg}}},
      {{"Lebensmittel", "Energie (kJ)", "Eiweiß", "Fett", "Kohlenhydrate", "davon Zucker", "Ballaststoffe",
        "Salz", "Marke"},
       "de",
       {{"name_de", 0, Unit::kNone},
        {"kcal", 1, Unit::kKJ},
        {"proteins", 2, Unit::kG},
        {"total_fat", 3, Unit::kG},
        {"total_carbs", 4, Unit::kG},
        {"sugars", 5, Unit::kG},
        {"fibers", 6, Unit::kG},
        {"salt", 7, Unit::kG},
        {"brand", 8, Unit::kNone}}},
      {{"Nom", "Énergie kcal", "Protéines", "Lipides", "Glucides", "Sel", "Fibres alimentaires", "Sodium mg"},
       "fr",
       {{"name_fr", 0, Unit::kNone},
        {"kcal", 1, Unit::kKcal},
        {"proteins", 2, Unit::kG},
        {"total_fat", 3, Unit::kG},
        {"total_carbs", 4, Unit::kG},
        {"salt", 5, Unit::kG},
        {"fibers", 6, Unit::kG}}},
      // The export's own header: field keys.
      {{"id", "name_it", "name_en", "kcal", "vegan", "nation_codes", "default_quantity"},
       "en",
       {{"id", 0, Unit::kNone},
        {"name_it", 1, Unit::kNone},
        {"name_en", 2, Unit::kNone},
        {"kcal", 3, Unit::kKcal},
        {"vegan", 4, Unit::kNone},
        {"nation_codes", 5, Unit::kNone},
        {"default_quantity", 6, Unit::kG}}},
      {{"Proteine", "Grassi", "Carboidrati", "Nome"},
       "it",
       {{"proteins", 0, Unit::kG},
        {"total_fat", 1, Unit::kG},
        {"total_carbs", 2, Unit::kG},
        {"name_it", 3, Unit::kNone}}},
      {{"unknown", "", "Vitamin C (mg)"}, "en", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.front());
    auto want = c.want;
    // A name has no unit, yet the first case lists its name column with kcal; the expected entries
    // are brought to kNone before the comparison.
    for (auto& m : want) {
      if (m.field.starts_with("name_")) m.unit = Unit::kNone;
    }
    EXPECT_EQ(GuessMapping(c.header, c.namesLang), want);
  }
}

TEST(FieldMapTest, ReadsNumberCellsInTheirUnits) {
  struct Case {
    const char* cell;
    Unit unit;
    double want;
    // Set for a cell that reads as 0 without being a number, such as tr or n/a; an empty cell is 0
    // as well, but without the mark.
    bool trace;
  };
  // Amounts are expected in the field's own unit: 418.4 kJ / 4.184 is 100 kcal, 250 mg is 0.25 g
  // and 1500 µg is 0.0015 g. Sodium becomes salt at 2.5 times its weight, so 0.4 g or 400 mg of
  // sodium gives 1 g.
  const Case cases[] = {
      {"3.5", Unit::kG, 3.5, false},
      {"3,5", Unit::kG, 3.5, false},
      {" 1,234.5 ", Unit::kKcal, 1234.5, false},
      {"", Unit::kG, 0, false},
      {"tr", Unit::kG, 0, true},
      {"Trace", Unit::kG, 0, true},
      {"-", Unit::kMg, 0, true},
      {"n/a", Unit::kG, 0, true},
      {"418.4", Unit::kKJ, 100, false},
      {"250", Unit::kMg, 0.25, false},
      {"1500", Unit::kUg, 0.0015, false},
      {"0,4", Unit::kSodiumG, 1, false},
      {"400", Unit::kSodiumMg, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    auto v = ReadNumberCell(c.cell, c.unit);
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_DOUBLE_EQ(v->number, c.want);
    EXPECT_EQ(v->trace, c.trace);
  }
  for (const char* bad : {"abc", "3.5g", "1e999", "nan"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ReadNumberCell(bad, Unit::kG));
  }
}

TEST(FieldMapTest, ReadsFlagCells) {
  // The result is compared with a plain bool, so a refusal fails the check as well as a wrong flag
  // does.
  for (const char* yes : {"1", "yes", "TRUE", "x", "ja", "oui"}) EXPECT_EQ(ReadFlagCell(yes), true) << yes;
  for (const char* no : {"", "0", "no", "False"}) EXPECT_EQ(ReadFlagCell(no), false) << no;
  EXPECT_FALSE(ReadFlagCell("maybe"));
}

TEST(FieldMapTest, ParsesMapArguments) {
  // The second heading holds a colon of its own, so kcal=Energy: total must be found as a heading
  // and not split into a column and a unit.
  const std::vector<std::string> header{"Name", "Energy: total", "Na"};
  struct Case {
    const char* arg;
    std::optional<ColumnMap> want;  // nullopt: refused
  };
  // Column numbers in an argument start at 1 and in the mapping at 0, so kcal=2:kJ gives column 1;
  // kcal=9 lies past the three headings.
  const Case cases[] = {
      {"name_en=Name", ColumnMap{"name_en", 0, Unit::kNone}},
      {"kcal=2:kJ", ColumnMap{"kcal", 1, Unit::kKJ}},
      {"kcal=Energy: total", ColumnMap{"kcal", 1, Unit::kKcal}},
      {"salt=Na:sodium-mg", ColumnMap{"salt", 2, Unit::kSodiumMg}},
      {"proteins=3:µg", ColumnMap{"proteins", 2, Unit::kUg}},
      {"kcal=Name:mg", std::nullopt},  // kcal takes kcal or kJ
      {"colour=Name", std::nullopt},
      {"kcal=9", std::nullopt},
      {"kcal=Nothing", std::nullopt},
      {"kcal", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto got = ParseMapArgument(c.arg, header);
    if (c.want) {
      ASSERT_TRUE(got) << got.error().message;
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

}  // namespace
// A column of decimal commas reads a dot as a thousands separator, and the other way round; a cell
// that fits neither reading of its column is refused; "-0" is 0.
TEST(FieldMapTest, ReadsNumbersAsTheirColumnWritesThem) {
  // With decimal commas a dot must stand before a group of three digits: 1.200 is 1200, while 1.2
  // is refused. With no style given, 1.200 is 1.2.
  struct Case {
    const char* cell;
    DecimalStyle style;
    std::optional<double> want;  // nullopt: refused
  } cases[] = {
      {"1.200", DecimalStyle::kComma, 1200},   {"1.234,5", DecimalStyle::kComma, 1234.5},
      {"0,5", DecimalStyle::kComma, 0.5},      {"12", DecimalStyle::kComma, 12},
      {"1.2", DecimalStyle::kComma, std::nullopt},
      {"1,200", DecimalStyle::kDot, 1200},     {"1,234.5", DecimalStyle::kDot, 1234.5},
      {"1,2", DecimalStyle::kDot, std::nullopt},
      {"1.200", DecimalStyle::kAuto, 1.2},     {"-0", DecimalStyle::kAuto, 0},
      {"-0,0", DecimalStyle::kComma, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    auto v = ReadNumberCell(c.cell, Unit::kG, c.style);
    if (!c.want) {
      EXPECT_FALSE(v);
      continue;
    }
    ASSERT_TRUE(v) << v.error().message;
    EXPECT_EQ(v->number, *c.want);
    // -0.0 == 0.0 holds, so the equality above cannot see a minus sign; the sign bit can.
    EXPECT_FALSE(std::signbit(v->number));
  }
  EXPECT_EQ(DecimalStyleOf("3,5"), DecimalStyle::kComma);
  EXPECT_EQ(DecimalStyleOf("1.234,5"), DecimalStyle::kComma);
  EXPECT_EQ(DecimalStyleOf("3.25"), DecimalStyle::kDot);
  // Three digits after a lone dot fit both readings, 1.2 and 1200, so this cell votes for neither
  // style.
  EXPECT_EQ(DecimalStyleOf("1.200"), DecimalStyle::kAuto);
}

// The Indian table's headings: the code is never the names, energy in kJ, sodium in mg, and the
// names column goes to the language of its heading (English here), whatever the interface's.
TEST(FieldMapTest, GuessesTheIndianTableAndKeepsCodesOutOfTheNames) {
  const std::vector<std::string> header{"Food Code", "Food Name", "Energy (kJ)", "Protein (g)",
                                        "Total Fat (g)", "Total Dietary Fibre (g)", "Carbohydrate (g)",
                                        "Sodium (mg)"};
  auto map = GuessMapping(header, GuessNamesLanguage(header));
  auto field = [&](std::string_view f) -> std::optional<ColumnMap> {
    auto it = std::ranges::find(map, f, &ColumnMap::field);
    return it == map.end() ? std::nullopt : std::optional<ColumnMap>(*it);
  };
  EXPECT_EQ(GuessNamesLanguage(header), "en");
  ASSERT_TRUE(field("source_code"));
  EXPECT_EQ(field("source_code")->column, 0u);
  ASSERT_TRUE(field("name_en"));
  EXPECT_EQ(field("name_en")->column, 1u);
  EXPECT_EQ(field("kcal")->unit, Unit::kKJ);
  EXPECT_EQ(field("salt")->unit, Unit::kSodiumMg);
  EXPECT_EQ(field("fibers")->column, 5u);
  EXPECT_EQ(GuessNamesLanguage({"Lebensmittel", "Energie (kJ)"}), "de");

  // A names column that holds codes is moved to the code, and the names taken from the words.
  std::vector<ColumnMap> guessed{{"name_en", 0, Unit::kNone}, {"kcal", 2, Unit::kKcal}};
  // Column 0 was guessed as the names, but its cells A001 and A002 are codes. Its entry goes, and
  // the two new ones come after kcal, which stays as it was.
  FixCodeColumns(guessed, {{"A001", "Amaranth seed, black", "356"}, {"A002", "Bajra", "348"}});
  EXPECT_EQ(guessed, (std::vector<ColumnMap>{{"kcal", 2, Unit::kKcal}, {"source_code", 0, Unit::kNone},
                                             {"name_en", 1, Unit::kNone}}));
  // Without a header: codes and names from the cells, the numbers left to the user.
  EXPECT_EQ(GuessMappingFromCells({{"01001", "BUTTER,WITH SALT", "717"}, {"01009", "CHEESE,CHEDDAR", "404"}}, "en"),
            (std::vector<ColumnMap>{{"source_code", 0, Unit::kNone}, {"name_en", 1, Unit::kNone}}));
}

}  // namespace corvane::import
