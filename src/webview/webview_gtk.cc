// Our web-view library over WebKitGTK 4.1 and GTK 3: the fifteen C functions of webview.h and
// its print extension.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/settings_keys.h"
#include "webview/origin_policy.h"
#include "webview/page_shim.h"
#include "webview/webview.h"

#define WEBVIEW_API extern "C" __attribute__((visibility("default")))

namespace {

using corvane::webview::BindScript;
using corvane::webview::IsTrusted;
using corvane::webview::kMessageChannel;
using corvane::webview::MayLoadInView;
using corvane::webview::OpensInSystemBrowser;
using corvane::webview::OriginOf;
using corvane::webview::PageShim;

// The name automation clients ask for, and the variable that allows automation at all.
constexpr const char* kApplicationName = "CorvaneMealPlanner";
constexpr const char* kAutomationVariable = "CORVANE_AUTOMATION";

using BindFn = void (*)(const char* seq, const char* req, void* arg);
using DispatchFn = void (*)(webview_t w, void* arg);

struct Binding {
  std::string name;
  BindFn fn;
  void* arg;
};

// Whether the view still exists. Shared with idle work queued from other threads; read and
// cleared only on the UI thread, so it needs no lock.
struct Life {
  bool alive = true;
};

struct WebView {
  GtkWidget* window = nullptr;  // the toplevel (ours or the caller's); null once destroyed
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* scripts = nullptr;
  bool ownWindow = false;
  bool automation = false;
  gulong destroyHandler = 0;
  gulong automationHandler = 0;
  gulong downloadHandler = 0;
  std::shared_ptr<Life> life = std::make_shared<Life>();
  std::string token;          // per-run secret the shim sends with every call
  std::string trustedOrigin;  // "scheme://host:port" of the page we navigated to; "" = none
  std::vector<std::string> initScripts;
  // Bound names; changed and read on the UI thread only (bind, unbind, message handler).
  std::vector<Binding> bindings;
};

WebView* self(webview_t w) { return static_cast<WebView*>(w); }

std::string randomToken() {
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", g_random_int());
    token += part;
  }
  return token;
}

// A null address (WebKit gives one for some requests) is treated as the empty one.
std::string_view uriText(const char* uri) {
  return uri == nullptr ? std::string_view() : std::string_view(uri);
}

void openInSystemBrowser(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_clear_error(&error);
}

// A link meant for a new window: a web address the user clicked goes to the system browser.
void handleNewWindow(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (OpensInSystemBrowser(uriText(uri), webkit_navigation_action_is_user_gesture(action)))
    openInSystemBrowser(uri);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer data) {
  WebView* w = self(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
      // Main frame and frames alike: only our own server's pages load inside the program.
      if (MayLoadInView(w->trustedOrigin, uriText(uri))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      handleNewWindow(webkit_navigation_policy_decision_get_navigation_action(nav));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Whatever the view cannot show would become a download: refuse it.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// window.open arrives here without a navigation decision. Nothing opens inside the program.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  handleNewWindow(action);
  return nullptr;
}

// A request to close the page (automation, or a script allowed to) closes its window normally.
void onClose(WebKitWebView*, gpointer data) {
  WebView* w = self(data);
  if (w->window != nullptr && GTK_IS_WINDOW(w->window)) gtk_window_close(GTK_WINDOW(w->window));
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

std::string stringProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value != nullptr && jsc_value_is_string(value)) {
    gchar* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

// One bound call from the page: {token, name, seq, args}. Checked three ways before it reaches
// native code: the view shows our own page, the message carries this run's token, the name is bound.
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  WebView* w = self(data);
  if (w->view == nullptr || !IsTrusted(w->trustedOrigin, uriText(webkit_web_view_get_uri(w->view)))) return;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (value == nullptr || !jsc_value_is_object(value)) return;
  if (stringProperty(value, "token") != w->token) return;
  const std::string name = stringProperty(value, "name");
  const std::string seq = stringProperty(value, "seq");
  const std::string args = stringProperty(value, "args");
  if (seq.empty() || args.empty()) return;
  const auto found = std::ranges::find(w->bindings, name, &Binding::name);
  if (found == w->bindings.end()) return;
  found->fn(seq.c_str(), args.c_str(), found->arg);
}

// Rebuilds the user scripts in their order: the shim, the bound names, then the init scripts.
void installScripts(WebView* w) {
  webkit_user_content_manager_remove_all_scripts(w->scripts);
  auto add = [w](const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(w->scripts, script);
    webkit_user_script_unref(script);
  };
  add(PageShim(w->token));
  for (const Binding& binding : w->bindings) add(BindScript(binding.name));
  for (const std::string& source : w->initScripts) add(source);
}

void evaluate(WebView* w, const std::string& source) {
  if (w->view == nullptr) return;
  webkit_web_view_evaluate_javascript(w->view, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) { return self(data)->view; }

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kApplicationName);
  webkit_application_info_set_version(info, 2, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), data);
}

