// The bridge's settings, language and preference operations (no foods or menus involved).
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/api_result.h"
#include "app/bridge.h"
#include "app/meta.h"
#include "app/settings_values.h"
#include "base/json_value.h"
#include "base/log.h"
#include "base/text.h"
#include "i18n/catalog.h"
#include "nations/nations.h"
#include "state/daily_targets.h"
#include "state/settings_keys.h"
#include "themes/looks.h"

namespace corvane::app {
namespace {

using nlohmann::json;

// Answers the page's calls about settings, languages, looks, recent lists and table sorts.
// Operations that need stored values load them through repo_ at the time of the call and keep no
// copy here, and writers hand UpdateState just the keys they change. Values are normalised both
// before they are written and after they are read, so a hand-edited file still gives usable
// answers. Writers report failure as a result text. SaveAppSettings has the longest path: it
// validates, then merges with what is on disk, then writes once.
std::string trimLower(std::string_view s) { return text::ToLower(text::TrimSpace(s)); }

// The fallback also applies when codes are stored but none is usable, so callers get the default
// nations instead of an empty list.
std::vector<std::string> workingNations(const json& stored, const nations::Catalog& nations) {
  auto codes = nations.NormalizeNationCodes(stored);
  if (codes.empty())
    codes = state::SettingDefault(state::kWorkingNationCodes).get<std::vector<std::string>>();
  return codes;
}

}  // namespace

// Uses the same fallback as GetAppSettings, so the nations the bridge works with match those the
// settings dialog shows.
std::vector<std::string> Bridge::workingNationCodes() const {
  return workingNations(JsonMember(repo_.LoadState(), state::kWorkingNationCodes), nations_);
}

std::string Bridge::uiDisplayLang() const {
  auto settings = repo_.LoadState();
  // The stored choice may be "auto" or unusable, so it is first reduced to a valid choice and then
  // turned into the locale to show.
  json lang = i18n::ResolveDisplayLanguage(JsonMember(settings, state::kDisplayLanguage));
  return i18n::ResolveUILocale(lang, "");
}

json Bridge::GetDisplayLanguageOptions(const std::string& language, const std::string& systemHint) {
  // A language passed by the page wins over the stored one and is not saved, so the page can show
  // a choice before it is confirmed.
  json value = language.empty() ? JsonMember(repo_.LoadState(), state::kDisplayLanguage) : json(language);
  return i18n::DisplayLanguageOptions(value, systemHint);
}

json Bridge::GetLanguagePromptLines() { return i18n::LanguagePromptLines(); }

json Bridge::GetUIStrings(const std::string& language, const std::string& systemHint) {
  json value = language.empty() ? JsonMember(repo_.LoadState(), state::kDisplayLanguage) : json(language);
  return i18n::GetUIStrings(value, systemHint);
}

json Bridge::GetAppSettings() {
  auto settings = repo_.LoadState();
  bool done = languagePromptDone(settings);
  // An empty state means a first run: the prompt is still due and nothing is written. One stored
  // key of any kind, such as a look, is enough to count as an earlier run.
  if (!done && !settings.empty()) {
    // Settings written by an earlier version without the flag: the user has run the program before.
    // The answer holds either way; the flag is written again on the next call.
    if (auto written = repo_.UpdateState({{std::string(state::kLanguagePromptDone), true}}); !written)
      LogStartup(fmt::format("language prompt flag not saved: {}", written.error().message));
    // Set outside the failure branch, so a file that cannot be written does not bring the prompt
    // back.
    done = true;
  }
  return json{
      {"working_nation_codes", workingNations(JsonMember(settings, state::kWorkingNationCodes), nations_)},
      {"display_language", i18n::ResolveDisplayLanguage(JsonMember(settings, state::kDisplayLanguage))},
      {"language_prompt_done", done},
      {"daily_targets", state::ReadDailyTargets(JsonMember(settings, state::kDailyTargets),
                                                [](const std::string& line) { LogStartup(line); })},
  };
}

std::string Bridge::SaveAppSettings(const json* settings) {
  // Static so that obj can refer to it for the whole call; a null argument then fails on the
  // nations check like an empty object.
  static const json kEmpty = json::object();
  const json& obj = settings != nullptr ? *settings : kEmpty;
  // A key that is absent reads as null, which the normalisers accept, where at() alone would
  // throw.
  auto value = [&obj](const char* key) -> json { return obj.contains(key) ? obj.at(key) : json(); };
  auto codes = nations_.NormalizeNationCodes(value("working_nation_codes"));
  // Reading falls back to the default nations, but a save without a usable code is refused before
  // anything is written.
  if (codes.empty()) return APIError(errkey::kSelectAtLeastOneNation);
  state::SettingsObject changes = {
      {std::string(state::kWorkingNationCodes), codes},
      {std::string(state::kDisplayLanguage), i18n::ResolveDisplayLanguage(value("display_language"))},
      {std::string(state::kLanguagePromptDone), true},
  };
  // Targets are optional in a save; when sent they must all be usable, else nothing is saved.
  if (obj.contains("daily_targets")) {
    const json targets = value("daily_targets");
    // The check has to come before ReadDailyTargets, which replaces unusable members with defaults
    // and would hide the bad entry.
    if (auto problem = state::CheckDailyTargets(targets))
      return APIError(errkey::kInvalidTargets, {{"field", problem->field}, {"problem", problem->problem}});
    changes[std::string(state::kDailyTargets)] = state::ReadDailyTargets(targets);
  }
  // The page sends the values it read ("opened"). When the file changed on disk since then, a key
  // the page left as read keeps its disk value instead of going back to the page's old view.
  bool merged = false;
  if (const json opened = value("opened"); opened.is_object()) {
    // Must run before UpdateState, or the comparison would see this save's own values instead of
    // the disk's.
    const json now = GetAppSettings();
    // Brings both sides to the form GetAppSettings returns, so that "it" and "380" do not count as
    // a change of nations.
    auto readAs = [&](const char* key, const json& v) -> json {
      if (std::string_view(key) == "working_nation_codes") return json(nations_.NormalizeNationCodes(v));
      if (std::string_view(key) == "daily_targets") return state::ReadDailyTargets(v);
      return json(i18n::ResolveDisplayLanguage(v));
    };
    const std::pair<const char*, std::string_view> keys[] = {
        {"working_nation_codes", state::kWorkingNationCodes},
        {"display_language", state::kDisplayLanguage},
        {"daily_targets", state::kDailyTargets},
    };
    for (const auto& [key, stored] : keys) {
      // Without this, absent targets would read as the defaults, and custom targets on disk would
      // look like a change.
      if (std::string_view(key) == "daily_targets" && !opened.contains(key)) continue;  // not sent
      const json before = readAs(key, JsonMember(opened, key));
      const json disk = now.contains(key) ? now.at(key) : json();
      // Compares three values: what the page read, what the disk holds and what the page sends.
      // Read "de", disk "fr", sent "de": the key is dropped and "fr" stays. Read 380, disk 276,
      // sent 250: the page made its own choice, so 250 is written.
      if (before == disk) continue;  // unchanged on disk
      // Set whichever side wins, so the page learns that its view of the file was out of date.
      merged = true;
      const auto it = changes.find(std::string(stored));
      if (it != changes.end() && readAs(key, it->second) == before) {
        // Leaving the key out is enough, since UpdateState keeps stored keys it is not given.
        changes.erase(it);
        LogStartup(
            fmt::format("settings: {} changed on disk since it was read; the disk value is kept", stored));
      } else {
        LogStartup(fmt::format(
            "settings: {} changed on disk since it was read; the page's new value is saved", stored));
      }
    }
  }
  // The prompt flag is not among the merged keys, so there is something to write even when the
  // others were dropped.
  auto written = repo_.UpdateState(changes);
  if (!written) return GenericError(written.error().message);
  if (merged) {
    LogStartup("settings: the file changed on disk since it was read; merged key by key");
    return std::string(kResultOKPrefix) + "merged";
  }
  return std::string(kResultOK);
}

std::string Bridge::CompleteLanguagePrompt(const std::string& language) {
  // An unknown language is not refused: it is stored as "auto", and the prompt still counts as
  // done.
  auto written = repo_.UpdateState({
      {std::string(state::kDisplayLanguage), i18n::ResolveDisplayLanguage(json(language))},
      {std::string(state::kLanguagePromptDone), true},
  });
  if (!written) return GenericError(written.error().message);
  return std::string(kResultOK);
}

json Bridge::GetSharedUIPaths() {
  json out = json::object();
  for (const auto& [key, path] : SharedUIPaths()) out[std::string(key)] = path;
  return out;
}

json Bridge::GetUIPreferences() {
  auto settings = repo_.LoadState();
  // The same trimming and lowering as in SetLookAndFeel, so a hand-edited " XP " is looked up as
  // "xp".
  std::string requested = trimLower(JsonText(JsonMember(settings, state::kLookAndFeel)));
  auto look = themes::AppLookFields(themes::kAppLookKey, requested);
  const Meta& meta = CurrentMeta();
  // The look and its options are each sent under two names, and both must carry the same value.
  json out = {
      {"look_and_feel", look.look},
      {"theme", look.look},
      {"look_and_feel_options", look.options},
      {"theme_options", look.options},
      {"app_name", meta.Name},
      {"app_version", meta.Version},
      {"app_description", meta.Description},
      {"copyright", meta.Copyright},
      {"website", meta.Website},
      {"website_label", meta.WebsiteLabel},
      {"suite_tagline", meta.SuiteTagline},
      {"donate_url", meta.DonateURL},
      {"donate_invite", meta.DonateInvite},
      {"donate_button_label", meta.DonateButtonLabel},
      {"product_page_url", meta.ProductPage},
      {"debug_mode", debug_},
      {"donation_banner_visible_ms", kDonationBannerVisibleMs},
      {"donation_banner_interval_ms", DonationBannerIntervalMs(debug_)},
      {"recent_food_ids", state::RecentList(JsonMember(settings, state::kRecentFoodIds))},
      {"recent_menu_names", state::RecentList(JsonMember(settings, state::kRecentMenuNames))},
      {"table_sort", state::TableSortChoices(JsonMember(settings, state::kTableSort))},
  };
  return out;
}

std::string Bridge::SetLookAndFeel(const std::string& look) {
  std::string value = trimLower(look);
  // The normalised value is checked and stored, while the error returns the text as the page sent
  // it.
  if (!themes::IsValidLook(value)) return APIError(errkey::kInvalidTheme, {{"value", look}});
  auto written = repo_.UpdateState({{std::string(state::kLookAndFeel), value}});
  if (!written) return GenericError(written.error().message);
  return std::string(kResultOK);
}

std::string Bridge::SaveRecentLists(const json& foodIds, const json& menuNames) {
  // Both lists are replaced on each call. An argument that is not a list becomes an empty one and
  // so clears what was stored.
  auto written = repo_.UpdateState({
      {std::string(state::kRecentFoodIds), state::RecentList(foodIds)},
      {std::string(state::kRecentMenuNames), state::RecentList(menuNames)},
  });
  if (!written) return GenericError(written.error().message);
  return std::string(kResultOK);
}

std::string Bridge::SaveTableSort(const json& choices) {
  // Replaces the whole stored object: views missing from choices, or dropped as unusable, lose
  // their saved sort.
  auto written = repo_.UpdateState({{std::string(state::kTableSort), state::TableSortChoices(choices)}});
  if (!written) return GenericError(written.error().message);
  return std::string(kResultOK);
}

}  // namespace corvane::app
