// The main window's placement: reading it from the settings, fitting it into a work area, saving it.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "state/repository.h"

namespace corvane::windowgeom {

// A window's outer top-left corner on the screen and its client size, in physical pixels.
struct Placement {
  int X = 0;
  int Y = 0;
  bool HasPosition = false;  // the saved geometry held an x or a y
  int Width = 0;
  int Height = 0;

  bool operator==(const Placement&) const = default;
};

// A rectangle of the screen (a monitor's work area): left, top, width, height.
struct WorkArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

inline constexpr int kMinWidth = 960;
inline constexpr int kMinHeight = 620;
inline constexpr int kMarginX = 32;
inline constexpr int kMarginY = 48;
inline constexpr double kOversizeRatio = 0.92;
inline constexpr int kEdgeTolerance = 8;

// A JSON number cut towards zero (and held inside the int range); any other kind gives 0.
int intFromAny(const nlohmann::json& value);

// The larger of `low` and the smaller of `high` and `value`.
int clamp(int value, int low, int high);

// The saved placement from the settings object: the default size (no position) when the geometry is
// missing or not an object; a missing, null or zero size member gives its default.
Placement FromState(const state::SettingsObject& state);

// Fits `p` into the work area: bounded size, oversized windows reset to the default size, and a window
// without a position or too far outside centred; otherwise pulled inside. HasPosition is kept.
Placement FitInWorkArea(const Placement& p, const WorkArea& work);

// Writes {"x","y","width","height"} as the settings key "window_geometry". No repository: nothing, no error.
Result<void> Persist(state::Repository* repository, int x, int y, int width, int height);

// Saves a window's placement as it was read (`current`; nothing when it could not be read). The write's
// error is only logged: losing a window position is not worth interrupting the user.
void PersistWindowPlacement(state::Repository* repository, const std::optional<Placement>& current);

}  // namespace corvane::windowgeom
