// Reading JSON text from files and the page with a bound on nesting, so no deep value reaches code
// that walks values recursively (number conversion, encoders, the library's own dump).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/error.h"

namespace corvane {

// Deeper than any file or call of the program nests (a menu from the page is about six levels).
inline constexpr std::size_t kMaxJsonDepth = 128;

namespace detail {

// The library's document builder, with a count of open arrays and objects that stops the parse at
// the bound, and the parser's own message kept for the caller.
template <class Json>
class DepthLimitedSax {
 public:
  DepthLimitedSax(Json& result, std::size_t maxDepth) : dom_(result, false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(typename Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(typename Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(typename Json::number_float_t v, const typename Json::string_t& s) {
    return dom_.number_float(v, s);
  }
  bool string(typename Json::string_t& v) { return dom_.string(v); }
  bool binary(typename Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool key(typename Json::string_t& v) { return dom_.key(v); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    message = e.what();
    return dom_.parse_error(position, token, e);
  }

  std::string message;  // set when the parse failed

 private:
  bool open() {
    if (++depth_ <= maxDepth_) return true;
    message = fmt::format("JSON nested deeper than {} levels", maxDepth_);
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t maxDepth_;
  std::size_t depth_ = 0;
};

}  // namespace detail

// Parses `text` as one JSON value (nothing but white space after it). Fails with the parser's message
// for text that is not JSON, and with "JSON nested deeper than N levels" when arrays and objects nest
// deeper than `maxDepth`. Never throws.
template <class Json = nlohmann::json>
Result<Json> ParseJson(std::string_view text, std::size_t maxDepth = kMaxJsonDepth) {
  Json result;
  detail::DepthLimitedSax<Json> sax(result, maxDepth);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &sax);
  } catch (const nlohmann::detail::exception& e) {
    if (sax.message.empty()) sax.message = e.what();
  }
  if (!ok) return Fail(Error(sax.message.empty() ? std::string("invalid JSON") : sax.message));
  return result;
}

}  // namespace corvane
