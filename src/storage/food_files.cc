// Food files: layout, loading, saving and removing.
#include "storage/food_files.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

#include "base/fileio.h"
#include "base/number_text.h"
#include "base/text.h"
#include "models/food_fields.h"
#include "nations/nations.h"
#include "storage/checked_write.h"
#include "storage/file_names.h"
#include "storage/folder_cache.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;
using models::FoodItem;

// The parsed food of each food file, kept while the file is unchanged (see FolderCache). Shared by
// every caller in the process; the cache has its own lock.
FolderCache<FoodItem>& foodCache() {
  static FolderCache<FoodItem> cache;
  return cache;
}

std::optional<FoodItem> parseFoodFile(const std::string& path, const nations::Catalog& nations) {
  auto data = ReadDataFile(path);
  if (!data) return std::nullopt;
  auto root = parseXMLRoot(*data);
  if (!root) return std::nullopt;
  return readFoodNode(*root, nations);
}

// The cache's parse function for files read with `nations`.
FolderCache<FoodItem>::ParseFn parserWith(const nations::Catalog& nations) {
  return [&nations](const std::string& path) { return parseFoodFile(path, nations); };
}

// A food file as the index of ids knows it.
struct IndexedFile {
  std::string path;
  std::string name;
  std::int64_t mtimeNs = 0;
  bool holdsId = false;  // false: the file cannot be read or holds no id
};

// Which files of a foods folder hold which id, kept in step with the parse cache's journal, so a save
// or delete finds the files of its id without walking every file of a large catalogue. Follows one
// folder at a time (the last one asked about); thread-safe.
class FoodFileIndex {
 public:
  // Looks at `dir` and gives the files that hold `id` (trimmed) and every file that holds no id.
  Result<std::vector<IndexedFile>> FilesOf(const std::string& dir, const std::string& id,
                                           const nations::Catalog& nations) {
    std::lock_guard lock(mu_);
    if (auto followed = followLocked(dir, nations); !followed) return Fail(followed.error());
    std::vector<IndexedFile> out;
    auto add = [&](const std::string& path) {
      const File& file = files_.at(path);
      out.push_back({path, file.name, file.mtimeNs, !file.id.empty()});
    };
    if (auto held = pathsOfId_.find(id); held != pathsOfId_.end()) {
      for (const auto& path : held->second) add(path);
    }
    for (const auto& path : noId_) add(path);
    return out;
  }

 private:
  struct File {
    std::string id;  // "" when the file cannot be read or holds no id
    std::string name;
    std::int64_t mtimeNs = 0;
  };

  Result<void> followLocked(const std::string& dir, const nations::Catalog& nations) {
    const auto parse = parserWith(nations);
    auto put = [this](const ListedFile& file, const FoodItem* food) {
      drop(file.path);
      File entry{food ? text::TrimSpace(food->Id) : std::string(), file.name,
                 file.stamp ? file.stamp->mtimeNs : 0};
      if (entry.id.empty()) noId_.insert(file.path);
      else pathsOfId_[entry.id].push_back(file.path);
      files_.insert_or_assign(file.path, std::move(entry));
    };
    if (dir == dir_) {
      // A look at the disk first, so the journal holds what changed until now.
      if (auto visited = foodCache().Visit(dir, parse, [](const ListedFile&, const FoodItem*) {}); !visited)
        return visited;
      auto drop = [this](const std::string& path) { this->drop(path); };
      if (auto next = foodCache().VisitChangedSince(dir, mark_, put, drop)) {
        mark_ = *next;
        return {};
      }
    }
    // Another folder, or the journal forgot too much: index the folder whole.
    dir_.clear();
    files_.clear();
    pathsOfId_.clear();
    noId_.clear();
    if (auto visited = foodCache().Visit(dir, parse, put, &mark_); !visited) return visited;
    dir_ = dir;
    return {};
  }

  void drop(const std::string& path) {
    auto found = files_.find(path);
    if (found == files_.end()) return;
    if (found->second.id.empty()) {
      noId_.erase(path);
    } else if (auto held = pathsOfId_.find(found->second.id); held != pathsOfId_.end()) {
      std::erase(held->second, path);
      if (held->second.empty()) pathsOfId_.erase(held);
    }
    files_.erase(found);
  }

