// The bridge's print: the page as it is now, through the window's print operation.
#include "app/api_result.h"
#include "app/bridge.h"

namespace corvane::app {

std::string Bridge::PrintPage() {
  WindowHost* host = window();
  if (host == nullptr) return APIError(errkey::kNoWindowAvailable);
  // No lock: the print dialog may stay open a long time while other calls go on.
  auto printed = host->PrintPage();
  if (printed) return std::string(kResultOK);
  if (printed.error().IsCancelled()) return std::string(kResultCancelled);
  return GenericError(printed.error().message);
}

}  // namespace corvane::app
