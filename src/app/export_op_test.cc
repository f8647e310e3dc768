// Tests of the menu export through the script contract, with a fake save dialog.
#include <chrono>
#include <future>
#include <thread>

#include "app/bridge_test_util.h"
#include "export/menu_text.h"

namespace corvane::app::testing {
namespace {

using nlohmann::json;

// The tests call export_menu on the bridge and check three things: the string it returns, what the
// fake window recorded, and the file on disk. SetUp saves a food and a menu that refers to it, and
// the menu's name holds a colon and a slash so that the proposed file name has to differ from it.
// Where a test expects a dialog, it sets window_.answer before the export, because that function
// plays the user's reply.
class ExportOpTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    // The food goes in first: the menu refers to it by the id that save_food returns.
    apple_ = Call("save_food", {Food("Apple", 52), ""}).get<std::string>();
    Call("save_menu", {Menu("Week: Mon/Tue", {{apple_, 150}}), "", true});
  }
  std::string apple_;
};

TEST_F(ExportOpTest, WritesTheTextTableWhereTheUserChose) {
  std::string target = (DataDir() / "out" / "week.txt").string();
  std::filesystem::create_directory(DataDir() / "out");
  window_.answer = [&](const std::string&) { return Result<std::string>(target); };
  EXPECT_EQ(Call("export_menu", {"Week: Mon/Tue"}), "OK:" + target);
  ASSERT_EQ(window_.proposedNames.size(), 1u);
  // The colon and the slash each become an underscore while the spaces stay.
  EXPECT_EQ(window_.proposedNames[0], "Week_ Mon_Tue_menu.txt");
  EXPECT_EQ(window_.titles[0], "Save menu export");

  auto written = ReadFile(target);
  ASSERT_TRUE(written);
  EXPECT_NE(written->find("Apple"), std::string::npos);
  // The expected text is built from the menu as the bridge hands it back, so the comparison covers
  // the whole file: the table and the one energy line after it.
  models::Menu menu = models::MenuFromDict(Call("get_menu", {"Week: Mon/Tue"}), nations::BuiltInCatalog());
  EXPECT_EQ(*written,
            exporttext::ExportMenuToText(menu) + "Energy split: protein 100%, carbohydrate 0%, fat 0%, fibre 0%\n");
  // The mask leaves only the read, write and execute bits to compare.
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
}

TEST_F(ExportOpTest, EnergySplitLineBelowTheTableInTheInterfaceLanguage) {
  json oil = Food("Oil", 900);
  oil["total_fat"] = 100;
  oil["proteins"] = 0;
  const std::string oilId = Call("save_food", {oil, ""}).get<std::string>();
  json sugar = Food("Sugar", 400);
  sugar["total_carbs"] = 100;
  sugar["proteins"] = 0;
  const std::string sugarId = Call("save_food", {sugar, ""}).get<std::string>();
  // 10 g of oil give 10 g of fat, 90 kcal; 45 g of sugar give 45 g of carbohydrate, 180 kcal. Of
  // 270 kcal in total that is 33 % and 67 % after rounding.
  Call("save_menu", {Menu("Sweet", {{oilId, 10}, {sugarId, 45}}), "", true});
  WriteSettings({{"display_language", "de"}});
  const std::string target = (DataDir() / "sweet.txt").string();
  window_.answer = [&](const std::string&) { return Result<std::string>(target); };
  ASSERT_EQ(Call("export_menu", {"Sweet"}), "OK:" + target);
  auto written = ReadFile(target);
  ASSERT_TRUE(written);
  models::Menu menu = models::MenuFromDict(Call("get_menu", {"Sweet"}), nations::BuiltInCatalog());
  EXPECT_EQ(*written, exporttext::ExportMenuToText(menu) +
                          "Energieverteilung: Eiweiß 0 %, Kohlenhydrate 67 %, Fett 33 %, Ballaststoffe 0 %\n");
  // The save dialog speaks the interface language too: its title and both filters.
  EXPECT_EQ(window_.titles.back(), "Menüexport speichern");
  EXPECT_EQ(window_.filterNames, (std::vector<std::string>{"Textdateien", "Alle Dateien"}));
}

