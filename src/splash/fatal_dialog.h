// The fatal report as a GTK message dialog, with the offer to open the install page.
#pragma once

#include <functional>
#include <string>

#include "app/prereq.h"

namespace corvane::splash {

// Opens an address with the desktop's default handler, not waited for; failures are ignored.
void OpenUrl(const std::string& url);

// Shows `report` in a message dialog with the error icon, kept above other windows: Yes and No with an
// offer, OK otherwise. "Yes" calls `open` with the report's address. Returns when the dialog is closed;
// false (and nothing shown) when GTK cannot open a display. Call on the process's main thread.
bool ShowFatalReport(const app::FatalReport& report,
                     const std::function<void(const std::string&)>& open = OpenUrl);

// The reportFatal hook of the program: the dialog for `message`, or `message` on standard error when
// there is no display.
void ReportFatal(const std::string& productName, const std::string& message);

}  // namespace corvane::splash
