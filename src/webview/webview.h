/* The C interface of our web-view library (libcorvanewebview.so): a window with a web view, bound
   script functions answered through webview_return, dispatch to the UI thread, and the main loop.
   The program loads it with dlopen and resolves these fifteen functions by name. */
#ifndef CORVANE_WEBVIEW_H
#define CORVANE_WEBVIEW_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void* webview_t;

/* Size hints for webview_set_size. */
#define WEBVIEW_HINT_NONE 0
#define WEBVIEW_HINT_MIN 1
#define WEBVIEW_HINT_MAX 2
#define WEBVIEW_HINT_FIXED 3

/* Creates the web view on the calling thread, which becomes the UI thread. `debug` non-zero turns on
   the developer tools. `window` is a GtkWindow to fill, or NULL for a window of our own in the
   program's default window size.
   Returns NULL when no display or web view could be made. */
webview_t webview_create(int debug, void* window);

/* Frees the web view (UI thread). Dispatched work and answers not yet delivered are dropped. */
void webview_destroy(webview_t w);

/* Runs the main loop until the window is closed or webview_terminate is called (UI thread). */
void webview_run(webview_t w);

/* Ends the main loop soon after the call (any thread). */
void webview_terminate(webview_t w);

/* Runs fn(w, arg) on the UI thread; returns at once (any thread). */
void webview_dispatch(webview_t w, void (*fn)(webview_t w, void* arg), void* arg);

/* The GtkWindow that holds the web view. */
void* webview_get_window(webview_t w);

void webview_set_title(webview_t w, const char* title);
void webview_set_size(webview_t w, int width, int height, int hints);

/* Loads `url`. Its origin (scheme, host, port) becomes the only origin whose pages may reach the
   bound functions; navigations to any other origin are refused. */
void webview_navigate(webview_t w, const char* url);
void webview_set_html(webview_t w, const char* html);

/* Adds a script that runs in every later top-level document before the document's own scripts. */
void webview_init(webview_t w, const char* js);
void webview_eval(webview_t w, const char* js);

/* Makes window.<name>(...) in the page call fn(seq, req, arg) on the UI thread, where req is the
   JSON array of the arguments and seq identifies the call for webview_return. Returns 0, or -1
   when the name is empty or already bound. */
int webview_bind(webview_t w, const char* name, void (*fn)(const char* seq, const char* req, void* arg),
                 void* arg);
int webview_unbind(webview_t w, const char* name);

/* Settles the page's promise of call `seq`: status 0 resolves it with the parsed `result` (JSON),
   any other status rejects it. Any thread; the texts are copied. An answer for a document that has
   since been replaced is dropped. */
void webview_return(webview_t w, const char* seq, int status, const char* result);

/* Beyond the fifteen (the program looks it up but does without it): prints the current page.
   `pdf_path` NULL shows the GTK print dialog over the window (it also offers "Print to File");
   an absolute path writes the page to that PDF file without a dialog. done(status, message, arg)
   is called exactly once on the UI thread: 0 printed, 1 cancelled in the dialog, -1 failed (message
   says why). UI thread. */
typedef void (*webview_print_done_fn)(int status, const char* message, void* arg);
void webview_print(webview_t w, const char* pdf_path, webview_print_done_fn done, void* arg);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_WEBVIEW_H */
