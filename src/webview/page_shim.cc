// The script our web view puts into every top-level document: the bound functions' promises.
#include "webview/page_shim.h"

#include "base/quote.h"

#include <fmt/format.h>

namespace corvane::webview {

// The scripts below insert the result without adding quotes, as in `bind({})`, so the returned
// literal has to bring its own. A raw name containing a quote would end the literal early and
// break the script.
std::string JsString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

// The script is an fmt template: literal braces are doubled, and only {channel} and {token} are
// filled in. call() stores the promise in `pending` before posting, so settle() can find it by
// seq, the document's 16 hex digits plus a counter, as in "<documentId>.1". settle() removes the
// entry first, so a second answer for the same seq does nothing. An answer meant for a replaced
// document finds no entry, since each document draws a new prefix. Text that is not JSON is
// delivered as a plain string.
std::string PageShim(std::string_view token) {
  // Runs at document start in the top frame only. The token lives in this closure: other frames
  // cannot read it, so their messages are dropped by the native side.
  return fmt::format(R"JS((function () {{
  'use strict';
  if (window.__corvaneNative) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[{channel}];
  if (!channel) return;
  const token = {token};
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  const documentId = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  const pending = new Map();
  let counter = 0;
  function call(name, args) {{
    return new Promise(function (resolve, reject) {{
      const seq = documentId + '.' + (++counter);
      let text;
      try {{
        text = JSON.stringify(args);
      }} catch (err) {{
        reject(err);
        return;
      }}
      pending.set(seq, {{ resolve: resolve, reject: reject }});
      try {{
        channel.postMessage({{ token: token, name: name, seq: seq, args: text }});
      }} catch (err) {{
        pending.delete(seq);
        reject(err);
      }}
    }});
  }}
  Object.defineProperty(window, '__corvaneNative', {{
    value: Object.freeze({{
      bind: function (name) {{
        window[name] = function () {{
          return call(name, Array.prototype.slice.call(arguments));
        }};
      }},
      settle: function (seq, status, result) {{
        const waiting = pending.get(seq);
        if (!waiting) return;
        pending.delete(seq);
        const finish = function (text) {{
          let value;
          try {{
            value = JSON.parse(text);
          }} catch (err) {{
            value = text;
          }}
          if (status === 0) waiting.resolve(value);
          else waiting.reject(value);
        }};
        // A large answer waits in the page server: U+0001 and the path to fetch it from, once.
        if (typeof result === 'string' && result.charCodeAt(0) === 1) {{
          fetch(result.slice(1), {{ cache: 'no-store' }})
            .then(function (response) {{
              if (!response.ok) throw new Error('answer not available: ' + response.status);
              return response.text();
            }})
            .then(finish, function (err) {{ waiting.reject(String(err)); }});
          return;
        }}
        finish(result);
      }},
    }}),
  }});
}})();
)JS",
                     fmt::arg("channel", JsString(kMessageChannel)), fmt::arg("token", JsString(token)));
}

// PageShim's script has to run first, which installScripts ensures by adding it before these.
// Where the shim is absent, the `&&` makes this a no-op instead of an exception.
std::string BindScript(std::string_view name) {
  return fmt::format("window.__corvaneNative && window.__corvaneNative.bind({});", JsString(name));
}

}  // namespace corvane::webview
