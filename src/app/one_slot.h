// A queue of one answer handed from one thread to another waiting thread.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane::app {

// Holds at most one value. Put never blocks and only its first call counts (so a fallback answer given
// on the way out cannot replace the real one); Take waits until a value is there. Shared by the one
// producer and the one consumer (keep it in a shared_ptr when either may outlive the other); the mutex
// guards `value_`.
template <class T>
class OneSlot {
 public:
  // Stores `value` unless a value was stored before; true when it was stored.
  bool Put(T value) {
    {
      std::lock_guard lock(mu_);
      if (filled_) return false;
      value_.emplace(std::move(value));
      filled_ = true;
    }
    cv_.notify_all();
    return true;
  }

  // Waits for the value and takes it out.
  T Take() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return value_.has_value(); });
    T out = std::move(*value_);
    value_.reset();
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> value_;
  bool filled_ = false;
};

}  // namespace corvane::app
