// Large answers of page calls, handed to the page through the page server instead of the web
// view's script channel, which copies a big text several times on the window's thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::uiserver {

// Answers waiting to be fetched once by the page. Each is reached through an unguessable path (a
// secret of the box, made afresh at each start, and 128 random bits of its own), served once and
// then forgotten; unfetched ones are dropped after two minutes or when more than 32 wait. The
// secret lets the page server tell the page's fetches from anything else before it reads further.
// Thread-safe: one lock guards the box (the secret never changes); it lives for the whole process.
class AnswerBox {
 public:
  static constexpr std::size_t kMaxWaiting = 32;
  static constexpr std::chrono::seconds kKeep{120};
  // The path prefix under which the page server serves the box.
  static constexpr const char* kPathPrefix = "/__answers/";

  AnswerBox();
  // Where every path of this box starts: kPathPrefix, the box's secret and "/"; "" when no secret
  // could be made (then Put gives no path, and answers go the usual way).
  const std::string& PathPrefix() const { return prefix_; }

  // Takes `body` and gives the path the page fetches it from, or nothing when no page server is
  // serving the box (then `body` is left as it was, for the caller to answer the usual way).
  std::optional<std::string> Put(std::string&& body);
  // The body under `path`, removed from the box; nothing when unknown, taken or expired.
  std::optional<std::string> Take(const std::string& path);
  // Whether a page server serves the box (set while one runs).
  void SetServing(bool serving);

 private:
  struct Waiting {
    std::string path;
    std::string body;
    std::chrono::steady_clock::time_point since;
  };
  const std::string prefix_;
  std::mutex mu_;
  std::deque<Waiting> waiting_;
  int serving_ = 0;
};

// The process's box, shared by the page server and the web view.
AnswerBox& LargeAnswers();

}  // namespace corvane::uiserver
