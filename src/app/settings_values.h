// Fixed values and small rules of the settings and preference operations.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane::app {

// The donation banner: how long it shows, and how often it comes back (sooner in developer mode).
inline constexpr std::int64_t kDonationBannerVisibleMs = 60000;
inline constexpr std::int64_t kDonationBannerIntervalMs = 1800000;
inline constexpr std::int64_t kDonationBannerIntervalDebugMs = 180000;
inline constexpr std::int64_t DonationBannerIntervalMs(bool debug) {
  return debug ? kDonationBannerIntervalDebugMs : kDonationBannerIntervalMs;
}

// The page's shared style sheets, scripts and images, by key, relative to the served page.
const std::vector<std::pair<std::string_view, std::string_view>>& SharedUIPaths();

// Whether the settings say the first-run language prompt was answered: a boolean as it is, a number
// when not zero, a text when trimmed and lower-cased it is "1", "true" or "yes"; else false.
bool languagePromptDone(const std::map<std::string, nlohmann::json>& settings);

}  // namespace corvane::app
