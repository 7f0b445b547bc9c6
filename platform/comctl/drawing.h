// The small pieces the controls draw and invalidate with: rectangles between the window
// manager's RECT and the platform's Rect, fills in a colour or a system colour, raised faces,
// the arrow glyphs scroll bars carry, and the one-line texts of list cells and header items.
#pragma once

#include <string_view>

#include "base/geometry.h"
#include "user/user.h"
#include "windows.h"

namespace kv::comctl {

using user::ToRECT;

// v within [lo, hi], where a hi below lo counts as lo.
int Clamp(long long v, int lo, int hi);

// Nothing for an empty rectangle, so an unchanged control invalidates nothing.
void Invalidate(HWND window, const Rect& r);

void Fill(HDC dc, const Rect& r, COLORREF colour);
void FillSys(HDC dc, const Rect& r, int colour);
void RaisedFace(HDC dc, const Rect& r, UINT edge = EDGE_RAISED);

enum class Arrow { Up, Down, Left, Right };

// A small solid triangle pointing the arrow's way, centred in r.
void PaintArrowGlyph(HDC dc, const Rect& r, Arrow arrow);

// DrawTextW's alignment for a justification, whose values LVCFMT_ and HDF_ share.
UINT TextAlignment(int justify);

// A cell's text on one line, centred from top to bottom and cut with an ellipsis to the cell
// less a little padding either side: a list's cells and a header's items alike.
void DrawCellText(HDC dc, std::u16string_view text, const Rect& cell, UINT alignment);

}  // namespace kv::comctl