void onWindowDestroyed(GtkWidget*, gpointer data) {
  WebView* w = self(data);
  w->window = nullptr;
  w->view = nullptr;
  w->life->alive = false;
  gtk_main_quit();
}

bool automationAllowed() {
  const char* value = std::getenv(kAutomationVariable);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// Work handed to the UI thread. `life` keeps the view's fate readable after the view is gone.
struct IdleWork {
  std::shared_ptr<Life> life;
  WebView* w = nullptr;
  DispatchFn fn = nullptr;
  void* arg = nullptr;
  std::string seq;
  int status = 0;
  std::string result;
};

gboolean runDispatch(gpointer data) {
  auto* work = static_cast<IdleWork*>(data);
  if (work->life->alive) work->fn(work->w, work->arg);
  return G_SOURCE_REMOVE;
}

gboolean runReturn(gpointer data) {
  auto* work = static_cast<IdleWork*>(data);
  WebView* w = work->w;
  if (!work->life->alive || w->view == nullptr) return G_SOURCE_REMOVE;
  // Arguments travel as a dictionary, so no text is spliced into the script.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "seq", g_variant_new_string(work->seq.c_str()));
  g_variant_builder_add(&args, "{sv}", "status", g_variant_new_int32(work->status));
  g_variant_builder_add(&args, "{sv}", "result", g_variant_new_string(work->result.c_str()));
  // Held by us across the call and let go after: WebKit takes its own reference to the arguments,
  // and a floating one handed over as it is would never be freed (each answer's text would stay).
  GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
  webkit_web_view_call_async_javascript_function(
      w->view, "if (window.__corvaneNative) window.__corvaneNative.settle(seq, status, result);", -1, arguments,
      nullptr, nullptr, nullptr, nullptr, nullptr);
  g_variant_unref(arguments);
  return G_SOURCE_REMOVE;
}

void deleteWork(gpointer data) { delete static_cast<IdleWork*>(data); }

gboolean quitLoop(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// The user's languages as the page should see them (navigator.languages): the names glib derives
// from LANGUAGE, LC_ALL, LC_MESSAGES and LANG ("ja_JP.UTF-8" -> "ja-JP"), without "C" and "POSIX".
// WebKit would otherwise ask the C library, which answers "C" unless the locale is installed.
std::vector<std::string> preferredLanguages() {
  std::vector<std::string> tags;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
    std::string tag(*name);
    tag = tag.substr(0, tag.find_first_of(".@"));
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (tag.empty() || tag == "C" || tag == "POSIX") continue;
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(tag);
  }
  return tags;
}

void setPreferredLanguages(WebKitWebContext* context) {
  std::vector<std::string> tags = preferredLanguages();
  if (tags.empty()) return;
  std::vector<const gchar*> list;
  for (const auto& tag : tags) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

// One print of the page: who to tell, and why it failed (WebKit signals "failed" before "finished").
struct PrintJob {
  webview_print_done_fn done;
  void* arg;
  std::string error;
};

void onPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  job->error = error != nullptr && error->message != nullptr ? error->message : "printing failed";
}

void onPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  auto* job = static_cast<PrintJob*>(data);
  g_signal_handlers_disconnect_by_data(operation, job);
  job->done(job->error.empty() ? 0 : -1, job->error.c_str(), job->arg);
  delete job;
  g_object_unref(operation);
}

