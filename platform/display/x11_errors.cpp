#include "display/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

namespace kv {

namespace {

// Xlib keeps one error handler for the whole process, and so does this file: Xlib's default,
// which this one hands every other error.
XErrorHandler defaultHandler = nullptr;

// SDL wakes its own wait with an event sent to the window over a second connection; the X
// server may take that event after the window's destruction on the first one (a close on a
// busy machine), and Xlib's default handler would then end the program with status 1.
int PassSendsToGoneWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return defaultHandler(display, error);
}

}  // namespace

bool LetSendsToGoneWindowsPass() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return false;
  // The handle is kept: Xlib stays loaded, with the handler, when SDL's driver lets it go.
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return false;
  auto setHandler =
      reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(library, "XSetErrorHandler"));
  if (setHandler == nullptr) return false;
  // Null puts Xlib's default back, which the next call returns.
  setHandler(nullptr);
  const XErrorHandler before = setHandler(PassSendsToGoneWindows);
  if (before != PassSendsToGoneWindows) defaultHandler = before;
  return defaultHandler != nullptr;
}

}  // namespace kv
