// Asks the top-level X window whose title begins with a text to close, as its close button does
// (WM_DELETE_WINDOW), for the end-to-end tests. Exits 1 when no such window exists.
//
//   corvane_x_close <title prefix>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corvane_x_close <title prefix>\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "corvane_x_close: cannot open the display\n");
    return 1;
  }
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, root, &root, &parent, &children, &count);
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    XTextProperty name;
    if (XGetWMName(display, children[i], &name) && name.value != nullptr) {
      if (std::strncmp(reinterpret_cast<const char*>(name.value), argv[1], std::strlen(argv[1])) == 0) {
        found = children[i];
      }
      XFree(name.value);
    }
  }
  if (children != nullptr) XFree(children);
  if (found == 0) {
    std::fprintf(stderr, "corvane_x_close: no window titled %s...\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = found;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, found, False, NoEventMask, &event);
  XCloseDisplay(display);
  return 0;
}
