// Menu files: layout, reading, loading, saving, deleting and free names.
#include "storage/menu_files.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "base/fileio.h"
#include "base/number_text.h"
#include "base/text.h"
#include "models/limits.h"
#include "models/name_key.h"
#include "storage/checked_write.h"
#include "storage/file_names.h"
#include "storage/folder_cache.h"
#include "storage/food_files.h"
#include "storage/xml.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;
using models::FoodCatalog;
using models::Menu;

// The file name without its extension (the part from the last dot on): "Lunch.xml" gives "Lunch".
// Bytes of a file name that are not UTF-8 become U+FFFD, so the name can be answered to the page.
std::string Stem(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return text::ValidUTF8(name);
}
std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

// A menu file as read, before its lines meet a catalogue: what the display name is (when the file is
// readable XML) and, when it is a usable menu, its name, date, snapshot and lines in file order.
struct menuLine {
  std::string meal;
  std::string foodId;
  std::optional<std::int64_t> quantity;  // none when missing or not a whole number
};
struct rawMenu {
  Menu menu;  // Name, MenuDate and the snapshot foods as the file holds them
  std::vector<menuLine> lines;
};
struct menuFileInfo {
  Result<std::string> shown = Fail("unread");  // the display name, or why there is none
  Result<rawMenu> menu = Fail("unread");       // the menu, or why the file is no menu
};

menuFileInfo readMenuFileInfo(const std::string& path, const nations::Catalog& nations) {
  menuFileInfo info;
  auto data = ReadDataFile(path);
  if (!data) {
    info.shown = Fail(data.error());
    info.menu = Fail(data.error());
    return info;
  }
  if (data->empty()) {
    info.shown = Fail("empty");
    info.menu = Fail(fmt::format("empty menu file: {}", BaseName(path)));
    return info;
  }
  auto root = parseXMLRoot(*data);
  if (!root) {
    info.shown = Fail(root.error());
    info.menu = Fail(root.error());
    return info;
  }
  std::string name = stringText(*root, "Name");
  const std::string hash = ContentHash(*data);
  info.shown = name.empty() ? Stem(path) : name;
  if (text::TrimSpace(root->Tag).empty()) {
    info.menu = Fail(fmt::format("invalid menu file: {}", BaseName(path)));
    return info;
  }
  rawMenu raw{models::NewMenu(), {}};
  raw.menu.FileHash = hash;
  raw.menu.Name = name.empty() ? Stem(path) : name;
  if (raw.menu.Name.empty()) {
    info.menu = Fail(fmt::format("menu name missing: {}", BaseName(path)));
    return info;
  }
  const std::string date = stringText(*root, "Date");
  raw.menu.MenuDate = models::parseMenuDate(date);
  raw.menu.Undated = !models::tryParseMenuDate(date).has_value();
  for (const auto& child : root->Children) {
    if (child.Tag != "Foods") continue;
    for (const auto& food : child.Children) {
      if (food.Tag != "Food") continue;
      models::FoodItem f = readFoodNode(food, nations);
      if (!text::TrimSpace(f.Id).empty()) models::UpsertFood(raw.menu, std::move(f));
    }
  }
  for (const auto& child : root->Children) {
    if (!raw.menu.Meals.contains(child.Tag)) continue;  // NewMenu holds exactly the six meal types
    for (const auto& item : child.Children) {
      if (item.Tag != "Item") continue;
      std::string id = stringText(item, "FoodId");
      if (id.empty()) continue;
      const xmlNode* qty = item.Child("Quantity");
      raw.lines.push_back(
          {child.Tag, std::move(id), qty ? text::ParseIntText(text::TrimSpace(qty->Text)) : std::nullopt});
    }
  }
  info.menu = std::move(raw);
  return info;
}