TEST_F(ExportOpTest, CancelledOrFailedDialogWritesNothing) {
  struct Case {
    Result<std::string> answer;
    std::string result;
  } cases[] = {
      {std::unexpected(CancelledError()), "CANCELLED"},
      {std::unexpected(Wrap("save dialog", CancelledError())), "CANCELLED"},
      {std::string("   "), "CANCELLED"},
      // Only the code means cancelled: a message that merely says so is a failure like any other.
      {std::unexpected(Error("Cancelled")), R"(ERROR:generic:{"detail":"Cancelled"})"},
      {std::unexpected(Error("dialog failed: 0x3003")),
       R"(ERROR:generic:{"detail":"dialog failed: 0x3003"})"},
  };
  for (const auto& c : cases) {
    window_.answer = [&](const std::string&) { return c.answer; };
    EXPECT_EQ(Call("export_menu", {"Week: Mon/Tue"}), c.result);
  }
  // The blank answer must not have been taken as a file name.
  EXPECT_FALSE(std::filesystem::exists(DataDir() / "   "));
}

TEST_F(ExportOpTest, WriteFailureIsAGenericErrorWithTheSystemMessage) {
  // The folder is deliberately not created, so writing the file has to fail.
  std::string target = (DataDir() / "no-such-folder" / "x.txt").string();
  window_.answer = [&](const std::string&) { return Result<std::string>(target); };
  std::string result = Call("export_menu", {"Week: Mon/Tue"});
  ASSERT_TRUE(result.starts_with("ERROR:generic:")) << result;
  EXPECT_NE(result.find("No such file or directory"), std::string::npos) << result;
}

TEST_F(ExportOpTest, UnknownMenuOrNoWindow) {
  // The name differs from the saved one only in case, so this also pins down that menus are looked
  // up case-sensitively.
  EXPECT_EQ(Call("export_menu", {"week: mon/tue"}), R"(ERROR:menu_not_found:{"name":"week: mon/tue"})");
  bridge_->SetWindow(nullptr);
  EXPECT_EQ(Call("export_menu", {"Week: Mon/Tue"}), "ERROR:no_window_available");
  EXPECT_TRUE(window_.proposedNames.empty()) << "no dialog was shown";
}

TEST_F(ExportOpTest, OtherCallsGoOnWhileTheDialogIsOpen) {
  // The dialog stays open until a menu listing, made meanwhile from another task, has answered.
  std::string target = (DataDir() / "w.txt").string();
  window_.answer = [&](const std::string&) {
    // The promise is shared because the detached thread may still be running after a timeout has
    // made this function return.
    auto answered = std::make_shared<std::promise<CallResult>>();
    auto future = answered->get_future();
    // Detached and not joined: if the listing is blocked by the export, a join here would hang the
    // test instead of letting the wait time out.
    std::thread([this, answered] { answered->set_value(Raw("get_menus", "[]")); }).detach();
    // A timeout here means the bridge guard is held while the dialog is open.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "a call made while the dialog was open did not answer";
      // Answering as cancelled lets the export end, so the test fails with a message and does not
      // hang.
      return Result<std::string>(std::unexpected(CancelledError()));
    }
    EXPECT_EQ(future.get().status, 0);
    return Result<std::string>(target);
  };
  EXPECT_EQ(Call("export_menu", {"Week: Mon/Tue"}), "OK:" + target);
}

TEST_F(ExportOpTest, AppReadyStartsTheReveal) {
  EXPECT_EQ(Call("app_ready"), json({{"ok", true}}));
  EXPECT_EQ(window_.reveals.load(), 1);
  // Without a window the call must still answer ok.
  bridge_->SetWindow(nullptr);
  EXPECT_EQ(Call("app_ready"), json({{"ok", true}}));
}

}  // namespace
}  // namespace corvane::app::testing
