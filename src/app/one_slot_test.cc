// Tests of the one-answer queue between two threads.
#include "app/one_slot.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

// Checks that Take returns the first value put, whether it waits for another thread or finds the
// value there.
TEST(OneSlotTest, WaiterGetsTheFirstAnswerFromAnotherThread) {
  OneSlot<std::string> slot;
  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(slot.Put("first"));
    EXPECT_FALSE(slot.Put("fallback")) << "a later answer never replaces the first";
  });
  EXPECT_EQ(slot.Take(), "first");
  // Joined before `slot` is destroyed, because the second Put may still be running after Take
  // returns.
  producer.join();
}

TEST(OneSlotTest, PutBeforeTakeDoesNotBlock) {
  OneSlot<int> slot;
  EXPECT_TRUE(slot.Put(7));
  EXPECT_EQ(slot.Take(), 7);
}

}  // namespace
}  // namespace corvane::app
