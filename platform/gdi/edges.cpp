// 3-D edges and focus rectangles.
#include <algorithm>
#include <span>

#include "gdi/canvas.h"
#include "gdi/gdi_impl.h"

using kv::Rect;
using kv::gdi::Canvas;
using kv::gdi::DcRef;
using kv::gdi::FindDc;
using kv::gdi::SysColourPixel;

namespace {

// One ring of an edge: the colour of its top and left sides and of its bottom and right sides.
struct RingColours {
  UINT flag;
  int topLeft;
  int bottomRight;
};

constexpr RingColours kOuterRings[] = {
    {BDR_RAISEDOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW},
    {BDR_SUNKENOUTER, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
};
constexpr RingColours kInnerRings[] = {
    {BDR_RAISEDINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
    {BDR_SUNKENINNER, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
};

const RingColours* RingFor(std::span<const RingColours> rings, UINT edge) {
  for (const RingColours& ring : rings) {
    if ((edge & ring.flag) != 0) return &ring;
  }
  return nullptr;
}

// Draws one pixel-wide ring on the sides asked for and moves those sides inwards. The bottom
// and right sides are drawn last and full length, so they own the two far corners.
void DrawRing(Canvas& canvas, Rect& box, const RingColours& ring, UINT sides) {
  std::uint32_t light = SysColourPixel(ring.topLeft);
  std::uint32_t dark = SysColourPixel(ring.bottomRight);
  if ((sides & BF_LEFT) != 0) canvas.Fill({box.left, box.top, box.left + 1, box.bottom}, light);
  if ((sides & BF_TOP) != 0) canvas.Fill({box.left, box.top, box.right, box.top + 1}, light);
  if ((sides & BF_RIGHT) != 0) canvas.Fill({box.right - 1, box.top, box.right, box.bottom}, dark);
  if ((sides & BF_BOTTOM) != 0) {
    canvas.Fill({box.left, box.bottom - 1, box.right, box.bottom}, dark);
  }
  if ((sides & BF_LEFT) != 0) ++box.left;
  if ((sides & BF_TOP) != 0) ++box.top;
  if ((sides & BF_RIGHT) != 0) --box.right;
  if ((sides & BF_BOTTOM) != 0) --box.bottom;
}

}  // namespace

BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  if (rect == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas canvas(target.state->screen, *target.dc);
  Rect box = kv::gdi::Held(*rect);
  if (const RingColours* outer = RingFor(kOuterRings, edge)) DrawRing(canvas, box, *outer, flags);
  if (const RingColours* inner = RingFor(kInnerRings, edge)) DrawRing(canvas, box, *inner, flags);
  return TRUE;
}

// Inverts every other pixel of the rectangle's outline, so drawing it twice takes it away, as
// controls rely on when focus moves.
BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  DcRef target = FindDc(hdc);
  if (!target) return FALSE;
  if (rect == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Canvas canvas(target.state->screen, *target.dc);
  Rect box = kv::gdi::Held(*rect);
  if (box.Empty()) return TRUE;
  auto dot = [&](int x, int y) {
    if (((x + y) & 1) == 0) canvas.Invert(x, y);
  };
  // Only the visible stretch of each side is walked; corners are visited once.
  Rect reach = canvas.ClientBounds();
  for (int x = std::max(box.left, reach.left); x < std::min(box.right, reach.right); ++x) {
    dot(x, box.top);
    if (box.Height() > 1) dot(x, box.bottom - 1);
  }
  for (int y = std::max(box.top + 1, reach.top); y < std::min(box.bottom - 1, reach.bottom); ++y) {
    dot(box.left, y);
    if (box.Width() > 1) dot(box.right - 1, y);
  }
  return TRUE;
}