  std::mutex mu_;
  std::string dir_;  // "" when indexing nothing
  std::uint64_t mark_ = 0;
  std::unordered_map<std::string, File> files_;
  std::unordered_map<std::string, std::vector<std::string>> pathsOfId_;
  std::set<std::string> noId_;
};

FoodFileIndex& foodFileIndex() {
  static FoodFileIndex index;
  return index;
}

// The path of the file LoadFoodsFromDir lists `id` from (the one modified last; the name breaks a
// tie), or "" when no file holds the id.
std::string currentFoodFile(const std::string& dir, const std::string& id, const nations::Catalog& nations) {
  std::string best;
  std::int64_t bestMtime = 0;
  std::string bestName;
  auto files = foodFileIndex().FilesOf(dir, id, nations);
  if (!files) return best;
  for (const auto& file : *files) {
    if (!file.holdsId) continue;
    if (best.empty() || file.mtimeNs > bestMtime || (file.mtimeNs == bestMtime && file.name > bestName)) {
      best = file.path;
      bestMtime = file.mtimeNs;
      bestName = file.name;
    }
  }
  return best;
}

// Removes the files of `id` (trimmed, not empty) in `dir`, except the file named `keep`. A file that
// holds an id is removed only when that is `id`; a file that cannot be read, or holds no id, is found
// by its name ending "_<id>.xml" or by the id the name encodes. Fails with the first file that could
// not be removed (the others are still tried). Each file goes through `remove`.
Result<void> removeFoodFiles(const std::string& dir, const std::string& id, const std::string& keep,
                             const nations::Catalog& nations, const FileRemover& remove) {
  const std::string suffix = "_" + id + ".xml";
  std::vector<std::string> doomed;
  auto files = foodFileIndex().FilesOf(dir, id, nations);
  if (!files) return Fail(files.error());
  for (const auto& file : *files) {
    if (!keep.empty() && file.name == keep) continue;
    if (file.holdsId || file.name.ends_with(suffix) || FoodIDFromFileName(file.name) == id) doomed.push_back(file.path);
  }
  std::optional<Error> failed;
  for (const auto& path : doomed) {
    auto removed = remove(path);
    if (!removed && !removed.error().IsNotFound() && !failed) failed = removed.error();
  }
  if (failed) return Fail(*failed);
  return {};
}

}  // namespace

