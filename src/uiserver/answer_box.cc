// The box of large answers: random paths, one fetch each, bounded in number and age.
#include "uiserver/answer_box.h"

#include <openssl/rand.h>

#include <array>

namespace corvane::uiserver {
namespace {

// Put appends entries and Take removes them, both under one lock, with SetServing deciding whether
// Put accepts any. Time is read under that lock, so the deque stays ordered oldest first. Paths
// join the box's fixed prefix to a fresh key.
std::optional<std::string> randomKey() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High half first: 0x3f becomes "3f", so 16 bytes give 32 characters.
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

}  // namespace

AnswerBox::AnswerBox()
    : prefix_([] {
        auto secret = randomKey();
        return secret ? std::string(kPathPrefix) + *secret + "/" : std::string();
      }()) {}

std::optional<std::string> AnswerBox::Put(std::string&& body) {
  auto key = randomKey();
  if (!key || prefix_.empty()) return std::nullopt;
  std::lock_guard lock(mu_);
  if (serving_ <= 0) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  // The front is oldest, so the first fresh entry ends the sweep; with 32 waiting, one goes and
  // the push restores 32.
  while (!waiting_.empty() && (waiting_.size() >= kMaxWaiting || now - waiting_.front().since > kKeep)) {
    waiting_.pop_front();
  }
  std::string path = prefix_ + *key;
  waiting_.push_back({path, std::move(body), now});
  return path;
}

std::optional<std::string> AnswerBox::Take(const std::string& path) {
  std::lock_guard lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->path != path) continue;
    std::optional<std::string> body;
    // Expiry is checked here too, since only Put sweeps old entries.
    if (now - it->since <= kKeep) body = std::move(it->body);
    waiting_.erase(it);
    return body;
  }
  return std::nullopt;
}

void AnswerBox::SetServing(bool serving) {
  std::lock_guard lock(mu_);
  // A count, not a flag: with two servers, stopping one leaves 1 and keeps the answers.
  serving_ += serving ? 1 : -1;
  if (serving_ <= 0) waiting_.clear();
}

AnswerBox& LargeAnswers() {
  static AnswerBox box;
  return box;
}

}  // namespace corvane::uiserver
