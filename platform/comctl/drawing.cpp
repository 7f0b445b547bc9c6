#include "comctl/drawing.h"

#include <algorithm>
#include <array>

#include "commctrl.h"

namespace kv::comctl {

namespace {

constexpr int kCellPadding = 3;  // between a cell's edges and its text

constexpr UINT kCellText = DT_END_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;

// By LVCFMT_LEFT, _RIGHT, _CENTER; the fourth value of the mask counts as left.
constexpr std::array<UINT, 4> kAlignments{DT_LEFT, DT_RIGHT, DT_CENTER, DT_LEFT};

}  // namespace

int Clamp(long long v, int lo, int hi) {
  return static_cast<int>(std::clamp<long long>(v, lo, std::max(lo, hi)));
}

void Invalidate(HWND window, const Rect& r) {
  if (r.Empty()) return;
  RECT rr = ToRECT(r);
  InvalidateRect(window, &rr, FALSE);
}

void Fill(HDC dc, const Rect& r, COLORREF colour) {
  if (r.Empty()) return;
  RECT rr = ToRECT(r);
  SetBkColor(dc, colour);
  ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE, &rr, nullptr, 0, nullptr);
}

void FillSys(HDC dc, const Rect& r, int colour) {
  if (r.Empty()) return;
  RECT rr = ToRECT(r);
  FillRect(dc, &rr, GetSysColorBrush(colour));
}

void RaisedFace(HDC dc, const Rect& r, UINT edge) {
  FillSys(dc, r, COLOR_BTNFACE);
  RECT rr = ToRECT(r);
  DrawEdge(dc, &rr, edge, BF_RECT);
}

void PaintArrowGlyph(HDC dc, const Rect& r, Arrow arrow) {
  constexpr int kRows = 4;
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  bool vertical = arrow == Arrow::Up || arrow == Arrow::Down;
  bool towardsStart = arrow == Arrow::Up || arrow == Arrow::Left;
  for (int i = 0; i < kRows; ++i) {
    int along = towardsStart ? (vertical ? cy : cx) - 2 + i : (vertical ? cy : cx) + 1 - i;
    Rect line = vertical ? Rect{cx - i, along, cx + i + 1, along + 1}
                         : Rect{along, cy - i, along + 1, cy + i + 1};
    FillSys(dc, line, COLOR_BTNTEXT);
  }
}

UINT TextAlignment(int justify) {
  return kAlignments[static_cast<std::size_t>(justify & LVCFMT_JUSTIFYMASK)];
}

void DrawCellText(HDC dc, std::u16string_view text, const Rect& cell, UINT alignment) {
  if (text.empty()) return;
  RECT box{cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom};
  if (box.right <= box.left) return;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &box, kCellText | alignment);
}

}  // namespace kv::comctl
