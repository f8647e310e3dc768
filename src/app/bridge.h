// The Bridge: the one object the page asks for everything, with its script operations.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/binding.h"
#include "app/call_contract.h"
#include "app/encoded_list.h"
#include "base/error.h"
#include "models/food.h"
#include "models/menu.h"
#include "nations/nations.h"
#include "state/repository.h"
#include "storage/store.h"
#include "storage/trash.h"

namespace corvane::app {

// Operations answer data (JSON) or a text of the result convention (api_result.h). None fails across
// the script boundary: failures are "ERROR:" texts, or null for the two list operations.
class Bridge {
 public:
  // newBridge: resolves the settings file, opens the store (which prepares the data folder) and checks
  // that both folders can be listed; the first call loads foods, then menus. Any failure is returned
  // and nothing stays open.
  static Result<std::unique_ptr<Bridge>> New(bool debug, std::function<void()> closeSplash = {});

  // Reads both lists while the web view starts, so the home summary answers as soon as the page
  // asks; the lists' JSON is made by the first call that sends them, after the window shows.
  // Failures are left for the calls to meet.
  void WarmUp();

  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

  // The window the export's save dialog needs; null until the GUI start-up has a web view.
  void SetWindow(WindowHost* window) { window_.store(window); }
  WindowHost* window() const { return window_.load(); }
  bool debug() const { return debug_; }
  // Closes the splash screen when the GUI start-up gave a way to (for the reveal).
  const std::function<void()>& closeSplash() const { return closeSplash_; }

  // The locale code the native side names foods in: the stored display language resolved with no
  // system hint ("auto" gives "en").
  std::string uiDisplayLang() const;
  // The working nations as stored (the default ones when none are).
  std::vector<std::string> workingNationCodes() const;

  // Catalogue. GetFoods answers the encoded list (kept while foods and language are unchanged), or
  // JSON null when the folders cannot be read.
  Result<Answer> GetFoods();
  nlohmann::json GetNations();
  nlohmann::json GetMealTypes();
  std::string SaveFood(const nlohmann::json* food, const std::string& editedId);
  std::string DeleteFood(const std::string& id);

  // Both lists as changed since the versions the page holds, `since` = {"foods": n, "menus": m}
  // (list_changes.cc). Answers {"foods": {"version", "changed": [...], "removed": [...], "keys"?},
  // "menus": {...}}, each list's whole text as {"version", "all": [...]} instead when its version is
  // unknown or too old; JSON null when the folders cannot be read (as GetFoods).
  Result<Answer> GetChanges(const nlohmann::json* since);

  // What the home view needs before the lists arrive (home_summary.cc): {"food_groups": [{"nation_codes",
  // "validated", "count"}], "menu_count", "foods": [...], "menus": [...]}, the foods of `foodIds` and
  // the menus of `menuNames` that exist, in that order, as get_foods and get_menus give them; JSON
  // null when the folders cannot be read.
  Result<Answer> GetHome(const nlohmann::json& foodIds, const nlohmann::json& menuNames);

  // Menus. GetMenus answers like GetFoods.
  Result<Answer> GetMenus();
  nlohmann::json GetMenu(const std::string& name);
  std::string SaveMenu(const nlohmann::json* menu, const std::string& editedName, bool isNew);
  std::string DeleteMenu(const std::string& name);
  nlohmann::json RealignMenuFoods(const std::string& name);
  // Writes a copy of the menu as last read from its file under the next free "<name> (n)" (n from 2),
  // dated `date` (a date text) or undated when blank; answers the copy's name or a result text
  // (menu_not_found when the file has gone, invalid_date). Nothing is written on an error.
  std::string DuplicateMenu(const std::string& name, const std::string& date);

