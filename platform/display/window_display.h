// A presenter that is a desktop window. The SDL presenter lives in a module of its own
// (kestrovan-window.so), loaded only when a window is wanted, so that a headless run maps none
// of SDL and what it brings (its audio, Wayland and D-Bus libraries among them). The module's
// one entry is kOpenWindowSymbol, of the type OpenWindowFunction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"

namespace kv {

class Clock;

// One image of the window's icon: 0xAARRGGBB pixels, top row first.
struct WindowIconImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class WindowDisplay : public Display {
 public:
  // The window's icon, in the desktop's task switcher and title bar, in each of the sizes
  // given, so that the desktop picks one rather than scaling.
  virtual void SetIcon(const std::vector<WindowIconImage>& images) = 0;
  // From any thread: the wait in progress, or the next one, returns at once with no event, so
  // that the GUI thread can take up other work (the accessibility bus's).
  virtual void Wake() = 0;
  // Where the device's screen begins on the desktop (the window's client area), and how many
  // desktop pixels a device pixel takes each way.
  virtual void ScreenPlacement(int& x, int& y, int& scale) const = 0;
};

// Opens the window for a screen of that size at the scale (0: the largest that fits the
// desktop); null, with a readable message in *error (if given), when there is no display to
// open or the sizes are out of range. The caller owns the window.
using OpenWindowFunction = WindowDisplay*(int screenWidth, int screenHeight, int scale,
                                          const Clock& clock, std::string* error);
inline constexpr char kOpenWindowSymbol[] = "kv_open_window";
// The module's file, in the executable's presenter folder.
inline constexpr char kWindowModuleFile[] = "kestrovan-window.so";

}  // namespace kv
