// Menu files: layout, reading, loading, saving, deleting and free names.
#include "storage/menu_files.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "base/fileio.h"
#include "models/text.h"
#include "storage/file_names.h"
#include "storage/food_files.h"
#include "storage/xml.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;
using models::FoodCatalog;
using models::Menu;

bool HasXMLExtension(const std::string& name) {
  return name.size() >= 4 && models::ToLower(std::string_view(name).substr(name.size() - 4)) == ".xml";
}

// The file name without its extension (the part from the last dot on): "Lunch.xml" gives "Lunch".
std::string Stem(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}
std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// The legacy file name "<trimmed name>.xml", or "" when the name could reach outside the folder or
// is not a plain file name (empty, separators, control characters).
std::string LegacyFileName(const std::string& name) {
  const std::string trimmed = models::TrimSpace(name);
  if (trimmed.empty()) return "";
  for (unsigned char c : trimmed) {
    if (c == '/' || c == '\\' || c < 32 || c == 127) return "";
  }
  return trimmed + ".xml";
}

// Calls `fn(path, name)` for every entry of `dir` that is not a folder and ends in ".xml".
// A missing folder visits nothing; other listing failures are returned.
template <class Fn>
Result<void> ForEachXMLFile(const std::string& dir, Fn fn) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) return {};
    return Fail(SystemError("read folder", dir, ec));
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Fail(SystemError("read folder", dir, ec));
    std::error_code dirEc;
    const std::string name = it->path().filename().string();
    if (it->is_directory(dirEc) || !HasXMLExtension(name)) continue;
    fn(it->path().string(), name);
  }
  return {};
}

}  // namespace

std::string MenuFileContent(const Menu& menu) {
  std::string buf;
  writeTagLine(buf, "Menu", 0, false);
  writeTextElem(buf, "Name", menu.Name, 1);
  writeTextElem(buf, "Date", models::FormatDayMonthYear(menu.MenuDate), 1);
  for (const auto& t : models::kMealTypes) {
    writeTagLine(buf, t.code, 1, false);
    if (auto it = menu.Meals.find(std::string(t.code)); it != menu.Meals.end()) {
      for (const auto& item : it->second) {
        writeTagLine(buf, "Item", 2, false);
        writeTextElem(buf, "FoodId", item.FoodId, 3);
        writeTextElem(buf, "Quantity", formatInt(item.Quantity), 3);
        writeTagLine(buf, "Item", 2, true);
      }
    }
    writeTagLine(buf, t.code, 1, true);
  }
  writeTagLine(buf, "Foods", 1, false);
  for (const auto& f : menu.Foods) writeFoodElement(buf, 2, f);
  writeTagLine(buf, "Foods", 1, true);
  writeTagLine(buf, "Menu", 0, true);
  return buf;
}

Result<Menu> parseMenuFile(const std::string& path, const FoodCatalog& catalog) {
  auto data = ReadFile(path);
  if (!data) return Fail(data.error());
  if (data->empty()) return Fail(fmt::format("empty menu file: {}", BaseName(path)));
  auto root = parseXMLRoot(*data);
  if (!root) return Fail(root.error());
  if (models::TrimSpace(root->Tag).empty()) return Fail(fmt::format("invalid menu file: {}", BaseName(path)));

  Menu m = models::NewMenu();
  m.Name = stringText(*root, "Name");
  if (m.Name.empty()) m.Name = Stem(path);
  if (m.Name.empty()) return Fail(fmt::format("menu name missing: {}", BaseName(path)));
  m.MenuDate = models::parseMenuDate(stringText(*root, "Date"));

  for (const auto& child : root->Children) {
    if (child.Tag != "Foods") continue;
    for (const auto& food : child.Children) {
      if (food.Tag != "Food") continue;
      models::FoodItem f = readFoodNode(food);
      if (!models::TrimSpace(f.Id).empty()) models::UpsertFood(m, std::move(f));
    }
  }
  // Snapshot foods by id, looked up without copying (the snapshot does not change below until the
  // catalogue completes it).
  auto inSnapshot = [&m](const std::string& id) -> const models::FoodItem* {
    for (const auto& f : m.Foods) {
      if (f.Id == id) return &f;
    }
    return nullptr;
  };
  for (const auto& child : root->Children) {
    auto meal = m.Meals.find(child.Tag);  // NewMenu holds exactly the six meal types
    if (meal == m.Meals.end()) continue;
    for (const auto& item : child.Children) {
      if (item.Tag != "Item") continue;
      std::string id = stringText(item, "FoodId");
      if (id.empty()) continue;
      std::int64_t defaultQuantity;
      if (const models::FoodItem* snap = inSnapshot(id)) {
        defaultQuantity = snap->DefaultQuantity;
      } else if (auto cat = catalog.find(id); cat != catalog.end()) {
        defaultQuantity = cat->second.DefaultQuantity;
      } else {
        continue;  // a food known nowhere: the line is dropped
      }
      meal->second.push_back({std::move(id), intText(item, "Quantity", defaultQuantity)});
    }
  }
  for (const auto& id : models::ReferencedFoodIDs(m)) {
    if (inSnapshot(id)) continue;
    if (auto cat = catalog.find(id); cat != catalog.end()) models::UpsertFood(m, cat->second);
  }
  models::PruneFoods(m);
  return m;
}

