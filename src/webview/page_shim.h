// The script our web view puts into every top-level document: the bound functions' promises.
#pragma once

#include <string>
#include <string_view>

namespace corvane::webview {

// The name of the one script message channel that carries every bound call.
inline constexpr std::string_view kMessageChannel = "corvaneCall";

// The shim for a run whose messages carry `token`. It installs window.__corvaneNative with
// bind(name) and settle(seq, status, resultJson); sequence tokens start with a per-document prefix.
std::string PageShim(std::string_view token);

// A script that installs window.<name> in a document that has the shim.
std::string BindScript(std::string_view name);

// `text` as a JavaScript string literal (JSON string syntax, safe inside a <script>).
std::string JsString(std::string_view text);

}  // namespace corvane::webview
