#include "base/memory_trim.h"

#include <gtest/gtest.h>

#include <thread>

namespace corvane {
namespace {

// Requests made together trim once, after the quiet that follows them.
TEST(MemoryTrim, ABurstOfRequestsTrimsOnce) {
  const std::uint64_t before = MemoryTrims();
  for (int i = 0; i < 100; ++i) RequestMemoryTrim();
  for (int waited = 0; waited < 200 && MemoryTrims() == before; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(MemoryTrims(), before + 1);
  std::this_thread::sleep_for(2 * kMemoryTrimQuiet);
  EXPECT_EQ(MemoryTrims(), before + 1) << "no request came since";
}

}  // namespace
}  // namespace corvane
