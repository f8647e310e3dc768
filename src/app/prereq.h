// The check that the web view's runtime is installed, and the shape of the fatal report that follows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::app {

// The shared libraries our web-view library needs, in the order the "Missing:" line lists them.
inline constexpr const char* kWebViewLibraries[] = {"libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0",
                                                    "libsoup-3.0.so.0"};
// WebKitGTK's helper processes, expected in its library folder ("<system folder>/webkit2gtk-4.1").
inline constexpr const char* kWebKitHelpers[] = {"WebKitWebProcess", "WebKitNetworkProcess"};
inline constexpr const char* kWebKitHelperFolder = "webkit2gtk-4.1";

// The distribution's page on how to install WebKitGTK 4.1 (its package carries libraries and helpers).
inline constexpr const char* kWebKitInstallPage = "https://packages.debian.org/bookworm/libwebkit2gtk-4.1-0";

// Where the check looks; the system's by default, injected by tests.
struct PrereqEnv {
  std::vector<std::string> libraryDirs;  // the system library folders, searched in order
  // Loads a library by its bare name with the loader's normal search and unloads it; true when it loaded.
  std::function<bool(const std::string& bareName)> loadable;
};

// The system library folders of this machine and the dynamic loader.
PrereqEnv SystemPrereqEnv();

// The libraries of kWebViewLibraries that are neither in a library folder nor loadable by bare name.
std::vector<std::string> missingWebViewLibraries(const PrereqEnv& env);

// True when both helper processes are in WebKitGTK's folder under one of the library folders.
bool webKitHelpersInstalled(const PrereqEnv& env);

// No error when libraries and helpers are present; otherwise an error naming what is missing (the
// libraries first: their error wins).
Result<void> ensureNativeWebViewDeps(const PrereqEnv& env);
Result<void> ensureNativeWebViewDeps();

// Which install page the fatal report offers to open.
enum class InstallOffer { kNone, kLibraries, kWebKit };

// The fatal report as the user sees it.
struct FatalReport {
  std::string title;
  std::string message;  // "Unable to start <title>:\n\n<error>", plus the offer's question
  InstallOffer offer = InstallOffer::kNone;
  std::string url;  // the page a "Yes" opens; empty without an offer
};

// The report for an error text: titled with the product name ("Corvane Meal Planner" when empty), with
// an install offer when the text names the web view's runtime.
FatalReport BuildFatalReport(std::string_view productName, std::string_view errorText);

}  // namespace corvane::app