// The menu of a file's raw form with its lines resolved: a line whose food is neither in the
// snapshot nor in `catalog` is dropped, a missing quantity takes the food's default, and the
// snapshot is completed from the catalogue and pruned. Each id looked up in the catalogue goes to
// `looked` (when given), found there or not.
Menu resolveMenu(const rawMenu& raw, const FoodLookup& lookup, std::set<std::string>* looked = nullptr) {
  Menu m = raw.menu;
  // Snapshot foods by id, looked up without copying (the snapshot does not change below until the
  // catalogue completes it).
  auto inSnapshot = [&m](const std::string& id) -> const models::FoodItem* {
    for (const auto& f : m.Foods) {
      if (f.Id == id) return &f;
    }
    return nullptr;
  };
  for (const auto& line : raw.lines) {
    std::int64_t defaultQuantity;
    if (const models::FoodItem* snap = inSnapshot(line.foodId)) {
      defaultQuantity = snap->DefaultQuantity;
    } else if (const models::FoodItem* cat = lookup(line.foodId)) {
      if (looked) looked->insert(line.foodId);
      defaultQuantity = cat->DefaultQuantity;
    } else {
      if (looked) looked->insert(line.foodId);
      continue;  // a food known nowhere: the line is dropped
    }
    m.Meals[line.meal].push_back({line.foodId, line.quantity.value_or(defaultQuantity)});
  }
  for (const auto& id : models::ReferencedFoodIDs(m)) {
    if (inSnapshot(id)) continue;
    if (looked) looked->insert(id);
    if (const models::FoodItem* cat = lookup(id)) models::UpsertFood(m, *cat);
  }
  models::PruneFoods(m);
  return m;
}

// The raw form of each menu file, kept while the file is unchanged (see FolderCache). Shared by
// every caller in the process; the cache has its own lock.
FolderCache<menuFileInfo>& menuCache() {
  static FolderCache<menuFileInfo> cache;
  return cache;
}

// A lookup in `catalog` (which must outlive it).
FoodLookup lookupIn(const FoodCatalog& catalog) {
  return [&catalog](const std::string& id) -> const models::FoodItem* {
    auto found = catalog.find(id);
    return found == catalog.end() ? nullptr : &found->second;
  };
}

// The cache's parse function for files read with `nations`.
FolderCache<menuFileInfo>::ParseFn parserWith(const nations::Catalog& nations) {
  return [&nations](const std::string& path) {
    return std::optional<menuFileInfo>(readMenuFileInfo(path, nations));
  };
}

// A menu file of a folder and the name it holds (trimmed; the file's stem when it holds none).
struct storedMenu {
  std::string path;
  std::string name;
};

// The menu files of `dir` by file name. Files that are no readable menu are left out: they never
// stand in for a menu.
Result<std::map<std::string, storedMenu>> storedNames(const std::string& dir,
                                                      const nations::Catalog& nations) {
  std::map<std::string, storedMenu> names;
  auto listed =
      menuCache().Visit(dir, parserWith(nations), [&](const ListedFile& file, const menuFileInfo* info) {
        if (info && info->menu)
          names.emplace(file.name, storedMenu{file.path, text::TrimSpace(info->menu->menu.Name)});
      });
  if (!listed) return Fail(listed.error());
  return names;
}

// The first `n` code points of `s` (all of it when shorter).
std::string firstCodePoints(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (; n > 0 && pos < s.size(); --n) pos += text::DecodeCodePoint(s, pos).size;
  return std::string(s.substr(0, pos));
}

// Every removal of a menu file goes through here. A file already gone is no failure.
Result<void> removeMenuFile(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return Fail(SystemError("remove", path.string(), ec));
  return {};
}

}  // namespace

std::string MenuFileContent(const Menu& menu, const nations::Catalog& nations) {
  std::string buf;
  writeTagLine(buf, "Menu", 0, false);
  writeTextElem(buf, "Name", menu.Name, 1);
  writeTextElem(buf, "Date", menu.Undated ? std::string() : models::FormatDayMonthYear(menu.MenuDate), 1);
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
  for (const auto& f : menu.Foods) writeFoodElement(buf, 2, f, nations);
  writeTagLine(buf, "Foods", 1, true);
  writeTagLine(buf, "Menu", 0, true);
  return buf;
}

