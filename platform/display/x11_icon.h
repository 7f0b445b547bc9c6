// The window's icon in every size at once on X11, which SDL (one image only) cannot give.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace kv {

struct X11IconImage {
  int side = 0;
  const std::vector<std::uint32_t>* argb = nullptr;  // side × side pixels, 0xAARRGGBB
};

// Writes _NET_WM_ICON of an SDL window on X11 with each image; false (and nothing written)
// when the window is not an X11 one.
bool SetX11WindowIcons(SDL_Window* window, const std::vector<X11IconImage>& images);

}  // namespace kv