void writeFoodElement(std::string& buf, int depth, const FoodItem& food, const nations::Catalog& nations) {
  writeTagLine(buf, "Food", depth, false);
  const int d = depth + 1;
  writeTextElem(buf, "Id", text::TrimSpace(food.Id), d);
  for (const auto& n : models::kFoodNames) writeTextElem(buf, n.tag, food.*(n.field), d);
  writeTextElem(buf, "Brand", models::NormalizeBrand(food.Brand), d);
  for (const auto& n : models::kFoodNumbers) writeTextElem(buf, n.tag, text::FormatFloat(food.*(n.field)), d);
  for (const auto& f : models::kFoodFlags) writeTextElem(buf, f.tag, formatBool(food.*(f.field)), d);
  writeTextElem(buf, "DefaultQuantity", formatInt(food.DefaultQuantity), d);
  writeTextElem(buf, "Notes", food.Notes, d);
  // Written only when set, so the file of a food that has none stays as it was.
  if (!food.Source.empty()) writeTextElem(buf, "Source", food.Source, d);
  if (!food.SourceCode.empty()) writeTextElem(buf, "SourceCode", food.SourceCode, d);
  if (food.RefusePct) writeTextElem(buf, "RefusePct", text::FormatFloat(*food.RefusePct), d);
  auto codes = nations.NormalizeNationCodes(food.NationCodes);
  for (const auto& c : food.OtherNationCodes) {
    if (!nations.HasCode(c) && std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
  }
  std::sort(codes.begin(), codes.end());
  if (!codes.empty()) {
    writeTagLine(buf, "Nations", d, false);
    for (const auto& c : codes) writeTextElem(buf, "NationCode", c, d + 1);
    writeTagLine(buf, "Nations", d, true);
  }
  writeTagLine(buf, "Food", depth, true);
}

FoodItem readFoodNode(const xmlNode& node, const nations::Catalog& nations) {
  FoodItem f;
  f.Id = stringText(node, "Id");
  for (const auto& n : models::kFoodNames) f.*(n.field) = stringText(node, n.tag);
  f.Brand = models::NormalizeBrand(stringText(node, "Brand"));
  for (const auto& n : models::kFoodNumbers) f.*(n.field) = floatText(node, n.tag);
  for (const auto& fl : models::kFoodFlags) f.*(fl.field) = boolText(node, fl.tag);
  f.DefaultQuantity = intText(node, "DefaultQuantity", 100);
  f.Notes = stringText(node, "Notes");
  f.Source = text::TrimSpace(stringText(node, "Source"));
  f.SourceCode = text::TrimSpace(stringText(node, "SourceCode"));
  if (const xmlNode* refuse = node.Child("RefusePct"); refuse != nullptr && !text::TrimSpace(refuse->Text).empty())
    f.RefusePct = floatText(node, "RefusePct");
  if (const xmlNode* list = node.Child("Nations")) {
    for (const auto& c : list->Children) {
      if (c.Tag != "NationCode") continue;
      const std::string value = text::TrimSpace(c.Text);
      if (std::string code = nations.NormalizeNationCode(value); !code.empty()) {
        f.NationCodes.push_back(std::move(code));
      } else if (std::string other = nations::formatNumericCode(value);
                 !other.empty() && std::find(f.OtherNationCodes.begin(), f.OtherNationCodes.end(), other) ==
                                       f.OtherNationCodes.end()) {
        f.OtherNationCodes.push_back(std::move(other));
      }
    }
  }
  return f;
}

std::string FoodFileContent(const FoodItem& food, const nations::Catalog& nations) {
  std::string buf = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  writeFoodElement(buf, 0, food, nations);
  return buf;
}

std::string FoodOrderKey(const FoodItem& food) { return text::ToLower(LocalizedName(food, "en")); }

bool FoodOrderBefore(const std::string& keyA, const FoodItem& a, const std::string& keyB, const FoodItem& b) {
  if (keyA != keyB) return keyA < keyB;
  return a.Id < b.Id;
}

void FoodsFollower::Reset() {
  dir_.clear();
  mark_ = 0;
  idOfPath_.clear();
  filesOfId_.clear();
}

Result<std::vector<FoodItem>> LoadFoodsFromDir(const std::string& dir, const nations::Catalog& nations,
                                               Listing listing, FoodsFollower* follower) {
  if (follower) follower->Reset();
  std::unordered_map<std::string, std::string> idOfPath;
  std::vector<FoodItem> foods;
  // An id found in two files (a save killed between writing the new file and removing the old one)
  // is listed once: the file modified last wins, the file name breaks a tie.
  struct Seen {
    std::size_t index;
    std::int64_t mtimeNs;
    std::string name;
  };
  std::unordered_map<std::string, Seen> byId;
  auto keep = [&](const ListedFile& file, const FoodItem* food) {
    if (!food || food->Id.empty()) return;
    if (follower) idOfPath.emplace(file.path, food->Id);
    const std::int64_t mtime = file.stamp ? file.stamp->mtimeNs : 0;
    auto [it, fresh] = byId.try_emplace(food->Id, Seen{foods.size(), mtime, file.name});
    if (fresh) {
      foods.push_back(*food);
    } else if (mtime > it->second.mtimeNs || (mtime == it->second.mtimeNs && file.name > it->second.name)) {
      foods[it->second.index] = *food;
      it->second.mtimeNs = mtime;
      it->second.name = file.name;
    }
  };
  const auto parse = parserWith(nations);
  std::uint64_t mark = 0;  // the cache's mark of the files visited, for the follower
  auto visited = listing == Listing::kLastSeen ? foodCache().VisitSeen(dir, parse, keep, &mark)
                                               : foodCache().Visit(dir, parse, keep, &mark);
  if (!visited) return Fail(visited.error());
  if (follower) {
    follower->dir_ = dir;
    follower->mark_ = mark;
    for (const auto& [path, id] : idOfPath) ++follower->filesOfId_[id];
    follower->idOfPath_ = std::move(idOfPath);
  }
  // Sort keys are computed once per food, not per comparison.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(foods.size());
  for (std::size_t i = 0; i < foods.size(); ++i) keys.emplace_back(FoodOrderKey(foods[i]), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    return FoodOrderBefore(a.first, foods[a.second], b.first, foods[b.second]);
  });
  std::vector<FoodItem> sorted;
  sorted.reserve(foods.size());
  for (const auto& k : keys) sorted.push_back(std::move(foods[k.second]));
  return sorted;
}