Result<Menu> parseMenuFile(const std::string& path, const FoodCatalog& catalog,
                           const nations::Catalog& nations) {
  auto info = readMenuFileInfo(path, nations);
  if (!info.menu) return Fail(info.menu.error());
  return resolveMenu(*info.menu, lookupIn(catalog));
}

namespace {

// The menus of `dir` in the order LoadMenusFromDir gives them, and the path of each in `paths`.
Result<std::vector<Menu>> loadMenus(const std::string& dir, const FoodLookup& lookup,
                                    const nations::Catalog& nations, Listing listing,
                                    std::set<std::string>* looked, std::vector<std::string>* paths,
                                    std::uint64_t* mark) {
  struct Keyed {
    std::string key;
    Menu menu;
    std::string path;
  };
  std::vector<Keyed> keyed;
  auto keep = [&](const ListedFile& file, const menuFileInfo* info) {
    if (!info || !info->menu) return;
    Menu m = resolveMenu(*info->menu, lookup, looked);
    std::string key = text::ToLower(m.Name);
    keyed.push_back({std::move(key), std::move(m), paths ? file.path : std::string()});
  };
  const auto parse = parserWith(nations);
  auto listed = listing == Listing::kLastSeen ? menuCache().VisitSeen(dir, parse, keep, mark)
                                              : menuCache().Visit(dir, parse, keep, mark);
  if (!listed) return Fail(listed.error());
  // Files are visited in order of file name: equal names keep that order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  std::vector<Menu> menus;
  menus.reserve(keyed.size());
  if (paths) {
    paths->clear();
    paths->reserve(keyed.size());
  }
  for (auto& k : keyed) {
    menus.push_back(std::move(k.menu));
    if (paths) paths->push_back(std::move(k.path));
  }
  return menus;
}

}  // namespace

Result<std::vector<Menu>> LoadMenusFromDir(const std::string& dir, const FoodCatalog& catalog,
                                           const nations::Catalog& nations, Listing listing,
                                           std::set<std::string>* looked) {
  return loadMenus(dir, lookupIn(catalog), nations, listing, looked, nullptr, nullptr);
}

Result<std::vector<Menu>> LoadMenusFollowed(const std::string& dir, const FoodLookup& lookup,
                                            const nations::Catalog& nations, std::set<std::string>* looked,
                                            std::vector<std::string>* paths, MenusFollower& follower) {
  follower.Reset();
  std::uint64_t mark = 0;
  auto menus = loadMenus(dir, lookup, nations, Listing::kLastSeen, looked, paths, &mark);
  if (!menus) return menus;
  follower.dir_ = dir;
  follower.mark_ = mark;
  return menus;
}

std::optional<MenusDelta> FollowMenusInDir(const std::string& dir, const FoodLookup& lookup,
                                           MenusFollower& follower, std::set<std::string>* looked) {
  if (follower.dir_.empty() || follower.dir_ != dir) return std::nullopt;
  MenusDelta delta;
  auto mark = menuCache().VisitChangedSince(
      dir, follower.mark_,
      [&](const ListedFile& file, const menuFileInfo* info) {
        if (info && info->menu) {
          delta.changed.emplace_back(file.path, resolveMenu(*info->menu, lookup, looked));
        } else {
          delta.gone.push_back(file.path);
        }
      },
      [&](const std::string& path) { delta.gone.push_back(path); });
  if (!mark) {
    follower.Reset();
    return std::nullopt;
  }
  follower.mark_ = *mark;
  return delta;
}

Result<void> ProbeMenusDir(const std::string& dir, const nations::Catalog& nations) {
  return menuCache().Visit(dir, parserWith(nations), [](const ListedFile&, const menuFileInfo*) {});
}

std::uint64_t MenuFilesChanges() { return menuCache().Changes(); }

namespace {

// The file a menu named `name` is read from: the file of its own file name when that holds it, else
// the first file whose stored name is exactly `name`; "" when none holds it.
std::string currentMenuFile(const std::map<std::string, storedMenu>& names, const std::string& name) {
  const std::string trimmed = text::TrimSpace(name);
  if (auto own = names.find(EntityFileBaseName(trimmed)); own != names.end() && own->second.name == trimmed)
    return own->second.path;
  for (const auto& [file, stored] : names) {
    if (stored.name == trimmed) return stored.path;
  }
  return "";
}

}  // namespace

