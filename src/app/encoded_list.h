// A list answer kept as encoded JSON between calls, so a reload re-encodes only what changed.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane::app {

// The JSON array text of a list, and where each element's text lies in it. The owner tells it every
// time the list is replaced (Carry) or changed in place (Clear); the text then stays exact: an
// element keeps its text only while it compares equal to the element that text was made from.
// Not thread-safe: the owner's lock guards it with the list.
class EncodedList {
 public:
  // The list went from `prev` to `next`: each element of `next` equal to the element of `prev` with
  // the same key keeps that element's text; the others are encoded at the next Text.
  template <class T, class KeyFn>
  void Carry(const std::vector<T>& prev, const std::vector<T>& next, KeyFn key) {
    std::vector<std::optional<Span>> spans(next.size());
    if (spans_.size() == prev.size()) {
      std::unordered_map<std::string_view, std::size_t> byKey;  // views into prev
      byKey.reserve(prev.size());
      for (std::size_t j = 0; j < prev.size(); ++j) {
        if (spans_[j]) byKey.insert_or_assign(std::string_view(key(prev[j])), j);
      }
      for (std::size_t i = 0; i < next.size(); ++i) {
        auto found = byKey.find(std::string_view(key(next[i])));
        if (found != byKey.end() && prev[found->second] == next[i]) spans[i] = spans_[found->second];
      }
    }
    spans_ = std::move(spans);
    whole_ = false;
  }

  // Forgets every element's text (the list changed in place, or the encoding depends on something
  // else that changed).
  void Clear() {
    spans_.clear();
    whole_ = false;
  }

  // The array's text for `items`, the list the last Carry gave: kept texts are copied, the others are
  // `encode(item).dump()` (strict UTF-8). Fails with the encoder's message, keeping what it had.
  template <class T, class EncodeFn>
  Result<std::shared_ptr<const std::string>> Text(const std::vector<T>& items, EncodeFn encode) {
    if (whole_ && spans_.size() == items.size()) return text_;
    if (spans_.size() != items.size()) spans_.assign(items.size(), std::nullopt);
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
        }
        spans[i] = Span{start, text->size() - start};
      }
    } catch (const nlohmann::json::exception& e) {
      return Fail(Error(e.what()));
    }
    text->push_back(']');
    text_ = std::move(text);
    spans_ = std::move(spans);
    whole_ = true;
    return text_;
  }

 private:
  using Span = std::pair<std::size_t, std::size_t>;  // offset and length in text_
  std::shared_ptr<const std::string> text_;
  std::vector<std::optional<Span>> spans_;  // one per element of the current list
  bool whole_ = false;                      // text_ is the current list, element for element
};

}  // namespace corvane::app
