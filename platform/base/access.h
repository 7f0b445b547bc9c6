// What assistive technology is told of: the points where what a screen reader reads may have
// changed. The window manager, the controls and the shell report each change here, with the
// window it concerns; whoever publishes the window tree (platform/access) listens. With nobody
// listening a report costs one test of a pointer.
#pragma once

#include <cstdint>

#include "windef.h"

namespace kv {

enum class AccessChange : std::uint8_t {
  Look,       // the window shows something else: its text, state or content may differ
  Structure,  // a child window came or went
  Shown,      // the window was shown or hidden
  Focus,      // the keyboard focus moved to the window (null: to none)
  Menus,      // a menu's items changed, or the open popup and its highlighted item
};

class AccessObserver {
 public:
  virtual void Changed(AccessChange change, HWND window) = 0;

 protected:
  ~AccessObserver() = default;
};

// Tells the current platform's observer, if there is one.
void ReportAccess(AccessChange change, HWND window);

}  // namespace kv