  // Deletes to the desktop's trash (storage::SystemTrash): "OK:<token>" for UndoDelete, or
  // "ERROR:trash_unavailable" when the data folder's file system has no trash. All or nothing: a
  // file that cannot go brings back those that went.
  std::string TrashFood(const std::string& id);
  std::string TrashMenu(const std::string& name);
  // Sends the foods of `ids` (a list of ids) to the trash as one delete: one token, whose undo brings
  // them all back; all or nothing, as for one food.
  std::string TrashFoods(const nlohmann::json& ids);
  // Puts the files of a delete back (a taken name gets the free-name rule): "OK:<food id or menu
  // name>"; "ERROR:undo_unavailable" for an unknown token, "ERROR:undo_failed" when a file is gone.
  // A food whose id another program wrote meanwhile comes back as a copy: "OK:<its new id>".
  std::string UndoDelete(const std::string& token);

  // The page's answer to a close request of the window: "close", "wait" (it is asking the user) or
  // "stay".
  std::string AnswerClose(const std::string& answer);

  // Settings, language and preferences.
  nlohmann::json GetDisplayLanguageOptions(const std::string& language, const std::string& systemHint);
  nlohmann::json GetLanguagePromptLines();
  nlohmann::json GetUIStrings(const std::string& language, const std::string& systemHint);
  nlohmann::json GetAppSettings();
  std::string SaveAppSettings(const nlohmann::json* settings);
  std::string CompleteLanguagePrompt(const std::string& language);
  nlohmann::json GetSharedUIPaths();
  nlohmann::json GetUIPreferences();
  std::string SetLookAndFeel(const std::string& look);
  std::string SaveRecentLists(const nlohmann::json& foodIds, const nlohmann::json& menuNames);
  // Keeps the order chosen per list view (state::TableSortChoices), replacing the stored one.
  std::string SaveTableSort(const nlohmann::json& choices);

  // Export: asks the window for a path while holding no lock, then writes the menu's text table.
  std::string ExportMenu(const std::string& name);
  // Prints the page as it is now through the window (print_op.cc): "OK" once printed, "CANCELLED"
  // when the user cancelled the print dialog, else an error text.
  std::string PrintPage();

  // Import of a food table and the CSV export (import_ops.cc). ChooseImportFile asks for a file and
  // keeps it for the other calls (the page never names a path): {"file": name}, or a result text.
  // Options: {"delimiter", "quote", "header", "source", "preset", "update_same_name", "keep_no_energy",
  // "sentence_case", "names", "nations": [...], "map": [{"field", "column", "unit", "available"}] or
  // null} (the import's contract is in the import module's header).
  nlohmann::json ChooseImportFile();
  nlohmann::json PreviewImport(const nlohmann::json* options);  // {"preview", "summary" of a dry run}
  nlohmann::json RunImport(const nlohmann::json* options);      // the summary; one import at a time
  nlohmann::json GetImportProgress();                           // {"running", "fraction", "rows"}
  std::string CancelImport();
  // "OK:" and {"restored", "trashed", "removed" (= trashed), "left": [{"id", "name"}]}.
  std::string UndoImport();
  // The last import's record: {"file", "time", "added", "updated"}, or null when there is none.
  nlohmann::json GetLastImport();
  std::string ExportFoodsCsv(const nlohmann::json& ids);  // the foods of `ids`, or all for null

  // The page is ready: starts the reveal of the main window.
  nlohmann::json AppReady();

 private:
  Bridge(std::string settingsPath, std::unique_ptr<storage::Store> store, const nations::Catalog& nations,
         bool debug, std::function<void()> closeSplash);

