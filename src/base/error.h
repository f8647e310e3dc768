// Errors as values: a message with an optional system error code, and Result<T> beside results.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace corvane {

// An error's message as the user or the log sees it, plus the system error code when one caused it
// (so callers can tell "does not exist" from other failures after wrapping).
struct Error {
  std::string message;
  std::error_code code;

  Error() = default;
  explicit Error(std::string msg, std::error_code ec = {}) : message(std::move(msg)), code(ec) {}

  // True when the error (or its cause) is "no such file or directory".
  bool IsNotFound() const { return code == std::errc::no_such_file_or_directory; }
};

template <class T>
using Result = std::expected<T, Error>;

// Error("context: cause"), keeping the cause's code (the "%w" of our messages).
inline Error Wrap(std::string_view context, const Error& cause) {
  return Error(fmt::format("{}: {}", context, cause.message), cause.code);
}

// An error from a system error code, with the path it concerns: "open /x/y: No such file or directory".
inline Error SystemError(std::string_view op, std::string_view path, std::error_code ec) {
  return Error(fmt::format("{} {}: {}", op, path, ec.message()), ec);
}

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string message) { return std::unexpected<Error>(Error(std::move(message))); }

}  // namespace corvane
