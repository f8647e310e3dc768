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
  EXPECT_TRUE(a->starts_with(box.PathPrefix()));
  EXPECT_EQ(box.PathPrefix().size(), std::string(AnswerBox::kPathPrefix).size() + 33)
      << "a secret of 128 bits";
  EXPECT_EQ(a->size(), box.PathPrefix().size() + 32);
  EXPECT_NE(box.PathPrefix(), AnswerBox().PathPrefix()) << "each start has its own secret";
  EXPECT_NE(*a, *b);
  EXPECT_EQ(box.Take(*b), "second");
  EXPECT_FALSE(box.Take(*b).has_value());
  EXPECT_FALSE(box.Take(std::string(AnswerBox::kPathPrefix) + "0123").has_value());
  // The answer's own key under another secret is not the answer.
  EXPECT_FALSE(box.Take(AnswerBox().PathPrefix() + a->substr(box.PathPrefix().size())).has_value());
  box.SetServing(false);
  EXPECT_FALSE(box.Take(*a).has_value()) << "a stopped server drops what waits";
}

TEST(AnswerBox, KeepsAtMostThirtyTwoWaiting) {
  AnswerBox box;
  box.SetServing(true);
  auto oldest = box.Put("0");
  for (std::size_t i = 1; i <= AnswerBox::kMaxWaiting; ++i)
    ASSERT_TRUE(box.Put(std::to_string(i)).has_value());
  EXPECT_FALSE(box.Take(*oldest).has_value());
}

}  // namespace
}  // namespace corvane::uiserver
