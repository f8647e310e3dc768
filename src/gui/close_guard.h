// Holds the main window's close request until the page has asked about unsaved edits.
#pragma once

#include "app/binding.h"
#include "gui/web_view.h"

namespace corvane::gui {

// From now on a close request of `hostWindow` (its close button, WM_DELETE_WINDOW) is passed to the
// page, which answers through AnswerCloseRequest; a page that does not answer within a few seconds
// (hung, or not loaded) gets the close as before, and the log says so. UI thread only; `view` and
// `hostWindow` must outlive the message loop.
void InstallCloseGuard(WebView* view, void* hostWindow);

// The page's answer: close the window now (also without a pending request: Ctrl+Q), hold the close
// while the page asks the user, or keep the window. UI thread only.
void AnswerCloseRequest(app::WindowHost::CloseAnswer answer);

// Stops the guard (the loop ended): a late timer or answer does nothing. UI thread only.
void RemoveCloseGuard();

}  // namespace corvane::gui
