// The bridge's deletes to the desktop's trash and their undo, and the page's answer to a close
// request.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "app/api_result.h"
#include "app/bridge.h"
#include "base/log.h"
#include "base/text.h"
#include "storage/folder_cache.h"
#include "storage/food_files.h"
#include "storage/menu_files.h"
#include "storage/xml.h"

namespace corvane::app {
namespace {

namespace fs = std::filesystem;
using storage::TrashedFile;

// How many deletes stay undoable; the page offers Undo for ten seconds, so a few are plenty.
constexpr std::size_t kUndoableDeletes = 32;

// The remover of a delete to the trash: each data file goes to the process's trash and is recorded
// in `moved`, so the delete can be undone (or rolled back).
storage::FileRemover toTrash(std::vector<TrashedFile>& moved) {
  return [&moved](const std::string& path) -> Result<void> {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};  // gone, or none of ours
    storage::Trash* trash = storage::SystemTrash();
    if (trash == nullptr) return Fail(storage::NoTrashError(path));
    auto trashed = trash->MoveToTrash(path);
    if (!trashed) return Fail(trashed.error());
    if (trashed->trashed.empty())
      LogStartup(fmt::format("trash {}: moved, but not found in the trash", path));
    moved.push_back(std::move(*trashed));
    return {};
  };
}

// The n-th free-name candidate for a file: a food file "<stem>_<id>.xml" becomes "<stem>_<n>_<id>.xml"
// (so its name still ends with its id), a menu file "<name>.xml" becomes "<name>_<n>.xml".
std::string freeName(const std::string& original, int n, bool menu) {
  const fs::path path(original);
  const std::string stem = path.stem().string(), ext = path.extension().string();
  const std::size_t cut = menu ? std::string::npos : stem.rfind('_');
  const std::string name = cut == std::string::npos || cut == 0
                               ? fmt::format("{}_{}{}", stem, n, ext)
                               : fmt::format("{}_{}{}{}", stem.substr(0, cut), n, stem.substr(cut), ext);
  return (path.parent_path() / name).string();
}

// Puts a trashed file back at its old path, or at the first free name when that path is taken.
Result<void> restore(const TrashedFile& file, bool menu) {
  auto back = storage::RestoreFromTrash(file, file.original);
  for (int n = 1; !back && back.error().code == std::errc::file_exists && n < 1000; ++n) {
    back = storage::RestoreFromTrash(file, freeName(file.original, n, menu));
  }
  return back;
}

// The food of a file in the trash.
Result<models::FoodItem> readTrashedFood(const std::string& path, const nations::Catalog& nations) {
  auto data = storage::ReadDataFile(path);
  if (!data) return Fail(data.error());
  auto root = storage::parseXMLRoot(*data);
  if (!root) return Fail(Wrap(path, root.error()));
  return storage::readFoodNode(*root, nations);
}

}  // namespace

std::string Bridge::TrashFood(const std::string& id) {
  std::string trimmed = text::TrimSpace(id);
  if (trimmed.empty()) return APIError(errkey::kNameRequiredShort);
  std::lock_guard lock(mu_);
  DeletedItem item{.menu = false, .name = trimmed, .files = {}};
  auto deleted = store_->DeleteFood(trimmed, toTrash(item.files));
  return finishTrashLocked(deleted, std::move(item));
}

std::string Bridge::TrashFoods(const nlohmann::json& ids) {
  std::vector<std::string> wanted;
  if (ids.is_array()) {
    for (const auto& id : ids) {
      if (!id.is_string()) continue;
      std::string trimmed = text::TrimSpace(id.get<std::string>());
      if (!trimmed.empty() && std::find(wanted.begin(), wanted.end(), trimmed) == wanted.end())
        wanted.push_back(std::move(trimmed));
    }
  }
  if (wanted.empty()) return APIError(errkey::kNameRequiredShort);
  std::lock_guard lock(mu_);
  // One item for the lot: one token, and its undo brings every file back. The first food's id is
  // what the undo answers.
  DeletedItem item{.menu = false, .name = wanted.front(), .files = {}};
  Result<void> deleted;
  for (const auto& id : wanted) {
    deleted = store_->DeleteFood(id, toTrash(item.files));
    if (!deleted) break;
  }
  return finishTrashLocked(deleted, std::move(item));
}

std::string Bridge::TrashMenu(const std::string& name) {
  std::string trimmed = text::TrimSpace(name);
  if (trimmed.empty()) return APIError(errkey::kNameRequiredShort);
  std::lock_guard lock(mu_);
  // The menu as listed, so an undo that finds its name taken can write it under a free one.
  (void)refreshLocked();
  const models::Menu* shown = findMenuLocked(trimmed);
  DeletedItem item{.menu = true, .name = shown != nullptr ? shown->Name : trimmed, .files = {}};
  auto deleted = store_->DeleteMenu(trimmed, toTrash(item.files));
  return finishTrashLocked(deleted, std::move(item));
}

