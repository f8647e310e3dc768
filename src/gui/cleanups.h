// Undo steps registered as things are set up, run in reverse order on every way out.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace corvane::gui {

// Owned by one function on one thread.
class Cleanups {
 public:
  Cleanups() = default;
  Cleanups(const Cleanups&) = delete;
  Cleanups& operator=(const Cleanups&) = delete;
  ~Cleanups() { RunAll(); }

  void Add(std::function<void()> undo) { steps_.push_back(std::move(undo)); }

  // Runs every step, last registered first, and forgets them.
  void RunAll() {
    while (!steps_.empty()) {
      auto step = std::move(steps_.back());
      steps_.pop_back();
      if (step) step();
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
};

}  // namespace corvane::gui
