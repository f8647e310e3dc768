// Loading our web-view library (libcorvanewebview.so) from the application folder with dlopen.
#include "gui/webview_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "apppaths/paths.h"

namespace corvane::gui {
namespace {

std::string lastDlError(const char* fallback) {
  const char* text = dlerror();
  return text != nullptr ? text : fallback;
}

// Resolves `name` into `slot`; the cast is the usual way from dlsym's object pointer.
template <class Fn>
Result<void> resolve(void* handle, const char* name, Fn& slot) {
  dlerror();
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    return Fail(
        Wrap(fmt::format("webview: failed to load symbol {}", name), Error(lastDlError("not found"))));
  }
  slot = reinterpret_cast<Fn>(symbol);
  return {};
}

}  // namespace

Result<WebViewApi> LoadWebViewLibraryFrom(const std::string& path) {
  dlerror();
  // By absolute path only: the search path plays no part in which code is loaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const std::string cause = lastDlError("");
    if (cause.empty()) return Fail("webview: native library handle is nil");
    return Fail(Wrap("webview: failed to load native library", Error(cause)));
  }

  WebViewApi api{};
  Result<void> ok;
  auto take = [&](const char* name, auto& slot) {
    if (ok) ok = resolve(handle, name, slot);
  };
  take("webview_create", api.webview_create);
  take("webview_destroy", api.webview_destroy);
  take("webview_run", api.webview_run);
  take("webview_terminate", api.webview_terminate);
  take("webview_dispatch", api.webview_dispatch);
  take("webview_get_window", api.webview_get_window);
  take("webview_set_title", api.webview_set_title);
  take("webview_set_size", api.webview_set_size);
  take("webview_navigate", api.webview_navigate);
  take("webview_set_html", api.webview_set_html);
  take("webview_init", api.webview_init);
  take("webview_eval", api.webview_eval);
  take("webview_bind", api.webview_bind);
  take("webview_unbind", api.webview_unbind);
  take("webview_return", api.webview_return);
  if (!ok) {
    dlclose(handle);
    return Fail(ok.error());
  }
  // Optional: a library without it still runs the program, only printing is unavailable.
  api.webview_print = reinterpret_cast<decltype(api.webview_print)>(dlsym(handle, "webview_print"));
  return api;
}

Result<const WebViewApi*> WebViewLibrary() {
  // Loaded once per process under the once-guard; read-only afterwards.
  static std::once_flag once;
  static Result<WebViewApi> loaded = Fail("webview: native symbols are not initialized");
  std::call_once(once, [] {
    loaded =
        LoadWebViewLibraryFrom((std::filesystem::path(apppaths::AppDir()) / kWebViewLibraryName).string());
  });
  if (!loaded) return Fail(loaded.error());
  return &*loaded;
}

}  // namespace corvane::gui
