// The sizes the window's icon is given in: the program's own 16 and 32 pixel images as
// drawn, and larger ones made from them by whole pixels, as the desktop's icon files are.
#pragma once

#include <vector>

#include "display/window_display.h"

namespace kv {

// The window icon's sizes, in pixels.
inline constexpr int kWindowIconSizes[] = {16, 32, 48, 64, 128};

// For each size, of the drawn square images whose side divides it the largest, enlarged by
// whole pixels (nearest neighbour); a size no drawn image divides is left out.
std::vector<WindowIconImage> WindowIconImages(const std::vector<WindowIconImage>& drawn);

}  // namespace kv
