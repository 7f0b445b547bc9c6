// Image lists: numbered images of one size, copied from icons when they are added, so the
// icon can be destroyed at once. The lists live in the common controls' handle table
// (HandleKind::ImageList), so a destroyed or foreign HIMAGELIST is refused.
#pragma once

#include <cstdint>
#include <vector>

#include "commctrl.h"

namespace kv::comctl {

struct ImageList {
  int cx = 0, cy = 0;
  UINT flags = 0;
  COLORREF background = CLR_NONE;
  // cx * cy pixels per image, 0xAARRGGBB with alpha 0 (only in a list with a mask) or 255.
  std::vector<std::vector<std::uint32_t>> images;

  bool HasMask() const { return (flags & ILC_MASK) != 0; }
};

}  // namespace kv::comctl
