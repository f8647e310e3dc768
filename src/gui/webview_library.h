// Loading our web-view library (libcorvanewebview.so) from the application folder with dlopen.
#pragma once

#include <string>

#include "base/error.h"
#include "webview/webview.h"

namespace corvane::gui {

// The library's fifteen functions, resolved by name.
struct WebViewApi {
  webview_t (*webview_create)(int debug, void* window);
  void (*webview_destroy)(webview_t w);
  void (*webview_run)(webview_t w);
  void (*webview_terminate)(webview_t w);
  void (*webview_dispatch)(webview_t w, void (*fn)(webview_t w, void* arg), void* arg);
  void* (*webview_get_window)(webview_t w);
  void (*webview_set_title)(webview_t w, const char* title);
  void (*webview_set_size)(webview_t w, int width, int height, int hints);
  void (*webview_navigate)(webview_t w, const char* url);
  void (*webview_set_html)(webview_t w, const char* html);
  void (*webview_init)(webview_t w, const char* js);
  void (*webview_eval)(webview_t w, const char* js);
  int (*webview_bind)(webview_t w, const char* name, void (*fn)(const char* seq, const char* req, void* arg),
                      void* arg);
  int (*webview_unbind)(webview_t w, const char* name);
  void (*webview_return)(webview_t w, const char* seq, int status, const char* result);
  // The print extension: null when the library has none (printing then answers an error).
  void (*webview_print)(webview_t w, const char* pdf_path, webview_print_done_fn done, void* arg);
};

// The library's file name in the application folder.
inline constexpr const char* kWebViewLibraryName = "libcorvanewebview.so";

// Loads the library at `path` (absolute) and resolves every function, the print extension when
// present. The handle stays open for the life of the process.
Result<WebViewApi> LoadWebViewLibraryFrom(const std::string& path);

// The library of the application folder, loaded at the first call; a failure is remembered and
// returned by every later call. Thread-safe.
Result<const WebViewApi*> WebViewLibrary();

}  // namespace corvane::gui
