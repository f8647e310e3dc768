// The text results every bridge operation answers with.
#include "app/api_result.h"

#include <nlohmann/json.hpp>

#include "storage/folder_cache.h"
#include "storage/checked_write.h"

namespace corvane::app {

std::string APIError(std::string_view key, const std::map<std::string, std::string>& params) {
  std::string out = std::string(kResultErrorPrefix) + std::string(key);
  if (params.empty()) return out;
  // Each value is a string, so a numeric limit also reaches the page quoted: a maximum of 5 gives
  // {"max":"5"}.
  nlohmann::json obj(params);
  // A system message with bytes that are not UTF-8 must not make the error text unparsable.
  out += ':';
  // Indent -1 keeps the JSON on one line. The replace handler puts U+FFFD in place of invalid
  // bytes, where the default strict handler would throw out of this function.
  out += obj.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return out;
}

std::string GenericError(std::string_view detail) {
  return APIError(errkey::kGeneric, {{"detail", std::string(detail)}});
}

std::string RefusalError(models::Refusal refusal) {
  using models::Refusal;
  // With no default label, compilers that check enum switches can point out a Refusal added
  // without a case here.
  switch (refusal) {
    case Refusal::kNone:
      return "";
    case Refusal::kNameTooLong:
      return APIError(errkey::kNameTooLong, {{"max", std::to_string(models::kMaxNameChars)}});
    case Refusal::kNotesTooLong:
      return APIError(errkey::kNotesTooLong, {{"max", std::to_string(models::kMaxNotesChars)}});
    case Refusal::kInvalidNumber:
      return APIError(errkey::kInvalidNumber);
    case Refusal::kQuantityTooLarge:
      return APIError(errkey::kQuantityTooLarge, {{"max", std::to_string(models::kMaxQuantityGrams)}});
    case Refusal::kInvalidDate:
      return APIError(errkey::kInvalidDate);
    case Refusal::kInvalidMenuLine:
      return APIError(errkey::kInvalidMenuLine);
  }
  // Reached only by a value that matches no case; it then reads like kNone, as no error.
  return "";
}

std::string SaveError(const Error& error) {
  if (error.code == std::errc::file_too_large) {
    // The shift turns bytes into whole mebibytes, rounding down: 16777216 >> 20 is 16.
    return APIError(errkey::kFileTooLarge, {{"max", std::to_string(storage::kMaxDataFileBytes >> 20)}});
  }
  if (storage::IsChangedOnDisk(error)) return APIError(errkey::kChangedOnDisk);
  if (storage::IsGoneFromDisk(error)) return APIError(errkey::kDeletedOnDisk);
  // Last, because it fits any error: a cause with its own key must be matched before this.
  return GenericError(error.message);
}

}  // namespace corvane::app
