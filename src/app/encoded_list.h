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

// The JSON text of a list's elements, and of the whole array, kept between calls. The owner tells it
// every time the list is replaced (Carry) or changed in place (Clear, Forget, Insert, Erase); the
// texts then stay exact: an element keeps its text only while it compares equal to the element that
// text was made from. Each element's text is kept on its own, so a change re-encodes only that
// element, and the whole array's text is joined only when it is asked for (Text, AppendWhole) and
// not kept: the pieces are the one copy the list holds.
// It also numbers its encodings (Version) so a reader holding an older version can be told what
// changed since (ChangesSince) instead of taking the whole text again.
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
  // the same key keeps that element's text; the others are encoded at the next Encode.
  template <class T, class KeyFn>
  void Carry(const std::vector<T>& prev, const std::vector<T>& next, KeyFn key) {
    noteKeys(prev, next, key);
    std::vector<std::string> pieces(next.size());
    std::vector<std::uint64_t> made(next.size(), 0);
    if (pieces_.size() == prev.size() && made_.size() == prev.size()) {
      std::unordered_map<std::string_view, std::size_t> byKey;  // views into prev
      byKey.reserve(prev.size());
      for (std::size_t j = 0; j < prev.size(); ++j) {
        if (!pieces_[j].empty()) byKey.insert_or_assign(std::string_view(key(prev[j])), j);
      }
      std::vector<std::size_t> takenBy(prev.size(), next.size());  // where a text moved to
      for (std::size_t i = 0; i < next.size(); ++i) {
        auto found = byKey.find(std::string_view(key(next[i])));
        if (found == byKey.end() || !(prev[found->second] == next[i])) continue;
        const std::size_t j = found->second;
        if (takenBy[j] == next.size()) {
          pieces[i] = std::move(pieces_[j]);
          takenBy[j] = i;
        } else {
          pieces[i] = pieces[takenBy[j]];  // a repeated key
        }
        made[i] = made_[j];
      }
    }
    pieces_ = std::move(pieces);
    made_ = std::move(made);
    changedSince_ = true;
  }

  // Forgets every element's text (the list changed in place, or the encoding depends on something
  // else that changed).
  void Clear() {
    pieces_.clear();
    made_.clear();
    changedSince_ = true;
  }

  // Forgets the text of element `i` alone (it changed in place).
  void Forget(std::size_t i) {
    if (i < pieces_.size()) pieces_[i].clear();
    changedSince_ = true;
  }

  // An element was inserted at `i`, or the one at `i` erased (its key stays in the list or leaves it
  // through Removed): the sequence of keys changed. The list's keys stay distinct.
  void Insert(std::size_t i) {
    if (i > pieces_.size() || made_.size() != pieces_.size()) return Clear();
    pieces_.emplace(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
    made_.emplace(made_.begin() + static_cast<std::ptrdiff_t>(i), 0);
    reorderedAt_ = version_ + 1;
    changedSince_ = true;
  }
  void Erase(std::size_t i) {
    if (i >= pieces_.size() || made_.size() != pieces_.size()) return Clear();
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
    made_.erase(made_.begin() + static_cast<std::ptrdiff_t>(i));
    reorderedAt_ = version_ + 1;
    changedSince_ = true;
  }
  // The key `key` left the list.
  void Removed(std::string key) {
    noteRemoved(version_ + 1, std::move(key));
    changedSince_ = true;
  }

  // Encodes each element of `items` (the list as the owner last described it) that has no text:
  // `encode(item).dump()` (strict UTF-8). Fails with the encoder's message, keeping what it had.
  template <class T, class EncodeFn>
  Result<void> Encode(const std::vector<T>& items, EncodeFn encode) {
    if (!changedSince_ && pieces_.size() == items.size()) return {};
    if (pieces_.size() != items.size() || made_.size() != items.size()) {
      pieces_.assign(items.size(), std::string());
      made_.assign(items.size(), 0);
    }
    const std::uint64_t version = version_ + 1;
    std::vector<std::pair<std::size_t, std::string>> made;
    try {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (pieces_[i].empty())
          made.emplace_back(i, encode(items[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
      }
    } catch (const nlohmann::json::exception& e) {
      return Fail(Error(e.what()));
    }
    for (auto& [i, piece] : made) {
      pieces_[i] = std::move(piece);
      made_[i] = version;
    }
    version_ = version;
    changedSince_ = false;
    return {};
  }

  // The array's text for `items` (see Encode).
  template <class T, class EncodeFn>
  Result<std::string> Text(const std::vector<T>& items, EncodeFn encode) {
    if (auto encoded = Encode(items, encode); !encoded) return Fail(encoded.error());
    std::string out;
    AppendWhole(out);
    return out;
  }

  // Appends the array's text as of the last Encode to `out`, joined from the elements' texts.
  void AppendWhole(std::string& out) const {
    std::size_t size = 2 + pieces_.size();
    for (const auto& piece : pieces_) size += piece.size();
    out.reserve(out.size() + size);
    out.push_back('[');
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      if (i > 0) out.push_back(',');
      out.append(pieces_[i]);
    }
    out.push_back(']');
  }

  // Whether the list the last Carry gave repeats a key (edits in place keep keys distinct).
  bool Repeats() const { return repeated_; }

  // The version of the last encoding (0 before the first). Each Encode or Text after a change
  // numbers its encoding one higher.
  std::uint64_t Version() const { return version_; }

  // What changed from version `since` to the last encoding of `items`; none when `since` is not a
  // version this list can answer for (unknown, newer, or older than what it remembers), when keys
  // repeat (a reader keyed by them could not place the elements), or when the list changed since its
  // last encoding. The views stay valid until the list changes.
  template <class T, class KeyFn>
  std::optional<Changes> ChangesSince(std::uint64_t since, const std::vector<T>& items, KeyFn key) const {
    if (since == 0 || since > version_ || since < floor_ || repeated_) return std::nullopt;
    if (changedSince_ || pieces_.size() != items.size() || made_.size() != items.size()) return std::nullopt;
    Changes out;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (made_[i] > since) out.changed.push_back(pieces_[i]);
    }
    if (!removed_.empty() && removed_.back().first > since) {
      std::unordered_set<std::string_view> present;
      present.reserve(items.size());
      for (const auto& item : items) present.insert(std::string_view(key(item)));
      for (auto it = removed_.rbegin(); it != removed_.rend() && it->first > since; ++it) {
        if (!present.contains(it->second)) out.removed.push_back(it->second);
      }
    }
    if (reorderedAt_ > since) {
      out.reordered = true;
      for (const auto& item : items) out.keys.emplace_back(key(item));
    }
    return out;
  }

 private:
  // Records the keys `prev` had and `next` lacks, whether the sequence of keys changed and whether
  // `next` repeats a key, all as of the version the next Encode makes.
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
      if (!nextKeys.contains(k)) noteRemoved(pending, std::string(k));
    }
    if (!sameOrder) reorderedAt_ = pending;
  }

  void noteRemoved(std::uint64_t version, std::string key) {
    removed_.emplace_back(version, std::move(key));
    while (removed_.size() > kMaxRemovedKept) {
      floor_ = removed_.front().first;  // a reader at an older version may miss this removal
      removed_.pop_front();
    }
  }

  std::vector<std::string> pieces_;      // one per element: its text, or "" when to be encoded
  std::vector<std::uint64_t> made_;      // per element: the version whose Encode made its text
  bool changedSince_ = true;             // the list changed since the last Encode
  std::uint64_t version_ = 0;            // of the last Encode
  std::deque<std::pair<std::uint64_t, std::string>> removed_;  // version and key, oldest first
  std::uint64_t reorderedAt_ = 0;  // the last version whose key sequence differed from the one before
  std::uint64_t floor_ = 1;        // the oldest version ChangesSince can answer from
  bool repeated_ = false;          // the current list repeats a key
};

}  // namespace corvane::app
