// A list answer kept as encoded JSON between calls, so a reload re-encodes only what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane::app {

// The JSON array text of a list, and where each element's text lies in it. The owner tells it every
// time the list is replaced (Carry) or changed in place (Clear); the text then stays exact: an
// element keeps its text only while it compares equal to the element that text was made from.
// It also numbers its texts (Version) so a reader holding an older version can be told what changed
// since (ChangesSince) instead of taking the whole text again.
// Not thread-safe: the owner's lock guards it with the list.
class EncodedList {
 public:
  // What changed between a version a reader holds and the current one.
  struct Changes {
    std::vector<std::string_view> changed;  // the texts of elements added or changed, in list order
    std::vector<std::string> removed;       // keys gone, none of them in the current list
    bool reordered = false;                 // the sequence of keys changed: the reader takes `keys`
    std::vector<std::string> keys;          // every key in list order, when reordered
  };

  // Removed keys kept to answer ChangesSince; a reader older than the oldest forgotten one reloads.
  static constexpr std::size_t kMaxRemovedKept = 20000;

  // The list went from `prev` to `next`: each element of `next` equal to the element of `prev` with
  // the same key keeps that element's text; the others are encoded at the next Text.
  template <class T, class KeyFn>
  void Carry(const std::vector<T>& prev, const std::vector<T>& next, KeyFn key) {
    noteKeys(prev, next, key);
    std::vector<std::optional<Span>> spans(next.size());
    std::vector<std::uint64_t> made(next.size(), 0);
    if (spans_.size() == prev.size() && made_.size() == prev.size()) {
      std::unordered_map<std::string_view, std::size_t> byKey;  // views into prev
      byKey.reserve(prev.size());
      for (std::size_t j = 0; j < prev.size(); ++j) {
        if (spans_[j]) byKey.insert_or_assign(std::string_view(key(prev[j])), j);
      }
      for (std::size_t i = 0; i < next.size(); ++i) {
        auto found = byKey.find(std::string_view(key(next[i])));
        if (found != byKey.end() && prev[found->second] == next[i]) {
          spans[i] = spans_[found->second];
          made[i] = made_[found->second];
        }
      }
    }
    spans_ = std::move(spans);
    made_ = std::move(made);
    whole_ = false;
  }

  // Forgets every element's text (the list changed in place, or the encoding depends on something
  // else that changed).
  void Clear() {
    spans_.clear();
    made_.clear();
    whole_ = false;
  }

  // Forgets the text of element `i` alone (it changed in place).
  void Forget(std::size_t i) {
    if (i < spans_.size()) spans_[i].reset();
    whole_ = false;
  }

  // The array's text for `items`, the list the last Carry gave: kept texts are copied, the others are
  // `encode(item).dump()` (strict UTF-8). Fails with the encoder's message, keeping what it had.
  template <class T, class EncodeFn>
  Result<std::shared_ptr<const std::string>> Text(const std::vector<T>& items, EncodeFn encode) {
    if (whole_ && spans_.size() == items.size()) return text_;
    if (spans_.size() != items.size() || made_.size() != items.size()) {
      spans_.assign(items.size(), std::nullopt);
      made_.assign(items.size(), 0);
    }
    const std::uint64_t version = version_ + 1;
    std::vector<std::uint64_t> made = made_;
    auto text = std::make_shared<std::string>();
    text->reserve(text_ ? text_->size() + 1024 : 0);
    std::vector<std::optional<Span>> spans(items.size());
    text->push_back('[');
    try {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text->push_back(',');
        const std::size_t start = text->size();
        if (spans_[i]) {
          text->append(*text_, spans_[i]->first, spans_[i]->second);
        } else {
          text->append(encode(items[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
          made[i] = version;
        }
        spans[i] = Span{start, text->size() - start};
      }
    } catch (const nlohmann::json::exception& e) {
      return Fail(Error(e.what()));
    }
    text->push_back(']');
    text_ = std::move(text);
    spans_ = std::move(spans);
    made_ = std::move(made);
    version_ = version;
    whole_ = true;
    return text_;
  }

  // The text of element `i` of the list the last Text gave; valid until the next Text.
  std::string_view Element(std::size_t i) const {
    if (!whole_ || i >= spans_.size() || !spans_[i]) return {};
    return std::string_view(*text_).substr(spans_[i]->first, spans_[i]->second);
  }

  // The version of the text the last Text gave (0 before the first). Each Text that makes a new text
  // numbers it one higher.
  std::uint64_t Version() const { return version_; }

  // What changed from version `since` to the text the last Text gave for `items`; none when `since`
  // is not a version this list can answer for (unknown, newer, or older than what it remembers) or
  // when keys repeat (a reader keyed by them could not place the elements). The views point into
  // the current text and stay valid until the next Text.
  template <class T, class KeyFn>
  std::optional<Changes> ChangesSince(std::uint64_t since, const std::vector<T>& items, KeyFn key) const {
    if (since == 0 || since > version_ || since < floor_ || repeated_) return std::nullopt;
    if (!whole_ || spans_.size() != items.size() || made_.size() != items.size()) return std::nullopt;
    Changes out;
    std::unordered_set<std::string_view> present;
    present.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      present.insert(std::string_view(key(items[i])));
      if (made_[i] > since) out.changed.push_back(Element(i));
    }
    for (auto it = removed_.rbegin(); it != removed_.rend() && it->first > since; ++it) {
      if (!present.contains(it->second)) out.removed.push_back(it->second);
    }
    if (reorderedAt_ > since) {
      out.reordered = true;
      for (const auto& item : items) out.keys.emplace_back(key(item));
    }
    return out;
  }

 private:
  using Span = std::pair<std::size_t, std::size_t>;  // offset and length in text_

  // Records the keys `prev` had and `next` lacks, whether the sequence of keys changed and whether
  // `next` repeats a key, all as of the version the next Text makes.
  template <class T, class KeyFn>
  void noteKeys(const std::vector<T>& prev, const std::vector<T>& next, KeyFn key) {
    const std::uint64_t pending = version_ + 1;
    std::unordered_set<std::string_view> nextKeys;
    nextKeys.reserve(next.size());
    repeated_ = false;
    for (const auto& item : next) repeated_ |= !nextKeys.insert(std::string_view(key(item))).second;
    bool sameOrder = prev.size() == next.size();
    for (std::size_t i = 0; i < prev.size(); ++i) {
      const std::string_view k(key(prev[i]));
      if (sameOrder && k != std::string_view(key(next[i]))) sameOrder = false;
      if (!nextKeys.contains(k)) removed_.emplace_back(pending, std::string(k));
    }
    if (!sameOrder) reorderedAt_ = pending;
    while (removed_.size() > kMaxRemovedKept) {
      floor_ = removed_.front().first;  // a reader at an older version may miss this removal
      removed_.pop_front();
    }
  }

  std::shared_ptr<const std::string> text_;
  std::vector<std::optional<Span>> spans_;  // one per element of the current list
  bool whole_ = false;                      // text_ is the current list, element for element
  std::vector<std::uint64_t> made_;         // per element: the version whose Text encoded it
  std::uint64_t version_ = 0;               // of text_
  std::deque<std::pair<std::uint64_t, std::string>> removed_;  // version and key, oldest first
  std::uint64_t reorderedAt_ = 0;  // the last version whose key sequence differed from the one before
  std::uint64_t floor_ = 1;        // the oldest version ChangesSince can answer from
  bool repeated_ = false;          // the current list repeats a key
};

}  // namespace corvane::app