std::optional<FoodsDelta> FollowFoodsInDir(const std::string& dir, FoodsFollower& follower) {
  if (follower.dir_.empty() || follower.dir_ != dir) return std::nullopt;
  // Each id whose files changed, with the food of each of its files that changed (none when the
  // file now holds another id, no food, or is gone).
  std::unordered_map<std::string, std::vector<const FoodItem*>> touched;
  auto dropPath = [&](const std::string& path) {
    auto held = follower.idOfPath_.find(path);
    if (held == follower.idOfPath_.end()) return;
    touched.try_emplace(held->second);
    if (auto count = follower.filesOfId_.find(held->second); count != follower.filesOfId_.end() && --count->second == 0)
      follower.filesOfId_.erase(count);
    follower.idOfPath_.erase(held);
  };
  std::vector<std::pair<std::string, FoodItem>> nowHeld;  // path and food of each changed file with an id
  auto mark = foodCache().VisitChangedSince(
      dir, follower.mark_,
      [&](const ListedFile& file, const FoodItem* food) {
        dropPath(file.path);
        if (food && !food->Id.empty()) nowHeld.emplace_back(file.path, *food);
      },
      dropPath);
  if (!mark) {
    follower.Reset();
    return std::nullopt;
  }
  for (const auto& [path, food] : nowHeld) {
    follower.idOfPath_[path] = food.Id;
    ++follower.filesOfId_[food.Id];
    touched[food.Id].push_back(&food);
  }
  FoodsDelta delta;
  for (const auto& [id, changed] : touched) {
    auto count = follower.filesOfId_.find(id);
    if (count == follower.filesOfId_.end()) {
      delta.removed.push_back(id);
      continue;
    }
    // Held by one file, which changed: that file's food is the catalogue's. Otherwise the winner
    // may be a file that did not change, or one of several: only a whole load can choose.
    if (count->second != 1 || changed.size() != 1) {
      follower.Reset();
      return std::nullopt;
    }
    delta.changed.push_back(*changed.front());
  }
  follower.mark_ = *mark;
  return delta;
}

Result<void> ProbeFoodsDir(const std::string& dir, const nations::Catalog& nations) {
  return foodCache().Visit(dir, parserWith(nations), [](const ListedFile&, const FoodItem*) {});
}

std::uint64_t FoodFilesChanges() { return foodCache().Changes(); }

std::string FoodContentHash(const FoodItem& food, const nations::Catalog& nations) {
  return ContentHash(FoodFileContent(food, nations));
}

namespace {

// What every save checks before writing: an id that can name a file and a name. Gives the file's
// content and its name in `dir`.
Result<std::pair<std::string, std::string>> foodFileToWrite(const FoodItem& food, const std::string& language,
                                                            const nations::Catalog& nations) {
  const std::string id = text::TrimSpace(food.Id);
  if (id.empty()) return Fail("food id required");
  if (auto ok = CheckFoodID(id); !ok) return Fail(ok.error());
  if (!models::HasDisplayName(food)) return Fail("food display name required");
  return std::pair{FoodFileContent(food, nations),
                   FoodFileBaseName(models::LocalizedName(food, language), id)};
}

}  // namespace

Result<void> SaveFoodItemToDir(const std::string& dir, const FoodItem& food, const std::string& language,
                               const nations::Catalog& nations, const std::string& expected) {
  const std::string id = text::TrimSpace(food.Id);
  auto toWrite = foodFileToWrite(food, language, nations);
  if (!toWrite) return Fail(toWrite.error());
  const auto& [content, base] = *toWrite;
  const fs::path target = fs::path(dir) / base;
  // The new file is in place before any older file of the id goes, so a failed write loses nothing.
  const std::string opened = expected.empty() ? std::string() : currentFoodFile(dir, id, nations);
  auto identify = [&nations](const std::string& path) -> std::optional<std::string> {
    auto parsed = parseFoodFile(path, nations);
    if (!parsed) return std::nullopt;
    return FoodContentHash(*parsed, nations);
  };
  if (auto size = CheckDataFileSize(target.string(), content); !size) return size;
  if (auto w = WriteFileChecked(target.string(), content, opened, expected, identify); !w) return w;
  (void)removeFoodFiles(dir, id, base, nations,
                        RemovePermanently);  // a listing failure here leaves only stale duplicates
  return {};
}