Result<std::vector<Menu>> LoadMenusFromDir(const std::string& dir, const FoodCatalog& catalog) {
  std::vector<std::pair<std::string, Menu>> keyed;
  auto listed = ForEachXMLFile(dir, [&](const std::string& path, const std::string&) {
    if (auto m = parseMenuFile(path, catalog)) {
      std::string key = models::ToLower(m->Name);
      keyed.emplace_back(std::move(key), std::move(*m));
    }
  });
  if (!listed) return Fail(listed.error());
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Menu> menus;
  menus.reserve(keyed.size());
  for (auto& k : keyed) menus.push_back(std::move(k.second));
  return menus;
}

Result<void> SaveMenuToDir(const std::string& dir, Menu& menu) {
  models::PruneFoods(menu);
  const std::string content = MenuFileContent(menu);
  const fs::path target = fs::path(dir) / EntityFileBaseName(menu.Name);
  if (auto w = WriteFileAtomic(target.string(), content, 0644); !w) return w;
  if (std::string legacy = LegacyFileName(menu.Name); !legacy.empty()) {
    const fs::path legacyPath = fs::path(dir) / legacy;
    if (legacyPath.lexically_normal() != target.lexically_normal()) {
      std::error_code ec;
      fs::remove(legacyPath, ec);
    }
  }
  return {};
}

Result<void> DeleteMenuFileInDir(const std::string& dir, const std::string& name) {
  const std::string trimmed = models::TrimSpace(name);
  if (trimmed.empty()) return {};
  std::error_code ec;
  fs::remove(fs::path(dir) / EntityFileBaseName(trimmed), ec);
  if (std::string legacy = LegacyFileName(trimmed); !legacy.empty()) fs::remove(fs::path(dir) / legacy, ec);
  (void)ForEachXMLFile(dir, [&](const std::string& path, const std::string&) {
    auto shown = peekMenuDisplayName(path);
    if (shown && models::EqualFold(models::TrimSpace(*shown), trimmed)) {
      std::error_code removeEc;
      fs::remove(path, removeEc);
    }
  });
  return {};
}

Result<std::string> peekMenuDisplayName(const std::string& path) {
  auto data = ReadFile(path);
  if (!data) return Fail(data.error());
  if (data->empty()) return Fail("empty");
  auto root = parseXMLRoot(*data);
  if (!root) return Fail(root.error());
  std::string name = stringText(*root, "Name");
  return name.empty() ? Stem(path) : name;
}

Result<std::set<std::string>> listMenuDisplayNames(const std::string& dir) {
  std::set<std::string> names;
  auto listed = ForEachXMLFile(dir, [&](const std::string& path, const std::string&) {
    if (auto shown = peekMenuDisplayName(path)) {
      std::string key = models::ToLower(models::TrimSpace(*shown));
      if (!key.empty()) names.insert(std::move(key));
    }
  });
  if (!listed) return Fail(listed.error());
  return names;
}

Result<std::string> UniqueMenuNameInDir(const std::string& dir, const std::string& wanted) {
  auto taken = listMenuDisplayNames(dir);
  if (!taken) return Fail(taken.error());
  std::string candidate = wanted;
  for (int n = 1; taken->contains(models::ToLower(models::TrimSpace(candidate))); ++n) {
    candidate = fmt::format("{}_{}", wanted, n);
  }
  return candidate;
}

}  // namespace corvane::storage
