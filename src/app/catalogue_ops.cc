// The bridge's catalogue operations: listing, saving and deleting foods; nations; meal types.
#include <unordered_set>

#include "app/api_result.h"
#include "app/bridge.h"
#include "apppaths/nations_file.h"
#include "base/text.h"
#include "storage/food_files.h"

namespace corvane::app {

using nlohmann::json;

Result<Answer> Bridge::GetFoods() {
  std::string lang = uiDisplayLang();
  std::lock_guard lock(mu_);
  if (!refreshLocked(storage::Folders::kFoods))
    return json();  // null: the page shows nothing rather than a stale list
  auto text = foodsTextLocked(lang);
  if (!text) return Fail(text.error());
  return Answer::Encoded(std::move(*text));
}

Result<void> Bridge::encodeFoodsLocked(const std::string& lang) {
  if (lang != foodsTextLang_) {
    foodsText_.Clear();
    foodsTextLang_ = lang;
  }
  return foodsText_.Encode(foods_, [&lang, this](const models::FoodItem& food) { return foodObject(food, lang); });
}

json Bridge::foodObject(const models::FoodItem& food, const std::string& lang) const {
  json obj = models::ToDict(food);
  obj["display_name"] = models::LocalizedName(food, lang);
  // What an editor opened on this food expects its file still to hold when it saves.
  obj["file_hash"] = storage::FoodContentHash(food, nations_);
  return obj;
}

Result<std::string> Bridge::foodsTextLocked(const std::string& lang) {
  if (auto encoded = encodeFoodsLocked(lang); !encoded) return Fail(encoded.error());
  std::string out;
  foodsText_.AppendWhole(out);
  return out;
}

json Bridge::GetNations() { return apppaths::LoadNations(); }

json Bridge::GetMealTypes() {
  json out = json::array();
  for (const auto& def : models::MealDefs())
    out.push_back({{"code", def.Code}, {"sort_index", def.SortIndex}});
  return out;
}

std::string Bridge::SaveFood(const json* object, const std::string& editedId) {
  models::FoodItem food = models::FoodItemFromDict(object != nullptr ? *object : json::object(), nations_);
  if (!models::HasDisplayName(food)) return APIError(errkey::kNameRequired);
  if (auto refused = models::CheckFood(food); refused != models::Refusal::kNone) return RefusalError(refused);
  std::string lang = uiDisplayLang();

  std::lock_guard lock(mu_);
  if (auto loaded = refreshLocked(storage::Folders::kFoods); !loaded)
    return GenericError(loaded.error().message);
  // An edit keeps the identifier of the food being edited and may overwrite that food.
  const std::string edited = text::TrimSpace(editedId);
  if (!edited.empty()) food.Id = edited;
  const std::string candidate = text::TrimSpace(food.Id);
  bool taken = false;
  for (const auto& f : foods_) {
    // The page shows only the nations the catalogue knows; the codes it could not show stay.
    if (!edited.empty() && f.Id == edited) food.OtherNationCodes = f.OtherNationCodes;
    else if (f.Id == candidate) taken = true;
  }
  // A new food, or one naming an identifier already taken, gets a free one instead of overwriting.
  if (candidate.empty() || taken) {
    std::unordered_set<std::string> ids;
    for (const auto& f : foods_) ids.insert(f.Id);
    food.Id = models::NextUniqueFoodID(candidate.empty() ? models::NewFoodID() : candidate, ids);
  }
  // The lists follow at the next call: every operation looks at the folders first.
  // An editor sends the identity of the file it opened; a new food sends none.
  std::string expected;
  if (object != nullptr && !edited.empty()) {
    if (auto it = object->find("file_hash"); it != object->end() && it->is_string())
      expected = it->get<std::string>();
  }
  if (auto saved = store_->SaveFoodItem(food, lang, expected); !saved) return SaveError(saved.error());
  return food.Id;
}

std::string Bridge::DeleteFood(const std::string& id) {
  std::string trimmed = text::TrimSpace(id);
  if (trimmed.empty()) return APIError(errkey::kNameRequiredShort);
  std::lock_guard lock(mu_);
  if (auto deleted = store_->DeleteFood(trimmed); !deleted) return GenericError(deleted.error().message);
  if (auto loaded = refreshLocked(storage::Folders::kFoods); !loaded)
    return GenericError(loaded.error().message);
  return std::string(kResultOK);
}

}  // namespace corvane::app
