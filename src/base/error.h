// Errors as values: a message with an optional system error code, and Result<T> beside results.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace corvane {

// Conditions of our own that callers tell apart by code, never by message text.
enum class Errc {
  kCancelled = 1,  // the user dismissed a dialog without choosing
  kNoTrash = 2,    // a delete to the trash found no trash on the file's file system
};

// The category of Errc codes ("corvane").
inline const std::error_category& ErrcCategory() {
  struct Category : std::error_category {
    const char* name() const noexcept override { return "corvane"; }
    std::string message(int value) const override {
      switch (static_cast<Errc>(value)) {
        case Errc::kCancelled:
          return "Cancelled";
        case Errc::kNoTrash:
          return "no trash";
      }
      return "unknown error";
    }
  };
  static const Category category;
  return category;
}

inline std::error_code make_error_code(Errc e) { return {static_cast<int>(e), ErrcCategory()}; }

// An error's message as the user or the log sees it, plus the system error code when one caused it
// (so callers can tell "does not exist" from other failures after wrapping).
struct Error {
  std::string message;
  std::error_code code;

  Error() = default;
  explicit Error(std::string msg, std::error_code ec = {}) : message(std::move(msg)), code(ec) {}

  // True when the error (or its cause) is "no such file or directory".
  bool IsNotFound() const { return code == std::errc::no_such_file_or_directory; }
  // True when the user cancelled (the error came from CancelledError, possibly wrapped).
  bool IsCancelled() const { return code == make_error_code(Errc::kCancelled); }
  // True when a delete to the trash found no trash (NoTrashError in storage/trash.h).
  bool IsNoTrash() const { return code == make_error_code(Errc::kNoTrash); }
};

// The answer of a dialog the user dismissed: the message "Cancelled" with the code Errc::kCancelled.
inline Error CancelledError() { return Error("Cancelled", make_error_code(Errc::kCancelled)); }

template <class T>
using Result = std::expected<T, Error>;

// Error("context: cause"), keeping the cause's code so callers can still test it after wrapping.
inline Error Wrap(std::string_view context, const Error& cause) {
  return Error(fmt::format("{}: {}", context, cause.message), cause.code);
}

// An error from a system error code, with the path it concerns: "open /x/y: No such file or directory".
inline Error SystemError(std::string_view op, std::string_view path, std::error_code ec) {
  return Error(fmt::format("{} {}: {}", op, path, ec.message()), ec);
}

inline std::unexpected<Error> Fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}

}  // namespace corvane
