// The small pieces the controls draw and invalidate with: rectangles between the window
// manager's RECT and the platform's Rect, fills in a colour or a system colour, raised faces,
// and the arrow glyphs scroll bars carry.
#pragma once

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

}  // namespace kv::comctl
