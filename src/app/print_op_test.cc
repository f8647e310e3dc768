// Tests of print_page through the script contract, with a fake window that prints, is cancelled or fails.
#include "app/bridge_test_util.h"

namespace corvane::app::testing {
namespace {

TEST_F(BridgeTest, PrintPageAnswersTheOutcomeOfTheWindowsPrint) {
  struct Case {
    const char* what;
    std::function<Result<void>()> outcome;
    std::string answer;
  };
  const Case cases[] = {
      {"printed", [] { return Result<void>(); }, "OK"},
      {"dialog cancelled", [] { return Result<void>(Fail(CancelledError())); }, "CANCELLED"},
      {"printer failed", [] { return Result<void>(Fail("Error printing to file")); }, "ERROR:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.printAnswer = c.outcome;
    const std::string answer = Call("print_page").get<std::string>();
    EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer);
    if (c.answer == "ERROR:") {
      EXPECT_NE(answer.find("Error printing to file"), std::string::npos);
    }
  }
  EXPECT_EQ(window_.prints, 3);
  // Arguments do not fit a call that takes none.
  EXPECT_EQ(Raw("print_page", R"(["x"])").status, -1);
  EXPECT_EQ(window_.prints, 3);
}

TEST_F(BridgeTest, PrintPageWithoutAWindowIsAnError) {
  bridge_->SetWindow(nullptr);
  EXPECT_NE(Call("print_page").get<std::string>().find("no_window_available"), std::string::npos);
  EXPECT_EQ(window_.prints, 0);
}

}  // namespace
}  // namespace corvane::app::testing
