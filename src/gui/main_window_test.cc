// The reveal: once per run whoever asks and however often, and never after the window is gone.
#include "gui/main_window.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"

namespace corvane::gui {
namespace {

int countInLog(const std::string& message) {
  std::ifstream in(startupLogPath());
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.ends_with(" " + message)) ++count;
  }
  return count;
}

TEST(MainWindow, RevealsOnceAndNeverAfterTheWindowIsGone) {
  ResetStartupLog();
  {
    MainWindow window;
    std::atomic<int> splashClosed = 0;
    window.SetCloseSplash([&] { ++splashClosed; });
    // app_ready calls and the timer may race: only one reveal happens.
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) callers.emplace_back([&] { window.StartReveal(); });
    for (auto& caller : callers) caller.join();
    window.StartReveal();
    EXPECT_EQ(splashClosed, 1);
    EXPECT_EQ(countInLog("revealUI begin"), 1);
    EXPECT_EQ(countInLog("revealUI done"), 1);
  }
  {
    MainWindow window;
    bool splashClosed = false;
    window.SetCloseSplash([&] { splashClosed = true; });
    window.Detach();  // the message loop has ended
    window.StartReveal();
    EXPECT_FALSE(splashClosed);
    EXPECT_EQ(countInLog("revealUI begin"), 1);
  }
}

}  // namespace
}  // namespace corvane::gui
