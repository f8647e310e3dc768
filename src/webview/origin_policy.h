// Which addresses the web view may load, hand to the system browser, or trust for script messages.
#pragma once

#include <string>
#include <string_view>

namespace corvane::webview {

// "scheme://host:port" of an absolute http(s) address, scheme and host in lower case and the scheme's
// default port filled in; "" for anything else, including addresses that do not parse. The host is
// given without userinfo, and an IPv6 host without its brackets.
std::string OriginOf(std::string_view uri);

// Whether `uri` belongs to the trusted origin (the page we navigated to). Nothing is trusted while
// `trustedOrigin` is empty.
bool IsTrusted(std::string_view trustedOrigin, std::string_view uri);

// Whether `uri` is an http(s) address, i.e. something the system browser may open.
bool IsWebAddress(std::string_view uri);

// Whether `uri` is an empty document a page makes for itself or its frames (about:blank, about:srcdoc).
bool IsEmptyDocument(std::string_view uri);

// Whether a navigation to `uri` may load inside the view (main frame and frames alike): only our own
// server's pages and empty documents.
bool MayLoadInView(std::string_view trustedOrigin, std::string_view uri);

// Whether a link meant for a new window goes to the system browser: a web address the user clicked.
bool OpensInSystemBrowser(std::string_view uri, bool userGesture);

}  // namespace corvane::webview
