#include "import/field_map.h"

#include <gtest/gtest.h>

namespace corvane::import {
namespace {

// Headings of real tables in several languages map to the fields, with the unit they name.
TEST(FieldMapTest, GuessesFieldsAndUnitsFromHeadings) {
  struct Case {
    std::vector<std::string> header;
    std::string namesLang;
    std::vector<ColumnMap> want;
  };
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
    bool trace;
  };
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
  for (const char* yes : {"1", "yes", "TRUE", "x", "ja", "oui"}) EXPECT_EQ(ReadFlagCell(yes), true) << yes;
  for (const char* no : {"", "0", "no", "False"}) EXPECT_EQ(ReadFlagCell(no), false) << no;
  EXPECT_FALSE(ReadFlagCell("maybe"));
}

TEST(FieldMapTest, ParsesMapArguments) {
  const std::vector<std::string> header{"Name", "Energy: total", "Na"};
  struct Case {
    const char* arg;
    std::optional<ColumnMap> want;  // nullopt: refused
  };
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
}  // namespace corvane::import