// Settings that make the print a PDF file at `path` (absolute) on GTK's "Print to File" printer.
GtkPrintSettings* pdfFileSettings(const char* path, std::string& error) {
  GError* failure = nullptr;
  gchar* uri = g_filename_to_uri(path, nullptr, &failure);
  if (uri == nullptr) {
    error = failure != nullptr ? failure->message : "not an absolute file path";
    g_clear_error(&failure);
    return nullptr;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  return settings;
}

}  // namespace

WEBVIEW_API webview_t webview_create(int debug, void* window) {
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  auto* w = new WebView;
  w->token = randomToken();
  w->automation = automationAllowed();

  WebKitWebContext* context = webkit_web_context_get_default();
  setPreferredLanguages(context);
  if (w->automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    w->automationHandler =
        g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), w);
  }

  w->scripts = webkit_user_content_manager_new();
  // Connect before registering: the handler must exist when the first message can arrive.
  const std::string signal = "script-message-received::" + std::string(kMessageChannel);
  g_signal_connect(w->scripts, signal.c_str(), G_CALLBACK(onScriptMessage), w);
  webkit_user_content_manager_register_script_message_handler(w->scripts,
                                                              std::string(kMessageChannel).c_str());
  installScripts(w);

  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         w->scripts, "is-controlled-by-automation", w->automation, nullptr));
  g_object_unref(w->scripts);  // the view holds it now

  WebKitSettings* settings = webkit_web_view_get_settings(w->view);
  webkit_settings_set_enable_developer_extras(settings, debug != 0);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  g_signal_connect(w->view, "decide-policy", G_CALLBACK(onDecidePolicy), w);
  g_signal_connect(w->view, "create", G_CALLBACK(onCreate), w);
  g_signal_connect(w->view, "close", G_CALLBACK(onClose), w);
  g_signal_connect(w->view, "permission-request", G_CALLBACK(onPermissionRequest), w);
  w->downloadHandler = g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), w);

  if (window != nullptr) {
    w->window = GTK_WIDGET(window);
  } else {
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    w->ownWindow = true;
    gtk_window_set_default_size(GTK_WINDOW(w->window), corvane::state::kDefaultWindowWidth,
                                corvane::state::kDefaultWindowHeight);
  }
  w->destroyHandler = g_signal_connect(w->window, "destroy", G_CALLBACK(onWindowDestroyed), w);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  gtk_widget_show(GTK_WIDGET(w->view));
  gtk_widget_show(w->window);
  gtk_widget_grab_focus(GTK_WIDGET(w->view));
  return w;
}

WEBVIEW_API void webview_destroy(webview_t handle) {
  WebView* w = self(handle);
  if (w == nullptr) return;
  w->life->alive = false;
  WebKitWebContext* context = webkit_web_context_get_default();
  if (w->automationHandler != 0) g_signal_handler_disconnect(context, w->automationHandler);
  g_signal_handler_disconnect(context, w->downloadHandler);
  if (w->window != nullptr) {
    g_signal_handler_disconnect(w->window, w->destroyHandler);
    if (w->ownWindow) {
      gtk_widget_destroy(w->window);
    } else if (w->view != nullptr) {
      gtk_widget_destroy(GTK_WIDGET(w->view));
    }
  }
  delete w;
}

WEBVIEW_API void webview_run(webview_t w) {
  if (self(w)->window != nullptr) gtk_main();
}

WEBVIEW_API void webview_terminate(webview_t) {
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, quitLoop, nullptr, nullptr);
}

WEBVIEW_API void webview_dispatch(webview_t handle, void (*fn)(webview_t w, void* arg), void* arg) {
  WebView* w = self(handle);
  auto* work = new IdleWork;
  work->life = w->life;
  work->w = w;
  work->fn = fn;
  work->arg = arg;
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, runDispatch, work, deleteWork);
}

WEBVIEW_API void* webview_get_window(webview_t w) { return self(w)->window; }

WEBVIEW_API void webview_set_title(webview_t handle, const char* title) {
  WebView* w = self(handle);
  if (w->window != nullptr && GTK_IS_WINDOW(w->window)) gtk_window_set_title(GTK_WINDOW(w->window), title);
}

