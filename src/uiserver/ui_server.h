// The loopback HTTP server that gives the web view the built-in page tree.
#pragma once

#include <functional>
#include <string>

#include "base/error.h"
#include "embed/embed.h"

namespace corvane::uiserver {

// A running server: the address the web view opens first, and the operation that stops it.
// `stop` closes the listener and every open connection, then returns; calling it again does nothing.
// The server also stops when the last copy of `stop` is destroyed.
struct RunningServer {
  std::string url;  // "http://127.0.0.1:<port>/index.html"
  std::function<void()> stop;
};

// Where the server reports refused requests (one line each); called on the server's threads.
using ServerLog = std::function<void(const std::string&)>;

// Serves the page tree built into the program on 127.0.0.1 at a port the system picks.
// The listener is open when this returns; requests are served on the server's own threads.
// Connections wait for their requests without holding a thread, so another program keeping
// connections open cannot make the page wait; one that sends no request in 2 s (or no whole request
// within 2 s of its first byte, or nothing more for 5 s after an answer) is closed. The page's large
// answers (answer_box.h) are served by threads of their own.
// Only requests naming the server's own address ("127.0.0.1:<port>") as their Host are answered;
// others get 421 and a line in `log`. Every answer carries a Content-Security-Policy that lets the page
// load only from this origin.
Result<RunningServer> StartEmbeddedUIServer(ServerLog log = nullptr);

// The same over any tree (tests serve a small fixture). The tree must outlive the server.
Result<RunningServer> StartUIServer(const embed::Bundle& tree, ServerLog log = nullptr);

}  // namespace corvane::uiserver