Result<FoodFilesBatch> FoodFilesBatch::Open(const std::string& dir, const nations::Catalog& nations) {
  FoodFilesBatch batch(dir, nations);
  auto visited =
      foodCache().Visit(dir, parserWith(nations), [&](const ListedFile& file, const FoodItem* food) {
        std::string held = food ? text::TrimSpace(food->Id) : std::string();
        if (held.empty()) held = FoodIDFromFileName(file.name);
        if (!held.empty()) batch.files_[held].push_back(file.name);
      });
  if (!visited) return Fail(visited.error());
  return batch;
}

Result<void> FoodFilesBatch::Save(const FoodItem& food, const std::string& language) {
  return std::move(SaveAll({&food}, language).front());
}

std::vector<Result<void>> FoodFilesBatch::SaveAll(const std::vector<const FoodItem*>& foods,
                                                  const std::string& language) {
  std::vector<Result<void>> out(foods.size());
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::size_t> written;  // index in `foods` of each entry of `files`
  for (std::size_t i = 0; i < foods.size(); ++i) {
    auto toWrite = foodFileToWrite(*foods[i], language, *nations_);
    if (!toWrite) {
      out[i] = Fail(toWrite.error());
      continue;
    }
    auto& [content, base] = *toWrite;
    const std::string target = (fs::path(dir_) / base).string();
    if (auto size = CheckDataFileSize(target, content); !size) {
      out[i] = Fail(size.error());
      continue;
    }
    files.emplace_back(target, std::move(content));
    written.push_back(i);
  }
  auto results = WriteFilesAtomic(dir_, files);
  for (std::size_t k = 0; k < written.size(); ++k) {
    const std::size_t i = written[k];
    if (!results[k]) {
      out[i] = Fail(results[k].error());
      continue;
    }
    // The new file is in place before any older file of the id goes, as in SaveFoodItemToDir.
    const std::string base = fs::path(files[k].first).filename().string();
    auto& names = files_[text::TrimSpace(foods[i]->Id)];
    for (const auto& name : names) {
      if (name != base) (void)RemovePermanently((fs::path(dir_) / name).string());
    }
    names.assign(1, base);
  }
  return out;
}

std::optional<FoodItem> FoodFilesBatch::Current(const std::string& id) {
  const std::string trimmed = text::TrimSpace(id);
  auto it = files_.find(trimmed);
  if (it == files_.end()) return std::nullopt;
  std::optional<FoodItem> newest;
  fs::file_time_type newestTime{};
  for (const auto& name : it->second) {
    const std::string path = (fs::path(dir_) / name).string();
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec) continue;  // gone since the batch listed it
    auto food = parseFoodFile(path, *nations_);
    if (!food || text::TrimSpace(food->Id) != trimmed) continue;
    if (!newest || time > newestTime) {
      newest = std::move(food);
      newestTime = time;
    }
  }
  return newest;
}

Result<void> FoodFilesBatch::Remove(const std::string& id, const FileRemover& remove) {
  auto it = files_.find(text::TrimSpace(id));
  if (it == files_.end()) return {};
  std::optional<Error> failed;
  for (const auto& name : it->second) {
    auto removed = remove((fs::path(dir_) / name).string());
    if (!removed && !removed.error().IsNotFound() && !failed) failed = removed.error();
  }
  files_.erase(it);
  if (failed) return Fail(*failed);
  return {};
}

Result<void> DeleteFoodFileInDir(const std::string& dir, const std::string& id,
                                 const nations::Catalog& nations, const FileRemover& remove) {
  const std::string trimmed = text::TrimSpace(id);
  if (trimmed.empty()) return {};
  return removeFoodFiles(dir, trimmed, {}, nations, remove);
}

}  // namespace corvane::storage
