// The desktop window, from the window module in the executable's module folder, loaded at
// the first window and kept for the rest of the run.
#pragma once

#include <memory>
#include <string>

#include "display/window_display.h"

namespace kv {

// The window for a screen of that size at the scale (0: the largest that fits the desktop);
// null, with one readable line in *error, when the module cannot be loaded or the window
// cannot open.
std::unique_ptr<WindowDisplay> OpenWindow(int screenWidth, int screenHeight, int scale,
                                          const Clock& clock, std::string* error);

}  // namespace kv