Result<void> SaveMenuToDir(const std::string& dir, Menu& menu, const nations::Catalog& nations,
                           const std::string& openedName) {
  models::PruneFoods(menu);
  const std::string content = MenuFileContent(menu, nations);
  const std::string name = text::TrimSpace(menu.Name);
  auto names = storedNames(dir, nations);
  if (!names) return Fail(names.error());
  // The menu's own file name, or on a clash with a file that holds another menu (or no readable
  // menu, or is no regular file) the next free one.
  const std::string base = EntityFileBaseName(name);
  const std::string stem = base.substr(0, base.size() - 4);
  std::string fileName = base;
  for (int n = 2;; ++n) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(fs::path(dir) / fileName, ec))) break;
    if (auto it = names->find(fileName); it != names->end() && it->second.name == name) break;
    fileName = fmt::format("{}_{}.xml", stem, n);
  }
  const std::string target = (fs::path(dir) / fileName).string();
  if (auto size = CheckDataFileSize(target, content); !size) return size;
  const std::string& expected = menu.FileHash;
  const std::string opened =
      expected.empty() ? std::string() : currentMenuFile(*names, openedName.empty() ? name : openedName);
  auto identify = [](const std::string& path) -> std::optional<std::string> {
    auto data = ReadDataFile(path);
    if (!data) return std::nullopt;
    return ContentHash(*data);
  };
  if (auto w = WriteFileChecked(target, content, opened, expected, identify); !w) return w;
  // The menu's other files (a legacy "<name>.xml", a file of an older clash) would list it twice.
  for (const auto& [file, stored] : *names) {
    if (stored.name == name && file != fileName) (void)removeMenuFile(stored.path);
  }
  return {};
}

Result<void> DeleteMenuFileInDir(const std::string& dir, const std::string& name,
                                 const nations::Catalog& nations, const FileRemover& remover) {
  const std::string trimmed = text::TrimSpace(name);
  if (trimmed.empty()) return {};
  auto names = storedNames(dir, nations);
  if (!names) return Fail(names.error());
  bool found = false;
  std::optional<Error> failed;
  for (const auto& [file, stored] : *names) {
    if (stored.name != trimmed) continue;
    found = true;
    auto removed = remover(stored.path);
    if (!removed && !removed.error().IsNotFound() && !failed) failed = removed.error();
  }
  if (failed) return Fail(*failed);
  if (!found) {
    return Fail(Error(fmt::format("menu not found: {}", trimmed),
                      std::make_error_code(std::errc::no_such_file_or_directory)));
  }
  return {};
}

Result<std::string> peekMenuDisplayName(const std::string& path, const nations::Catalog& nations) {
  return readMenuFileInfo(path, nations).shown;
}

Result<std::set<std::string>> listMenuDisplayNames(const std::string& dir, const nations::Catalog& nations) {
  std::set<std::string> names;
  auto listed = menuCache().Visit(dir, parserWith(nations), [&](const ListedFile&, const menuFileInfo* info) {
    if (!info || !info->shown) return;
    std::string key = models::NameKey(*info->shown);
    if (!key.empty()) names.insert(std::move(key));
  });
  if (!listed) return Fail(listed.error());
  return names;
}

Result<std::string> UniqueMenuNameInDir(const std::string& dir, const std::string& wanted,
                                        const nations::Catalog& nations) {
  auto taken = listMenuDisplayNames(dir, nations);
  if (!taken) return Fail(taken.error());
  std::string candidate = wanted;
  for (int n = 1; taken->contains(models::NameKey(candidate)); ++n) {
    // The suffix replaces the end of a long name, so the free name stays within the name limit.
    const std::string suffix = fmt::format("_{}", n);
    candidate = firstCodePoints(wanted, models::kMaxNameChars - suffix.size()) + suffix;
  }
  return candidate;
}

}  // namespace corvane::storage
