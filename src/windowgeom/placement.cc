// The main window's placement: reading it from the settings, fitting it into a work area, saving it.
#include "windowgeom/placement.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "state/settings_keys.h"

namespace corvane::windowgeom {

// Truncates toward zero, so 800.9 gives 800 and -3.7 gives -3. NaN has to be caught before the
// clamp, which would let it through to a cast that is undefined for it.
int intFromAny(const nlohmann::json& value) {
  if (!value.is_number()) return 0;
  double d = std::trunc(value.get<double>());
  if (std::isnan(d)) return 0;
  // A hand-edited file may hold any magnitude; keep it representable instead of overflowing.
  return static_cast<int>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// When low exceeds high, low wins: clamp(5, 10, 3) gives 10.
int clamp(int value, int low, int high) { return std::max(low, std::min(high, value)); }

Placement FromState(const state::SettingsObject& state) {
  Placement p{.X = 0,
              .Y = 0,
              .HasPosition = false,
              .Width = state::kDefaultWindowWidth,
              .Height = state::kDefaultWindowHeight};
  auto it = state.find(std::string(state::kWindowGeometry));
  if (it == state.end() || !it->second.is_object()) return p;
  const nlohmann::json& g = it->second;

  auto member = [&g](const char* name) -> const nlohmann::json* {
    auto m = g.find(name);
    return (m == g.end() || m->is_null()) ? nullptr : &*m;
  };
  // Missing, null, non-numeric and zero sizes all take the fallback. A negative size passes
  // through and is left to the limits in FitInWorkArea.
  auto size = [&](const char* name, int fallback) {
    const nlohmann::json* m = member(name);
    int v = m ? intFromAny(*m) : 0;
    return v == 0 ? fallback : v;
  };
  p.Width = size("width", state::kDefaultWindowWidth);
  p.Height = size("height", state::kDefaultWindowHeight);
  // Either coordinate alone sets HasPosition; the other then stays 0.
  if (const nlohmann::json* x = member("x")) {
    p.X = intFromAny(*x);
    p.HasPosition = true;
  }
  if (const nlohmann::json* y = member("y")) {
    p.Y = intFromAny(*y);
    p.HasPosition = true;
  }
  return p;
}

Placement FitInWorkArea(const Placement& p, const WorkArea& work) {
  // 64-bit arithmetic: saved coordinates come from a file and may sit near the int limits.
  const long long wx = work.Left, wy = work.Top;
  const long long ww = work.Width > 0 ? work.Width : state::kDefaultWindowWidth;
  const long long wh = work.Height > 0 ? work.Height : state::kDefaultWindowHeight;

  // Taking the larger value keeps each maximum at or above its minimum even in a tiny work area,
  // as std::clamp below requires.
  const long long maxW = std::max<long long>(kMinWidth, ww - kMarginX);
  const long long maxH = std::max<long long>(kMinHeight, wh - kMarginY);
  // One dimension over the threshold is enough to discard both saved sizes and, further down, the
  // position too.
  const bool oversized = p.Width > static_cast<long long>(static_cast<double>(ww) * kOversizeRatio) ||
                         p.Height > static_cast<long long>(static_cast<double>(wh) * kOversizeRatio);

  long long w, h;
  if (oversized) {
    w = std::min<long long>(maxW, state::kDefaultWindowWidth);
    h = std::min<long long>(maxH, state::kDefaultWindowHeight);
  } else {
    w = std::clamp<long long>(p.Width, kMinWidth, maxW);
    h = std::clamp<long long>(p.Height, kMinHeight, maxH);
  }

  long long x = p.X, y = p.Y;
  // A window may overhang an edge by up to kEdgeTolerance and still keep its place; the else
  // branch then pulls it inside.
  const bool centre = oversized || !p.HasPosition || x < wx - kEdgeTolerance || y < wy - kEdgeTolerance ||
                      x + w > wx + ww + kEdgeTolerance || y + h > wy + wh + kEdgeTolerance;
  if (centre) {
    // With wx = 100, ww = 1920 and w = 1200, offX is 360 and x becomes 460. A window larger than
    // the area starts at its left or top edge.
    long long offX = (ww - w) / 2, offY = (wh - h) / 2;
    x = offX > 0 ? wx + offX : wx;
    y = offY > 0 ? wy + offY : wy;
  } else {
    // If w equals ww, the upper limit would be wx - kEdgeTolerance; the inner max lifts it to wx,
    // so the left edge wins.
    x = std::max(wx, std::min(std::max(wx, wx + ww - w - kEdgeTolerance), x));
    y = std::max(wy, std::min(std::max(wy, wy + wh - h - kEdgeTolerance), y));
  }
  auto narrow = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
  // HasPosition still tells whether the settings held a position, even when the window was centred
  // instead.
  return Placement{
      .X = narrow(x), .Y = narrow(y), .HasPosition = p.HasPosition, .Width = narrow(w), .Height = narrow(h)};
}

// Without a repository this counts as success. The four keys must match those FromState reads.
Result<void> Persist(state::Repository* repository, int x, int y, int width, int height) {
  if (repository == nullptr) return {};
  nlohmann::json geometry = {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
  return repository->UpdateState({{std::string(state::kWindowGeometry), geometry}});
}

// Without a current placement nothing is written, so the stored one stays.
void PersistWindowPlacement(state::Repository* repository, const std::optional<Placement>& current) {
  if (!current) return;
  // The window is closing: a failed save only costs the next start its remembered placement.
  if (auto saved = Persist(repository, current->X, current->Y, current->Width, current->Height); !saved)
    LogStartup(fmt::format("window placement not saved: {}", saved.error().message));
}

}  // namespace corvane::windowgeom
