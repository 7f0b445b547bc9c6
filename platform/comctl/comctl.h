// Common controls: the command bar along the top of a window (the list view, tree view,
// tooltips and image lists join it later). Controls talk to the window manager and to their
// parents only through messages, as the real ones do.
#pragma once

#include "base/platform.h"

namespace kv::comctl {

class Comctl {
 public:
  explicit Comctl(Platform& platform);
  Comctl(const Comctl&) = delete;
  Comctl& operator=(const Comctl&) = delete;

  // Registers the controls' window classes. Called once the platform context points at the
  // platform and the window manager's own classes are registered.
  void Start();

 private:
  Platform& platform_;
};

Comctl* Current();

// The command bar's class (built in, shared by every module).
void RegisterCommandBarClass();

}  // namespace kv::comctl
