// Fuzz target: a page call's argument array decoded against parameter kinds, and the answer encoded.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/call_contract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane::app;
  if (size == 0) return 0;
  // The first byte chooses up to three parameter kinds, two bits each (the fourth value: no more).
  std::vector<ParamKind> kinds;
  for (int i = 0; i < 3; ++i) {
    const int kind = (data[0] >> (2 * i)) & 3;
    if (kind == 3) break;
    kinds.push_back(static_cast<ParamKind>(kind));
  }
  if (data[0] & 0x40) kinds.push_back(ParamKind::kAny);
  const ScriptOperation echo{"fuzz", kinds, [](const CallArgs& args) -> corvane::Result<nlohmann::json> {
                               nlohmann::json out = nlohmann::json::array();
                               for (size_t i = 0; i < args.size(); ++i) out.push_back(args.Any(i));
                               return out;
                             }};
  (void)InvokeOperation(echo, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
