// The table of the script operations the page calls, in the order they are bound.
#include "app/script_api.h"

namespace corvane::app {
namespace {

using nlohmann::json;
using K = ParamKind;

// Wraps an operation that cannot fail (its failures are result texts) as a table handler.
template <class F>
OperationHandler ok(F f) {
  return [f](const CallArgs& a) -> Result<Answer> { return Answer(f(a)); };
}

}  // namespace

std::vector<ScriptOperation> ScriptAPI(Bridge& b) {
  return {
      {"get_foods", {}, [&b](const CallArgs&) { return b.GetFoods(); }},
      {"get_nations", {}, ok([&b](const CallArgs&) { return b.GetNations(); })},
      {"get_display_language_options", {K::kText, K::kText}, ok([&b](const CallArgs& a) {
         return b.GetDisplayLanguageOptions(a.Text(0), a.Text(1));
       })},
      {"get_language_prompt_lines", {}, ok([&b](const CallArgs&) { return b.GetLanguagePromptLines(); })},
      {"get_ui_strings", {K::kText, K::kText}, ok([&b](const CallArgs& a) {
         return b.GetUIStrings(a.Text(0), a.Text(1));
       })},
      {"get_app_settings", {}, ok([&b](const CallArgs&) { return b.GetAppSettings(); })},
      {"save_app_settings", {K::kObject}, ok([&b](const CallArgs& a) {
         return b.SaveAppSettings(a.Object(0));
       })},
      {"complete_language_prompt", {K::kText}, ok([&b](const CallArgs& a) {
         return b.CompleteLanguagePrompt(a.Text(0));
       })},
      {"get_meal_types", {}, ok([&b](const CallArgs&) { return b.GetMealTypes(); })},
      {"get_menus", {}, [&b](const CallArgs&) { return b.GetMenus(); }},
      // Both lists as changed since the versions the page holds (Bridge::GetChanges).
      {"get_changes", {K::kObject}, [&b](const CallArgs& a) { return b.GetChanges(a.Object(0)); }},
      // Counts and the recent items for the first screen (Bridge::GetHome).
      {"get_home", {K::kAny, K::kAny}, [&b](const CallArgs& a) { return b.GetHome(a.Any(0), a.Any(1)); }},
      {"get_menu", {K::kText}, ok([&b](const CallArgs& a) { return b.GetMenu(a.Text(0)); })},
      {"save_food", {K::kObject, K::kText}, ok([&b](const CallArgs& a) {
         return b.SaveFood(a.Object(0), a.Text(1));
       })},
      {"delete_food", {K::kText}, ok([&b](const CallArgs& a) { return b.DeleteFood(a.Text(0)); })},
      {"save_menu", {K::kObject, K::kText, K::kBool}, ok([&b](const CallArgs& a) {
         return b.SaveMenu(a.Object(0), a.Text(1), a.Bool(2));
       })},
      {"delete_menu", {K::kText}, ok([&b](const CallArgs& a) { return b.DeleteMenu(a.Text(0)); })},
      {"export_menu", {K::kText}, ok([&b](const CallArgs& a) { return b.ExportMenu(a.Text(0)); })},
      {"realign_menu_foods", {K::kText}, ok([&b](const CallArgs& a) {
         return b.RealignMenuFoods(a.Text(0));
       })},
      {"get_shared_ui_paths", {}, ok([&b](const CallArgs&) { return b.GetSharedUIPaths(); })},
      {"get_ui_preferences", {}, ok([&b](const CallArgs&) { return b.GetUIPreferences(); })},
      {"set_look_and_feel", {K::kText}, ok([&b](const CallArgs& a) { return b.SetLookAndFeel(a.Text(0)); })},
      {"save_recent_lists", {K::kAny, K::kAny}, ok([&b](const CallArgs& a) {
         return b.SaveRecentLists(a.Any(0), a.Any(1));
       })},
      {"save_table_sort", {K::kAny}, ok([&b](const CallArgs& a) { return b.SaveTableSort(a.Any(0)); })},
      {"app_ready", {}, ok([&b](const CallArgs&) { return b.AppReady(); })},
      // Deletes to the desktop's trash and their undo (Bridge::TrashFood); delete_food and delete_menu
      // stay the permanent delete.
      {"trash_food", {K::kText}, ok([&b](const CallArgs& a) { return b.TrashFood(a.Text(0)); })},
      {"trash_foods", {K::kAny}, ok([&b](const CallArgs& a) { return b.TrashFoods(a.Any(0)); })},
      {"trash_menu", {K::kText}, ok([&b](const CallArgs& a) { return b.TrashMenu(a.Text(0)); })},
      {"undo_delete", {K::kText}, ok([&b](const CallArgs& a) { return b.UndoDelete(a.Text(0)); })},
      // The page's answer to the window's close request: "close", "wait" or "stay".
      {"answer_close", {K::kText}, ok([&b](const CallArgs& a) { return b.AnswerClose(a.Text(0)); })},
      // The import of a food table and the CSV export (import_ops.cc).
      {"choose_import_file", {}, ok([&b](const CallArgs&) { return b.ChooseImportFile(); })},
      {"preview_import", {K::kObject}, ok([&b](const CallArgs& a) { return b.PreviewImport(a.Object(0)); })},
      {"import_foods", {K::kObject}, ok([&b](const CallArgs& a) { return b.RunImport(a.Object(0)); })},
      {"get_import_progress", {}, ok([&b](const CallArgs&) { return b.GetImportProgress(); })},
      {"cancel_import", {}, ok([&b](const CallArgs&) { return b.CancelImport(); })},
      {"undo_import", {}, ok([&b](const CallArgs&) { return b.UndoImport(); })},
      {"get_last_import", {}, ok([&b](const CallArgs&) { return b.GetLastImport(); })},
      // A copy of a menu under a free name, dated or undated (menu_copy_ops.cc).
      {"duplicate_menu", {K::kText, K::kText}, ok([&b](const CallArgs& a) {
         return b.DuplicateMenu(a.Text(0), a.Text(1));
       })},
      {"export_foods_csv", {K::kAny}, ok([&b](const CallArgs& a) { return b.ExportFoodsCsv(a.Any(0)); })},
      // Prints the page as it is now (the page lays out what to print first); answers when it has ended.
      {"print_page", {}, ok([&b](const CallArgs&) { return b.PrintPage(); })},
  };
}

std::vector<BoundOperation> BoundOperations(Bridge& bridge, WindowHost* window) {
  bridge.SetWindow(window);
  std::vector<BoundOperation> out;
  for (auto& op : ScriptAPI(bridge)) {
    auto shared = std::make_shared<ScriptOperation>(std::move(op));
    out.push_back({shared->name, [shared](std::string_view args) { return InvokeOperation(*shared, args); }});
  }
  return out;
}

}  // namespace corvane::app