WEBVIEW_API void webview_set_size(webview_t handle, int width, int height, int hints) {
  WebView* w = self(handle);
  if (w->window == nullptr || !GTK_IS_WINDOW(w->window)) return;
  GtkWindow* window = GTK_WINDOW(w->window);
  gtk_window_set_resizable(window, hints != WEBVIEW_HINT_FIXED);
  if (hints == WEBVIEW_HINT_MAX) {
    GdkGeometry g{};
    g.max_width = width;
    g.max_height = height;
    gtk_window_set_geometry_hints(window, nullptr, &g, GDK_HINT_MAX_SIZE);
  } else if (hints == WEBVIEW_HINT_MIN) {
    gtk_widget_set_size_request(w->window, width, height);
  } else {
    gtk_window_set_default_size(window, width, height);
    gtk_window_resize(window, width, height);
    if (hints == WEBVIEW_HINT_FIXED) gtk_widget_set_size_request(w->window, width, height);
  }
}

WEBVIEW_API void webview_navigate(webview_t handle, const char* url) {
  WebView* w = self(handle);
  if (w->view == nullptr || url == nullptr) return;
  w->trustedOrigin = OriginOf(url);
  webkit_web_view_load_uri(w->view, url);
}

WEBVIEW_API void webview_set_html(webview_t handle, const char* html) {
  WebView* w = self(handle);
  if (w->view == nullptr || html == nullptr) return;
  webkit_web_view_load_html(w->view, html, nullptr);
}

WEBVIEW_API void webview_init(webview_t handle, const char* js) {
  WebView* w = self(handle);
  if (js == nullptr) return;
  w->initScripts.emplace_back(js);
  installScripts(w);
}

WEBVIEW_API void webview_eval(webview_t handle, const char* js) {
  if (js != nullptr) evaluate(self(handle), js);
}

WEBVIEW_API int webview_bind(webview_t handle, const char* name, void (*fn)(const char*, const char*, void*),
                             void* arg) {
  WebView* w = self(handle);
  if (name == nullptr || *name == '\0' || fn == nullptr) return -1;
  if (std::ranges::find(w->bindings, std::string(name), &Binding::name) != w->bindings.end()) return -1;
  w->bindings.push_back(Binding{name, fn, arg});
  installScripts(w);
  evaluate(w, BindScript(name));  // the current document gets the name too
  return 0;
}

WEBVIEW_API int webview_unbind(webview_t handle, const char* name) {
  WebView* w = self(handle);
  if (name == nullptr) return -1;
  const auto found = std::ranges::find(w->bindings, std::string(name), &Binding::name);
  if (found == w->bindings.end()) return -1;
  w->bindings.erase(found);
  installScripts(w);
  evaluate(w, "delete window[" + corvane::webview::JsString(name) + "];");
  return 0;
}

WEBVIEW_API void webview_return(webview_t handle, const char* seq, int status, const char* result) {
  WebView* w = self(handle);
  auto* work = new IdleWork;
  work->life = w->life;
  work->w = w;
  work->seq = seq ? seq : "";
  work->status = status;
  work->result = result ? result : "null";
  g_idle_add_full(G_PRIORITY_HIGH_IDLE, runReturn, work, deleteWork);
}

WEBVIEW_API void webview_print(webview_t handle, const char* pdf_path, webview_print_done_fn done,
                               void* arg) {
  WebView* w = self(handle);
  if (done == nullptr) return;
  if (w->view == nullptr) {
    done(-1, "the window is closed", arg);
    return;
  }
  WebKitPrintOperation* operation = webkit_print_operation_new(w->view);
  if (pdf_path != nullptr) {
    std::string error;
    GtkPrintSettings* settings = pdfFileSettings(pdf_path, error);
    if (settings == nullptr) {
      g_object_unref(operation);
      done(-1, error.c_str(), arg);
      return;
    }
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
  }
  auto* job = new PrintJob{done, arg, {}};
  g_signal_connect(operation, "failed", G_CALLBACK(onPrintFailed), job);
  g_signal_connect(operation, "finished", G_CALLBACK(onPrintFinished), job);
  if (pdf_path != nullptr) {
    webkit_print_operation_print(operation);
    return;
  }
  // The dialog runs its own loop until the user answers; printing then goes on and ends in "finished".
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(w->view));
  GtkWindow* parent = top != nullptr && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    g_signal_handlers_disconnect_by_data(operation, job);
    delete job;
    g_object_unref(operation);
    done(1, "", arg);
  }
}