  // Brings foods_ (and menus_, unless only foods are asked for) in step with the disk, reloading
  // only a list whose files changed since its last load. Caller holds mu_.
  Result<void> refreshLocked(storage::Folders folders = storage::Folders::kFoodsAndMenus);
  // The lists encoded as the page receives them (names in `lang`), and their whole texts. Caller
  // holds mu_ and has refreshed.
  Result<void> encodeFoodsLocked(const std::string& lang);
  Result<void> encodeMenusLocked();
  // One element of each list as the page receives it.
  nlohmann::json foodObject(const models::FoodItem& food, const std::string& lang) const;
  static nlohmann::json menuObject(const models::Menu& menu);
  Result<std::string> foodsTextLocked(const std::string& lang);
  Result<std::string> menusTextLocked();
  // Brings foods_ and foodsText_ in step with the catalogue's changes since foodsFollower_ last
  // loaded or followed it; false, having changed nothing, when only a whole load can tell them.
  bool followFoodsLocked();
  // Whether every food menus_ took from the catalogue is still in foods_ as it was (see menusBorrowed_).
  bool menusBorrowedUnchangedLocked() const;
  // A lookup by id in foods_, valid while foods_ is unchanged. Caller holds mu_.
  storage::FoodLookup catalogueLookupLocked() const;
  // Brings menus_ (and menuPaths_, menusText_, menusBorrowed_) in step with the menu files changed
  // since menusFollower_ last loaded or followed them; false when only a whole load can tell, having
  // left menus_ in its list order (the whole load then carries what it can). Caller holds mu_.
  bool followMenusLocked(const storage::FoodLookup& lookup);
  // The first menu whose name equals `name` exactly, or null. Caller holds mu_.
  models::Menu* findMenuLocked(const std::string& name);
  // After a menu was written under `newName`, removes the menu stored under `oldName` but never the
  // file just written (a rename that only changes letter case keeps it). Caller holds mu_.
  Result<void> removeRenamedMenuLocked(const std::string& oldName, const std::string& newName);

  // A delete to the trash that can be undone.
  struct DeletedItem {
    bool menu = false;
    std::string name;  // the food id or the menu name
    std::vector<storage::TrashedFile> files;
  };
  // Records a delete to the trash (or rolls back a failed one) and answers its result. Caller holds mu_.
  std::string finishTrashLocked(const Result<void>& deleted, DeletedItem item);

  // The import: the file ChooseImportFile took and the progress of the running import (null when
  // none runs). Guarded by importMu_, which is never held while a dialog is open or an import runs.
  std::mutex importMu_;
  std::string importPath_;
  std::shared_ptr<struct ImportRun> importRun_;

  state::Repository repo_;
  const std::unique_ptr<storage::Store> store_;  // stateless; does its own locking
  const nations::Catalog& nations_;              // the store's catalogue; read-only, lives for the process
  const bool debug_;
  const std::function<void()> closeSplash_;
  // Set by the GUI start-up on the UI thread, read by export calls on their own tasks.
  std::atomic<WindowHost*> window_{nullptr};

  // The bridge guard: held by each operation for its reloads and its reads of foods_ and menus_, so no
  // call sees a half-replaced list. Taken before the store lock. Never held while the export's save
  // dialog is open. Lives as long as the bridge (the whole GUI road).
  std::mutex mu_;
  std::vector<models::FoodItem> foods_;   // guarded by mu_; the catalogue as last loaded, store order
  storage::FoodsFollower foodsFollower_;  // guarded by mu_; what foods_ was loaded from
  std::vector<models::Menu> menus_;       // guarded by mu_; the menus as last loaded, store order
  std::vector<std::string> menuPaths_;    // guarded by mu_; the file of each menu of menus_
  storage::MenusFollower menusFollower_;  // guarded by mu_; what menus_ was loaded from
  // guarded by mu_: the data versions foods_ and menus_ were loaded at; none before the first load
  // (or after a change in place, which forces the next reload).
  std::optional<std::uint64_t> foodsVersion_;
  std::optional<storage::DataVersion> menusVersion_;
  // guarded by mu_: the menus folder's version menus_ were loaded at, and the catalogue foods they
  // took (each id they looked up, with the food found or none), so a change to other foods alone
  // leaves menus_ as they are. Reset with menusVersion_ by a change in place.
  std::optional<std::uint64_t> menusFolderVersion_;
  std::vector<std::pair<std::string, std::optional<models::FoodItem>>> menusBorrowed_;
  // guarded by mu_: the page's two lists as encoded JSON, carried over every reload of foods_ and
  // menus_; foodsText_ holds names in foodsTextLang_.
  EncodedList foodsText_;
  std::string foodsTextLang_;
  EncodedList menusText_;
  // guarded by mu_: the latest deletes to the trash by token, oldest first, and the last token's number.
  std::vector<std::pair<std::string, DeletedItem>> deleted_;
  std::uint64_t lastDeleteToken_ = 0;
};

}  // namespace corvane::app