std::string Bridge::finishTrashLocked(const Result<void>& deleted, DeletedItem item) {
  if (!deleted) {
    // All or nothing: what already went to the trash comes back, so the item stays whole.
    for (const auto& file : item.files) {
      if (auto back = restore(file, item.menu); !back)
        LogStartup(fmt::format("delete rollback: {}", back.error().message));
    }
    (void)refreshLocked();
    if (deleted.error().IsNoTrash()) return APIError(errkey::kTrashUnavailable);
    return GenericError(deleted.error().message);
  }
  const std::string token = fmt::format("d{}", ++lastDeleteToken_);
  deleted_.emplace_back(token, std::move(item));
  if (deleted_.size() > kUndoableDeletes) deleted_.erase(deleted_.begin());
  if (auto loaded = refreshLocked(); !loaded) return GenericError(loaded.error().message);
  return std::string(kResultOKPrefix) + token;
}

std::string Bridge::UndoDelete(const std::string& token) {
  const std::string lang = uiDisplayLang();
  std::lock_guard lock(mu_);
  auto it = std::find_if(deleted_.begin(), deleted_.end(), [&](const auto& d) { return d.first == token; });
  if (it == deleted_.end()) return APIError(errkey::kUndoUnavailable);
  DeletedItem item = std::move(it->second);
  deleted_.erase(it);

  if (!item.menu && !item.files.empty()) {
    if (auto loaded = refreshLocked(storage::Folders::kFoods); !loaded)
      return GenericError(loaded.error().message);
    std::unordered_set<std::string> ids;
    for (const auto& food : foods_) ids.insert(food.Id);
    // Each trashed file goes back unless another program wrote a food with its id meanwhile: put
    // back as it was, one of the two would hide the other. Such a food comes back as a copy under a
    // new id, written anew (its files stay in the trash), once per id. The answer names the first
    // food's id as it is now, so a new id tells the page it came back as a copy. A delete of several
    // foods in one call holds the files of each.
    std::unordered_set<std::string> copied;
    std::string answer = item.name;
    std::optional<Error> failed;
    for (const auto& file : item.files) {
      auto food = readTrashedFood(file.trashed, nations_);
      if (food && ids.contains(food->Id)) {
        if (!copied.insert(food->Id).second) continue;
        const std::string original = food->Id;
        food->Id = models::NextUniqueFoodID(models::NewFoodID(), ids);
        ids.insert(food->Id);
        if (auto saved = store_->SaveFoodItem(*food, lang); !saved) {
          if (!failed) failed = saved.error();
          continue;
        }
        if (original == item.name) answer = food->Id;
        continue;
      }
      if (auto back = restore(file, item.menu); !back && !failed) failed = back.error();
    }
    (void)refreshLocked();
    if (failed) return APIError(errkey::kUndoFailed, {{"detail", failed->message}});
    return std::string(kResultOKPrefix) + answer;
  }

  std::string restoredName = item.name;
  std::optional<Error> failed;
  auto unique = item.menu ? store_->UniqueMenuName(item.name) : Result<std::string>(item.name);
  if (unique && *unique != item.name && !item.files.empty()) {
    // Another menu took the name meanwhile: the deleted one comes back under a free name, written
    // anew; its original files stay in the trash.
    models::FoodCatalog catalog;
    for (const auto& food : foods_) catalog.insert_or_assign(food.Id, food);
    auto menu = storage::parseMenuFile(item.files.front().trashed, catalog, nations_);
    if (!menu) return GenericError(menu.error().message);
    menu->Name = *unique;
    menu->FileHash.clear();  // a new file: nothing on disk to check against
    if (auto saved = store_->SaveMenu(*menu); !saved) return GenericError(saved.error().message);
    restoredName = *unique;
  } else {
    for (const auto& file : item.files) {
      if (auto back = restore(file, item.menu); !back && !failed) failed = back.error();
    }
  }
  (void)refreshLocked();
  if (failed) return APIError(errkey::kUndoFailed, {{"detail", failed->message}});
  return std::string(kResultOKPrefix) + restoredName;
}

std::string Bridge::AnswerClose(const std::string& answer) {
  WindowHost::CloseAnswer value;
  if (answer == "close") {
    value = WindowHost::CloseAnswer::kClose;
  } else if (answer == "wait") {
    value = WindowHost::CloseAnswer::kWait;
  } else if (answer == "stay") {
    value = WindowHost::CloseAnswer::kStay;
  } else {
    return GenericError(fmt::format("unknown close answer: {}", answer));
  }
  WindowHost* host = window();
  if (host == nullptr) return APIError(errkey::kNoWindowAvailable);
  host->AnswerClose(value);
  return std::string(kResultOK);
}

}  // namespace corvane::app
