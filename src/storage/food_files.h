// Food files: one XML file per food in the foods folder, read, written, found by id and removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "models/food.h"
#include "nations/nations.h"
#include "storage/file_remover.h"
#include "storage/folder_cache.h"
#include "storage/xml.h"

namespace corvane::storage {

// Every function here writes only the nation codes `nations` knows and reads a <NationCode> as the
// code it names there. The parsed files are kept in one process-wide cache keyed by file stamp, so
// all callers in a process are to pass the same catalogue.

// Appends the <Food> element of `food` at `depth` (fields one level deeper, nation codes two).
void writeFoodElement(std::string& buf, int depth, const models::FoodItem& food,
                      const nations::Catalog& nations);

// The food described by a parsed <Food> node (the node's own tag is not checked).
models::FoodItem readFoodNode(const xmlNode& node, const nations::Catalog& nations);

// The whole food file: the XML declaration and the <Food> element at depth 0.
std::string FoodFileContent(const models::FoodItem& food, const nations::Catalog& nations);

// The identity of a food's file content as the editor remembers it (storage/checked_write.h): the
// hash of the file this food writes, so a file rewritten with the same values keeps its identity.
std::string FoodContentHash(const models::FoodItem& food, const nations::Catalog& nations);

// The catalogue's order: by lower-cased English display name, then by id. `key` is FoodOrderKey's.
std::string FoodOrderKey(const models::FoodItem& food);
bool FoodOrderBefore(const std::string& keyA, const models::FoodItem& a, const std::string& keyB,
                     const models::FoodItem& b);

class FoodsFollower;

// Every food file (*.xml in any letter case) of `dir`, in the catalogue's order (FoodOrderBefore).
// Unreadable, malformed and id-less files are left out; an id held by several files is listed once,
// from the file modified last. A missing folder gives no foods.
// With Listing::kLastSeen, the files the last look at `dir` found (see ProbeFoodsDir). With
// `follower`, it follows this catalogue from now on (see FollowFoodsInDir).
Result<std::vector<models::FoodItem>> LoadFoodsFromDir(const std::string& dir,
                                                       const nations::Catalog& nations,
                                                       Listing listing = Listing::kFresh,
                                                       FoodsFollower* follower = nullptr);

// How the catalogue LoadFoodsFromDir gives changed: the foods of each id added or changed (as the
// catalogue now holds them), and each id it no longer holds.
struct FoodsDelta {
  std::vector<models::FoodItem> changed;
  std::vector<std::string> removed;
};

// What a holder of a loaded catalogue knows of its files, so the next refresh can read what changed
// instead of the whole catalogue. One per holder; not thread-safe (the holder's lock guards it).
class FoodsFollower {
 public:
  // Forgets the catalogue: the next FollowFoodsInDir answers nothing.
  void Reset();

 private:
  friend Result<std::vector<models::FoodItem>> LoadFoodsFromDir(const std::string&, const nations::Catalog&,
                                                                Listing, FoodsFollower*);
  friend std::optional<FoodsDelta> FollowFoodsInDir(const std::string&, FoodsFollower&);
  std::string dir_;                                          // "" when following nothing
  std::uint64_t mark_ = 0;                                   // of the parse cache (FolderCache)
  std::unordered_map<std::string, std::string> idOfPath_;    // each file holding a food with an id
  std::unordered_map<std::string, std::size_t> filesOfId_;   // how many files hold each id
};

// The changes to the catalogue of `dir` since `follower` last loaded or followed it, as the last
// look at `dir` found the files (Listing::kLastSeen). Nothing when they cannot be told without a
// whole load: the follower follows another folder or none, the parse cache forgot too much, or an
// id changed is held by several files (a save killed halfway), whose winner is the whole load's to
// choose. The follower then follows nothing until the next LoadFoodsFromDir.
std::optional<FoodsDelta> FollowFoodsInDir(const std::string& dir, FoodsFollower& follower);

// Brings the cache of parsed food files in step with `dir` without building the catalogue.
Result<void> ProbeFoodsDir(const std::string& dir, const nations::Catalog& nations);
// Grows whenever a look at a foods folder found a file new, changed or gone (see FolderCache).
std::uint64_t FoodFilesChanges();

// Writes `food` to `dir` as <stem of its name in `language`>_<id>.xml, replacing the file atomically,
// then removes the other files of the same id (see DeleteFoodFileInDir); a file that cannot be
// removed then is left and the save still succeeds. With `expected` (see WriteFileChecked) the save
// refuses when the id's file (the one LoadFoodsFromDir lists) is no longer the one the editor opened.
// Fails without touching the
// folder when the id is blank or unsafe in a file name, or when the food has no name.
Result<void> SaveFoodItemToDir(const std::string& dir, const models::FoodItem& food,
                               const std::string& language, const nations::Catalog& nations,
                               const std::string& expected = {});

// Removes every file of `id` in `dir`: a file holding an id when it holds `id`, a file that cannot be
// read or holds no id when its name ends "_<id>.xml". A blank id or a missing folder does nothing.
// Fails when a file of the id could not be removed. Each file goes through `remove`.
Result<void> DeleteFoodFileInDir(const std::string& dir, const std::string& id,
                                 const nations::Catalog& nations,
                                 const FileRemover& remove = RemovePermanently);

// Many saves and removals in one foods folder with one look at it: the files of each id are listed
// once when the batch opens and followed as it writes, so a save of 10,000 foods does not list the
// folder 10,000 times. Each save writes what SaveFoodItemToDir writes (same content, file name,
// checks and atomic replace, no editor's check) and removes the id's other files. Callers hold the
// store lock around each use (Store::WithFoodsFolder); files another program adds meanwhile are not
// seen, which at worst leaves a stale duplicate that loading already resolves (newest file wins).
class FoodFilesBatch {
 public:
  static Result<FoodFilesBatch> Open(const std::string& dir, const nations::Catalog& nations);
  Result<void> Save(const models::FoodItem& food, const std::string& language);
  // Saves each food as Save does, with one flush to disk for all (WriteFilesAtomic): one result per food.
  std::vector<Result<void>> SaveAll(const std::vector<const models::FoodItem*>& foods,
                                    const std::string& language);
  // Removes every file of `id` (permanently, or through `remove`).
  Result<void> Remove(const std::string& id, const FileRemover& remove = RemovePermanently);
  // The food of `id` as its file holds it now (the newest of its files); nothing when it has none or
  // none can be read. A food saved by the editor since the batch opened is seen as saved.
  std::optional<models::FoodItem> Current(const std::string& id);

 private:
  FoodFilesBatch(std::string dir, const nations::Catalog& nations)
      : dir_(std::move(dir)), nations_(&nations) {}
  std::string dir_;
  const nations::Catalog* nations_;
  std::unordered_map<std::string, std::vector<std::string>> files_;  // id -> file names in dir_
};

}  // namespace corvane::storage
