// The check that the web view's runtime is installed, and the shape of the fatal report that follows.
#include "app/prereq.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/ascii.h"

#ifndef CORVANE_LIBRARY_ARCH
// Looks for the web view's shared libraries first, then for its helper programs, and turns a
// startup error into a report with an optional install offer. The checks take their folders and
// load test from a PrereqEnv, so a caller can substitute both; SystemPrereqEnv supplies the real
// ones. BuildFatalReport picks the offer by searching the error text for phrases, some of which
// occur in the messages built here, so wording and phrases have to change together.
#define CORVANE_LIBRARY_ARCH "x86_64-linux-gnu"
#endif

namespace corvane::app {
namespace {

bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  // With the error_code overload, a missing or unreadable path gives false instead of an
  // exception.
  return std::filesystem::is_regular_file(p, ec);  // follows symbolic links (lib.so.0 -> lib.so.0.x)
}

std::string lower(std::string_view s) { return AsciiLower(s); }

bool containsAny(const std::string& text, std::initializer_list<std::string_view> phrases) {
  return std::ranges::any_of(phrases, [&](std::string_view p) { return text.find(p) != std::string::npos; });
}

}  // namespace

PrereqEnv SystemPrereqEnv() {
  const std::string arch = CORVANE_LIBRARY_ARCH;
  return PrereqEnv{
      .libraryDirs = {"/usr/lib/" + arch, "/lib/" + arch, "/usr/local/lib/" + arch, "/usr/lib64", "/lib64",
                      "/usr/lib", "/lib", "/usr/local/lib"},
      .loadable =
          [](const std::string& name) {
            // dlopen also searches the loader's own paths, so a library outside the listed folders
            // can still be found. The handle is closed at once because only the outcome matters.
            void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
            if (handle == nullptr) return false;
            dlclose(handle);
            return true;
          },
  };
}

std::vector<std::string> missingWebViewLibraries(const PrereqEnv& env) {
  std::vector<std::string> missing;
  for (const char* name : kWebViewLibraries) {
    bool present = std::ranges::any_of(
        env.libraryDirs, [&](const std::string& dir) { return isFile(std::filesystem::path(dir) / name); });
    // The load test runs only when no folder holds the file; with `loadable` empty, the folders
    // decide alone.
    if (!present && env.loadable) present = env.loadable(name);
    if (!present) missing.emplace_back(name);
  }
  return missing;
}

bool webKitHelpersInstalled(const PrereqEnv& env) {
  // A single folder must hold all the helpers; a set split over two folders does not count.
  return std::ranges::any_of(env.libraryDirs, [](const std::string& dir) {
    std::filesystem::path folder = std::filesystem::path(dir) / kWebKitHelperFolder;
    return std::ranges::all_of(kWebKitHelpers, [&](const char* helper) { return isFile(folder / helper); });
  });
}

Result<void> ensureNativeWebViewDeps(const PrereqEnv& env) {
  if (auto missing = missingWebViewLibraries(env); !missing.empty()) {
    return Fail(
        fmt::format("WebKitGTK 4.1 runtime libraries (x86-64) are not installed.\n\nMissing: {}\n\nInstall "
                    "them from:\n{}\n\n"
                    "Then run Corvane Meal Planner again.",
                    fmt::join(missing, ", "), kWebKitInstallPage));
  }
  if (webKitHelpersInstalled(env)) return {};
  return Fail(fmt::format(
      "WebKitGTK 4.1 helper processes (WebKitWebProcess, WebKitNetworkProcess) are not installed.\n\n"
      "Install them from:\n{}\n\nChoose the package \"libwebkit2gtk-4.1-0\", then run this app again.",
      kWebKitInstallPage));
}

Result<void> ensureNativeWebViewDeps() { return ensureNativeWebViewDeps(SystemPrereqEnv()); }

FatalReport BuildFatalReport(std::string_view productName, std::string_view errorText) {
  FatalReport report;
  report.title = productName.empty() ? "Corvane Meal Planner" : std::string(productName);
  report.message = fmt::format("Unable to start {}:\n\n{}", report.title, errorText);

  // Only the error text is lowercased, so the phrases below must be written in lower case to
  // match.
  const std::string text = lower(errorText);
  // Tested first because the missing-libraries message also contains "webkitgtk" once lowercased
  // and would otherwise get the other offer.
  if (containsAny(text, {"runtime libraries", "libwebkit2gtk"})) {
    report.offer = InstallOffer::kLibraries;
    report.message += "\n\nOpen the WebKitGTK libraries install page now?";
  } else if (containsAny(text, {"webkitgtk", "native library"})) {
    // "native library" is part of the web-view library's load error.
    report.offer = InstallOffer::kWebKit;
    report.message += "\n\nOpen the WebKitGTK install page now?";
  }
  if (report.offer != InstallOffer::kNone) report.url = kWebKitInstallPage;
  return report;
}

}  // namespace corvane::app
