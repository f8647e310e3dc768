// The answer box: random one-time paths, served only while a page server runs, bounded.
#include "uiserver/answer_box.h"

#include <gtest/gtest.h>

namespace corvane::uiserver {
namespace {

TEST(AnswerBox, KeepsAnswersOnlyWhileServedAndGivesEachOutOnce) {
  AnswerBox box;
  EXPECT_FALSE(box.Put("early").has_value()) << "no server, no box";
  box.SetServing(true);
  auto a = box.Put("first");
  auto b = box.Put("second");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->starts_with(AnswerBox::kPathPrefix));
  EXPECT_EQ(a->size(), std::string(AnswerBox::kPathPrefix).size() + 32);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(box.Take(*b), "second");
  EXPECT_FALSE(box.Take(*b).has_value());
  EXPECT_FALSE(box.Take(std::string(AnswerBox::kPathPrefix) + "0123").has_value());
  box.SetServing(false);
  EXPECT_FALSE(box.Take(*a).has_value()) << "a stopped server drops what waits";
}

TEST(AnswerBox, KeepsAtMostThirtyTwoWaiting) {
  AnswerBox box;
  box.SetServing(true);
  auto oldest = box.Put("0");
  for (std::size_t i = 1; i <= AnswerBox::kMaxWaiting; ++i) ASSERT_TRUE(box.Put(std::to_string(i)).has_value());
  EXPECT_FALSE(box.Take(*oldest).has_value());
}

}  // namespace
}  // namespace corvane::uiserver
