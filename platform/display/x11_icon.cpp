#include "display/x11_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

namespace kv {

namespace {

// Xlib is SDL's, already loaded by its X11 driver: the functions are looked up there, so the
// executable neither links it nor loads it where no X11 window opens.
struct Xlib {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XChangeProperty) changeProperty = nullptr;
  decltype(&XFlush) flush = nullptr;
};

bool LoadedXlib(Xlib& xlib) {
  void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return false;
  xlib.internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(library, "XInternAtom"));
  xlib.changeProperty =
      reinterpret_cast<decltype(&XChangeProperty)>(dlsym(library, "XChangeProperty"));
  xlib.flush = reinterpret_cast<decltype(&XFlush)>(dlsym(library, "XFlush"));
  // The handle only counted a reference to a library that stays loaded by SDL.
  dlclose(library);
  return xlib.internAtom != nullptr && xlib.changeProperty != nullptr && xlib.flush != nullptr;
}

}  // namespace

bool SetX11WindowIcons(SDL_Window* window, const std::vector<X11IconImage>& images) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Xlib xlib;
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11 || !LoadedXlib(xlib))
    return false;
  // For each image its width, its height and its pixels, each a 32-bit CARDINAL, which Xlib
  // takes as a long.
  std::vector<unsigned long> property;
  for (const X11IconImage& image : images) {
    property.push_back(static_cast<unsigned long>(image.side));
    property.push_back(static_cast<unsigned long>(image.side));
    property.insert(property.end(), image.argb->begin(), image.argb->end());
  }
  Display* display = info.info.x11.display;
  const Atom icon = xlib.internAtom(display, "_NET_WM_ICON", False);
  xlib.changeProperty(display, info.info.x11.window, icon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(property.data()),
                      static_cast<int>(property.size()));
  xlib.flush(display);
  return true;
}

}  // namespace kv
