// A stand-in for the desktop program: the real entry point with hooks chosen by CORVANE_PROBE, so
// the start-up tests can drive what the GUI road does (succeed, fail, throw, crash, log from threads,
// stay running).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "base/log.h"

namespace corvane::probe {

// Exported (the probe is linked with exported symbols) so the crash report can name it.
[[gnu::noinline]] void probeExplode() { throw std::runtime_error("probe exploded"); }

}  // namespace corvane::probe

int main(int argc, char** argv) {
  using namespace corvane;
  const char* env = std::getenv("CORVANE_PROBE");
  const std::string mode = env ? env : "";
  app::Hooks hooks;
  hooks.reportFatal = [](const std::string& message) {
    LogStartup("reported: " + message);
    std::fprintf(stderr, "REPORTED: %s\n", message.c_str());
  };
  hooks.runGUI = [mode](bool debug) -> Result<void> {
    LogStartupf("gui debug=%s", debug ? "true" : "false");
    if (mode == "fail") return Fail("failed to create webview window: no display");
    if (mode == "throw") probe::probeExplode();
    if (mode == "segv") std::raise(SIGSEGV);
    if (mode == "hold") {
      // Stays on the GUI road (holding whatever the road holds) until standard input ends.
      std::printf("held\n");
      std::fflush(stdout);
      while (std::getchar() != EOF) {
      }
    }
    if (mode == "threads") {
      std::vector<std::thread> threads;
      for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
          for (int i = 0; i < 500; ++i) LogStartupf("thread %d entry %d %s", t, i, std::string(100, 'x'));
        });
      }
      for (auto& t : threads) t.join();
    }
    return {};
  };
  return app::Main(argc, argv, hooks);
}
