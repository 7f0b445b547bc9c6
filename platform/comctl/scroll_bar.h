// The scroll bars the controls draw inside their own client area, as CE 3.0 shows them: two
// arrow buttons, the track between them and a thumb sized by the share of the content shown.
#pragma once

#include "base/geometry.h"
#include "windows.h"

namespace kv::comctl {

// A scroll bar and what it shows, in its own units (rows, or pixels across).
struct ScrollBar {
  Rect rect;  // empty when the content fits
  bool vertical = true;
  int pos = 0, page = 0, range = 0;
  bool Shown() const { return !rect.Empty(); }
  int MaxPos() const { return range > page ? range - page : 0; }
  bool operator==(const ScrollBar&) const = default;
};

struct ScrollParts {
  Rect back, forward;  // the arrow buttons: up or left, down or right
  Rect track;          // between them
  Rect thumb;          // within the track; empty when there is no room for one
};
ScrollParts PartsOf(const ScrollBar& bar);

// Nothing for a bar that is not shown.
void PaintScrollBar(HDC dc, const ScrollBar& bar);

}  // namespace kv::comctl
