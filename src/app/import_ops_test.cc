// Tests of the import and CSV export operations through the script contract, with fake file dialogs.
#include <fstream>

#include "app/bridge_test_util.h"
#include "storage/trash.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

// A trash that counts what it is given and removes it.
struct CountingTrash final : storage::Trash {
  Result<storage::TrashedFile> MoveToTrash(const std::string& path) override {
    ++moved;
    std::filesystem::remove(path);
    storage::TrashedFile out;
    out.original = path;
    return out;
  }
  int moved = 0;
};

TEST_F(BridgeTest, ImportsTheChosenTableUndoesItAndExportsWhatImportsBack) {
  EXPECT_EQ(Call("choose_import_file"), "CANCELLED");
  EXPECT_TRUE(Call("preview_import", {nullptr}).get<std::string>().starts_with("ERROR:generic"));

  const std::string table = (DataDir() / "table.csv").string();
  std::ofstream(table) << "Name;Energy (kJ);Fat\nApple;218;tr\nPear;x;0\nPlum;192;0,3\n";
  window_.openAnswer = [&] { return Result<std::string>(table); };
  EXPECT_EQ(Call("choose_import_file"), json({{"file", "table.csv"}}));

  json preview = Call("preview_import", {nullptr});
  EXPECT_EQ(preview["preview"]["header"], json({"Name", "Energy (kJ)", "Fat"}));
  EXPECT_EQ(preview["preview"]["guessed"][1],
            json({{"field", "kcal"}, {"column", 1}, {"unit", "kJ"}, {"available", false}}));
  EXPECT_EQ(preview["summary"]["added"], 2);
  const json skipped = preview["summary"]["first_skipped"];
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0]["line"], 3);
  EXPECT_EQ(skipped[0]["reason_key"], "import.skip.notNumber");
  EXPECT_EQ(skipped[0]["args"], json({{"field", "kcal"}, {"value", "x"}}));
  EXPECT_TRUE(Call("get_foods").empty());  // a dry run writes nothing

  // The page's mapping (its numbers are doubles; -1 leaves a field out): the energy read as kcal.
  const json options = {{"names", "en"},
                        {"nations", {"380"}},
                        {"map",
                         {{{"field", "name_en"}, {"column", 0.0}, {"unit", ""}},
                          {{"field", "kcal"}, {"column", 1.0}, {"unit", "kcal"}},
                          {{"field", "total_fat"}, {"column", -1.0}, {"unit", "g"}}}}};
  json sum = Call("import_foods", json::array({options}));
  EXPECT_EQ(sum["added"], 2);
  EXPECT_EQ(sum["skipped"], 1);
  EXPECT_EQ(Call("get_import_progress")["running"], false);
  json foods = Call("get_foods");
  ASSERT_EQ(foods.size(), 2u);
  EXPECT_EQ(foods[0]["name_en"], "Apple");
  EXPECT_EQ(foods[0]["kcal"], 218);
  EXPECT_EQ(foods[0]["nation_codes"], json({"380"}));

  // Export all, then undo the import: importing the export gives the same foods back.
  const std::string out = (DataDir() / "out.csv").string();
  window_.answer = [&](const std::string&) { return Result<std::string>(out); };
  EXPECT_EQ(Call("export_foods_csv", {nullptr}), "OK:" + out);
  EXPECT_EQ(window_.titles.back(), "Export foods");
  EXPECT_EQ(Call("get_last_import")["file"], "table.csv");
  EXPECT_EQ(Call("get_last_import")["added"], 2);
  // The foods an undo takes away go to the trash: without one, nothing is lost and the undo stays.
  EXPECT_EQ(Call("undo_import"), "ERROR:trash_unavailable");
  EXPECT_EQ(Call("get_foods").size(), 2u);
  CountingTrash trash;
  storage::SetSystemTrash(&trash);
  EXPECT_EQ(Call("undo_import"), R"(OK:{"left":[],"removed":2,"restored":0,"trashed":2})");
  storage::SetSystemTrash(nullptr);
  EXPECT_EQ(trash.moved, 2);
  EXPECT_EQ(Call("get_last_import"), nullptr);
  EXPECT_TRUE(Call("get_foods").empty());
  EXPECT_TRUE(Call("undo_import").get<std::string>().starts_with("ERROR:generic"));

  window_.openAnswer = [&] { return Result<std::string>(out); };
  Call("choose_import_file");
  EXPECT_EQ(Call("import_foods", {nullptr})["added"], 2);
  json again = Call("get_foods");
  ASSERT_EQ(again.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    for (const char* key : {"name_en", "kcal", "total_fat", "nation_codes", "default_quantity", "brand"})
      EXPECT_EQ(again[i][key], foods[i][key]) << key;
  }
}

}  // namespace
}  // namespace corvane::app::testing
