// The scroll bars the controls draw inside their own client area, as CE 3.0 shows them: two
// arrow buttons, the track between them and a thumb sized by the share of the content shown.
#pragma once

#include <optional>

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

// Where a point lies along the bar: its y on a vertical bar, its x on a horizontal one.
int Along(const ScrollBar& bar, POINT pt);

// What a press on the bar asks for: a step of delta in the bar's units (a line on an arrow, a
// page on the track either side of the thumb), or a hold on the thumb.
struct BarPress {
  bool onThumb = false;
  int delta = 0;
};
BarPress PressOn(const ScrollBar& bar, POINT pt, int line);

// The position that puts the thumb where the pointer dragged it from grab, taken hold of at
// grabPos: the distance moved over the track's free length is that share of the range. None
// while the thumb has no room to move.
std::optional<int> DraggedPos(const ScrollBar& bar, int grab, int grabPos, POINT pt);

}  // namespace kv::comctl
