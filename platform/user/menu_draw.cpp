/*
 * Measures a popup menu and paints it from that measurement. LayOutMenu turns the items into one
 * row rectangle each plus the total size, and PaintMenu later draws the items into those same
 * rows, so a layout must be made again when the items change. Rows and painting both start from
 * the popup's client origin, and the edge and padding constants are shared between the two.
 */
#include "user/menu_draw.h"

#include <algorithm>

namespace kv::user {

namespace {

constexpr int kEdge = 2;         // the raised frame
constexpr int kRowPadding = 2;   // above and below an item's text
constexpr int kCheckSpace = 16;  // left of the text: where the check mark goes
constexpr int kRightSpace = 16;
constexpr int kSeparatorHeight = 6;
constexpr int kMinWidth = 48;

int TextWidth(HDC dc, const std::u16string& text) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return r.right - r.left;
}

// Depends on the font and not on any item's text, so all text rows get the same height.
int LineHeight(HDC dc) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, u"Ag", 2, &r, DT_CALCRECT | DT_SINGLELINE);
  return r.bottom - r.top;
}

// The system colour brushes belong to the system and must not be deleted here.
void FillColour(HDC dc, const Rect& r, int colour) {
  RECT rc{r.left, r.top, r.right, r.bottom};
  FillRect(dc, &rc, GetSysColorBrush(colour));
}

// A tick, seven pixels wide, two thick.
void DrawCheck(HDC dc, int x, int y, COLORREF colour) {
  constexpr int kTick[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) {
    SetPixel(dc, x + i, y + kTick[i], colour);
    SetPixel(dc, x + i, y + kTick[i] + 1, colour);
    SetPixel(dc, x + i, y + kTick[i] + 2, colour);
  }
}

void DrawItemText(HDC dc, const MenuItem& item, const Rect& row, COLORREF colour) {
  RECT r{row.left + kCheckSpace, row.top, row.right - kRightSpace, row.bottom};
  SetTextColor(dc, colour);
  DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &r,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void PaintItem(HDC dc, const MenuItem& item, const Rect& row, bool selected) {
  if (item.separator) {
    // In a row 6 high, the dark line falls on top + 2 and the light one on top + 3, which looks
    // like a groove.
    int mid = row.top + row.Height() / 2 - 1;
    FillColour(dc, {row.left + 1, mid, row.right - 1, mid + 1}, COLOR_BTNSHADOW);
    FillColour(dc, {row.left + 1, mid + 1, row.right - 1, mid + 2}, COLOR_BTNHIGHLIGHT);
    return;
  }
  bool greyed = item.Greyed();
  if (selected) FillColour(dc, row, COLOR_HIGHLIGHT);
  COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (greyed && !selected) {
    // Embossed: a light copy one pixel down and right under the grey text.
    DrawItemText(dc, item, row.Offset(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    text = GetSysColor(COLOR_GRAYTEXT);
  } else if (greyed) {
    text = GetSysColor(COLOR_GRAYTEXT);
  }
  DrawItemText(dc, item, row, text);
  if ((item.state & MF_CHECKED) != 0) {
    // Five pixels in, the seven columns take up 5 to 11 and stay clear of the text, which starts
    // at 16.
    DrawCheck(dc, row.left + 5, row.top + row.Height() / 2 - 3, text);
  }
}

}  // namespace

MenuLayout LayOutMenu(const Menu& menu) {
  HDC dc = GetDC(nullptr);
  int line = LineHeight(dc) + 2 * kRowPadding;
  int widest = 0;
  for (const MenuItem& item : menu.items) {
    if (!item.separator) widest = std::max(widest, TextWidth(dc, item.text));
  }
  ReleaseDC(nullptr, dc);
  MenuLayout layout;
  // A widest text of 60 gives 60 + 16 + 16 + 4 = 96; one of 10 gives 42, is raised to 48 and ends
  // at 52.
  layout.width = std::max(kMinWidth, widest + kCheckSpace + kRightSpace) + 2 * kEdge;
  int y = kEdge;
  for (const MenuItem& item : menu.items) {
    int h = item.separator ? kSeparatorHeight : line;
    layout.rows.push_back({kEdge, y, layout.width - kEdge, y + h});
    y += h;
  }
  layout.height = y + kEdge;
  return layout;
}

void PaintMenu(HDC dc, const Menu& menu, const MenuLayout& layout, int selected) {
  RECT all{0, 0, layout.width, layout.height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  DrawEdge(dc, &all, EDGE_RAISED, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  // The menu may have gained or lost items since it was laid out, so only indexes present in both
  // are painted.
  std::size_t n = std::min(menu.items.size(), layout.rows.size());
  for (std::size_t i = 0; i < n; ++i) {
    PaintItem(dc, menu.items[i], layout.rows[i], static_cast<int>(i) == selected);
  }
}

}  // namespace kv::user
