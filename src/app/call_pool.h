// A fixed set of worker threads that runs the page's calls from one queue, in order of arrival.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::app {

// Runs jobs on `workers` threads made once, so a burst of calls never makes a thread per call. Jobs
// start in the order they were posted; the queue has no bound and drops nothing. The destructor stops
// taking jobs, lets the workers finish every job already posted, and joins them: nothing of the pool
// outlives it. `mu_` guards `queue_` and `closing_`; the workers live as long as the pool. Post is safe
// on any thread; the destructor must not run on one of the pool's own workers.
class CallPool {
 public:
  // The number of workers the page's calls get: enough that a slow call (a save dialog, a large
  // catalogue) does not hold up the others, few enough that a burst stays cheap.
  static constexpr std::size_t kPageWorkers = 4;

  explicit CallPool(std::size_t workers);
  ~CallPool();
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;

  // Queues `job`; false (and the job dropped) once the pool is closing.
  bool Post(std::function<void()> job);

  std::size_t Workers() const { return threads_.size(); }

 private:
  void work();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace corvane::app
