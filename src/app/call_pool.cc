// A fixed set of worker threads that runs the page's calls from one queue, in order of arrival.
#include "app/call_pool.h"

#include <utility>

namespace corvane::app {

CallPool::CallPool(std::size_t workers) {
  if (workers == 0) workers = 1;
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

CallPool::~CallPool() {
  {
    std::lock_guard lock(mu_);
    closing_ = true;
  }
  ready_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool CallPool::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    if (closing_) return false;
    queue_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void CallPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mu_);
      ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      // Closing still drains the queue: a call the page made is run, even if its answer is dropped.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace corvane::app
