// The trimming thread: started at the first request, waits for a quiet moment, trims, waits again.
#include "base/memory_trim.h"

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvane {
namespace {

struct Trimmer {
  std::mutex mu;
  std::condition_variable wake;
  std::chrono::steady_clock::time_point due;     // when the last request's quiet ends
  std::chrono::steady_clock::time_point latest;  // the first pending request's latest trim
  bool pending = false;
  std::uint64_t trims = 0;

  void Run() {
    std::unique_lock lock(mu);
    for (;;) {
      wake.wait(lock, [this] { return pending; });
      // A request made meanwhile moves the trim on, up to the latest time.
      auto when = [this] { return std::min(due, latest); };
      while (!wake.wait_until(lock, when(), [&] { return std::chrono::steady_clock::now() >= when(); })) {
      }
      pending = false;
      lock.unlock();
      malloc_trim(0);
      lock.lock();
      ++trims;
    }
  }
};

// Never destroyed: the thread may still wait when the program ends.
Trimmer& trimmer() {
  static Trimmer* t = [] {
    auto* made = new Trimmer;
    std::thread([made] { made->Run(); }).detach();
    return made;
  }();
  return *t;
}

}  // namespace

void RequestMemoryTrim() {
  Trimmer& t = trimmer();
  {
    std::lock_guard lock(t.mu);
    const auto now = std::chrono::steady_clock::now();
    t.due = now + kMemoryTrimQuiet;
    if (!t.pending) t.latest = now + kMemoryTrimLatest;
    t.pending = true;
  }
  t.wake.notify_one();
}

std::uint64_t MemoryTrims() {
  Trimmer& t = trimmer();
  std::lock_guard lock(t.mu);
  return t.trims;
}

}  // namespace corvane
