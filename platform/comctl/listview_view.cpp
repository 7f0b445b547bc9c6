// The list view on the screen: where the header, the rows and the scroll bars are, scrolling,
// what a change repaints, and the painting itself. Only the rows that show are drawn, one
// text layout per visible cell; the header paints itself.
#include <algorithm>
#include <array>
#include <climits>

#include "comctl/drawing.h"
#include "comctl/listview.h"

namespace kv::comctl {

namespace {

// Turns the list's columns, rows and scroll position into rectangles, and uses those to paint,
// hit-test, scroll and invalidate. GeometryOf works everything out afresh from the window and the
// ListView, so a ListGeometry matches only the state it was taken from. A change therefore takes
// the geometry before it, alters the state and passes the old one to Reflow, which clamps the
// scroll position, places the header and repaints what differs. ScrollTo and EnsureVisible go that
// way. The message handlers are thin wrappers, handed out as a table by ViewMessages.
UINT AlignmentOf(int column, int format) {
  // The first column is always left-aligned, as in Win32.
  return column == 0 ? DT_LEFT : TextAlignment(format);
}

// Summed in 64 bits and capped at half of INT_MAX, so that adding a scroll offset to the width
// later cannot overflow an int.
int ContentWidth(const ListView& lv) {
  long long sum = 0;
  for (const ListColumn& c : lv.columns)
    sum += c.width;
  return Clamp(sum, 0, INT_MAX / 2);
}

// Which scroll bars the content needs: each one taken takes room from the other direction.
void ChooseBars(const ListView& lv, const Rect& client, int header, int contentWidth,
                bool& vertical, bool& horizontal) {
  int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
  long long contentHeight = static_cast<long long>(lv.RowCount()) * lv.rowHeight;
  vertical = horizontal = false;
  // Room only shrinks as bars are added, so a bar once needed stays needed and the loop settles.
  // With 10-pixel bars, a 100 x 100 area and content 95 wide and 105 high, the first pass takes
  // the vertical bar; that leaves a width of 90, so the second takes the horizontal one too.
  for (int pass = 0; pass < 3; ++pass) {
    int width = client.Width() - (vertical ? barWidth : 0);
    int height = client.Height() - header - (horizontal ? barHeight : 0);
    vertical = contentHeight > height;
    horizontal = contentWidth > width;
  }
}

// --- painting ---

struct CellColours {
  COLORREF text, back;
};

// A selected row in a list without the focus looks like an unselected one unless the style has
// LVS_SHOWSELALWAYS.
CellColours ColoursOf(const ListView& lv, const ListRow& row) {
  if ((row.state & LVIS_SELECTED) != 0) {
    if (lv.Focused()) return {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)};
    if ((lv.Style() & LVS_SHOWSELALWAYS) != 0)
      return {GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE)};
  }
  return {lv.textColour, lv.textBkColour};
}

void PaintRow(HDC dc, const ListView& lv, const ListGeometry& g, int r, const Rect& dirty) {
  const ListRow& row = lv.rows[static_cast<std::size_t>(r)];
  Rect bounds = RowRect(lv, g, r);
  CellColours colours = ColoursOf(lv, row);
  // The fill comes first because the text is drawn transparently over it. It stops at the content
  // width; PaintRows fills what lies to the right.
  Fill(dc, bounds.Intersect(g.rows), colours.back);
  SetTextColor(dc, colours.text);
  int left = std::max(g.rows.left, dirty.left), right = std::min(g.rows.right, dirty.right);
  int x = bounds.left;
  for (int c = 0; c < lv.ColumnCount() && x < right; ++c) {
    const ListColumn& column = lv.columns[static_cast<std::size_t>(c)];
    Rect cell{x, bounds.top, x + column.width, bounds.bottom};
    x = cell.right;
    // x has already moved on to the next column, so skipping a cell left of the dirty area does
    // not shift those after it.
    if (cell.right <= left) continue;
    // The text is looked up by the column's subItem, but the alignment goes by the column's place
    // in the list, c.
    DrawCellText(dc, lv.Cell(r, column.subItem), cell, AlignmentOf(c, column.format));
  }
  // DrawFocusRect inverts the pixels under it, so it has to come after the fill and the text.
  if ((row.state & LVIS_FOCUSED) != 0 && lv.Focused()) {
    RECT focus = ToRECT(bounds.Intersect(g.rows));
    DrawFocusRect(dc, &focus);
  }
}

void PaintRows(HDC dc, const ListView& lv, const ListGeometry& g, const Rect& dirty) {
  Rect area = g.rows.Intersect(dirty);
  if (area.Empty()) return;
  int first = lv.top + (area.top - g.rows.top) / lv.rowHeight;
  // The bottom edge is exclusive, hence the -1. With 17-pixel rows starting at y 20 and top at 5,
  // a dirty area from 54 to 71 gives row 7 both as first and as last; without the -1 it would take
  // in row 8.
  int last = std::min(lv.RowCount() - 1, lv.top + (area.bottom - 1 - g.rows.top) / lv.rowHeight);
  for (int r = first; r <= last; ++r)
    PaintRow(dc, lv, g, r, dirty);
  // What no row covers: below the last row, and right of the last column.
  int rowsBottom = RowsBottom(lv, g);
  // Where the last column ends on the screen: 200 pixels of columns scrolled by 30 end at 170 when
  // the rows start at 0. The clamp leaves nothing to fill when the columns reach past the right
  // edge.
  int columnsRight = Clamp(static_cast<long long>(g.rows.left) - lv.left + g.contentWidth,
                           g.rows.left, g.rows.right);
  Fill(dc, {g.rows.left, rowsBottom, g.rows.right, g.rows.bottom}, lv.bkColour);
  Fill(dc, {columnsRight, g.rows.top, g.rows.right, rowsBottom}, lv.bkColour);
}

void PaintScrollBars(HDC dc, const ListGeometry& g) {
  PaintScrollBar(dc, g.vertical);
  PaintScrollBar(dc, g.horizontal);
  // Each bar stops where the other begins, so the square in the corner belongs to neither and is
  // filled here.
  if (g.vertical.Shown() && g.horizontal.Shown()) {
    FillSys(dc, {g.vertical.rect.left, g.horizontal.rect.top, g.client.right, g.client.bottom},
            COLOR_BTNFACE);
  }
}

// --- messages ---

LRESULT OnPaint(ListView& lv, WPARAM, LPARAM) {
  Paint(lv);
  return 0;
}

LRESULT OnEraseBackground(ListView&, WPARAM, LPARAM) {
  return 1;  // the paint covers every pixel
}

LRESULT OnSize(ListView& lv, WPARAM, LPARAM) {
  // The geometry before the change is gone; an empty one makes everything repaint.
  Reflow(lv, ListGeometry{});
  return 0;
}

// The selection's colours and the focus rectangle follow the focus.
LRESULT OnFocusChange(ListView& lv, WPARAM, LPARAM) {
  // Serves both gaining and losing the focus: the colours are chosen when a row is painted, so it
  // is enough to invalidate the rows that have one of these states.
  ListGeometry g = GeometryOf(lv);
  // The row at top + perPage is included because it may show in part below the whole ones.
  int last = std::min(lv.RowCount() - 1, lv.top + g.perPage);
  for (int r = lv.top; r <= last; ++r) {
    if ((lv.rows[static_cast<std::size_t>(r)].state & kRowStates) != 0) InvalidateRow(lv, r);
  }
  return 0;
}

template <COLORREF ListView::*colour>
LRESULT GetColour(ListView& lv, WPARAM, LPARAM) {
  return static_cast<LRESULT>(lv.*colour);
}

// The member pointer is a template argument, so one body serves the three colours and each
// instance still fits the message table.
template <COLORREF ListView::*colour>
LRESULT SetColour(ListView& lv, WPARAM, LPARAM lParam) {
  auto value = static_cast<COLORREF>(lParam);
  if (lv.*colour == value) return TRUE;
  lv.*colour = value;
  // The background shows below the rows too.
  Invalidate(lv.window, GeometryOf(lv).rows);
  return TRUE;
}

LRESULT GetTopIndex(ListView& lv, WPARAM, LPARAM) {
  return lv.top;
}

LRESULT GetCountPerPage(ListView& lv, WPARAM, LPARAM) {
  return GeometryOf(lv).perPage;
}

LRESULT OnEnsureVisible(ListView& lv, WPARAM wParam, LPARAM lParam) {
  return EnsureVisible(lv, IndexOf(wParam), lParam != 0) ? TRUE : FALSE;
}

// On entry rect->left holds the code of the part wanted, so it must be read before the result
// overwrites it. Other codes than LVIR_BOUNDS fail and leave the rectangle alone. A row scrolled
// out of view still gets its rectangle, outside the rows area.
LRESULT GetItemRect(ListView& lv, WPARAM wParam, LPARAM lParam) {
  auto* rect = reinterpret_cast<RECT*>(lParam);
  int row = IndexOf(wParam);
  if (rect == nullptr || rect->left != LVIR_BOUNDS || !lv.ValidRow(row)) return FALSE;
  *rect = ToRECT(RowRect(lv, GeometryOf(lv), row));
  return TRUE;
}

LRESULT GetHeader(ListView& lv, WPARAM, LPARAM) {
  return reinterpret_cast<LRESULT>(lv.header);
}

// The result goes both into the caller's structure and into the return value; a miss gives -1 in
// each.
LRESULT HitTest(ListView& lv, WPARAM, LPARAM lParam) {
  auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
  if (info == nullptr) return -1;
  int row = RowAt(lv, GeometryOf(lv), info->pt);
  info->iItem = row;
  info->iSubItem = 0;
  info->flags = row >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
  return row;
}

constexpr std::array kMessages{
    MessageEntry{WM_PAINT, OnPaint},
    MessageEntry{WM_ERASEBKGND, OnEraseBackground},
    MessageEntry{WM_SIZE, OnSize},
    MessageEntry{WM_SETFOCUS, OnFocusChange},
    MessageEntry{WM_KILLFOCUS, OnFocusChange},
    MessageEntry{LVM_GETTEXTCOLOR, GetColour<&ListView::textColour>},
    MessageEntry{LVM_SETTEXTCOLOR, SetColour<&ListView::textColour>},
    MessageEntry{LVM_GETTEXTBKCOLOR, GetColour<&ListView::textBkColour>},
    MessageEntry{LVM_SETTEXTBKCOLOR, SetColour<&ListView::textBkColour>},
    MessageEntry{LVM_GETBKCOLOR, GetColour<&ListView::bkColour>},
    MessageEntry{LVM_SETBKCOLOR, SetColour<&ListView::bkColour>},
    MessageEntry{LVM_GETTOPINDEX, GetTopIndex},
    MessageEntry{LVM_GETCOUNTPERPAGE, GetCountPerPage},
    MessageEntry{LVM_ENSUREVISIBLE, OnEnsureVisible},
    MessageEntry{LVM_GETITEMRECT, GetItemRect},
    MessageEntry{LVM_HITTEST, HitTest},
    MessageEntry{LVM_GETHEADER, GetHeader},
};

}  // namespace

// Scroll positions are copied as they stand, even out of range; Reflow is what clamps them.
// rowHeight must be above zero, as it is a divisor here.
ListGeometry GeometryOf(const ListView& lv) {
  ListGeometry g;
  RECT c{};
  GetClientRect(lv.window, &c);
  g.client = {0, 0, std::max(0, static_cast<int>(c.right)),
              std::max(0, static_cast<int>(c.bottom))};
  // Never taller than the client area, so the rows' top stays inside a very small window.
  int header =
      (lv.Style() & LVS_NOCOLUMNHEADER) != 0 ? 0 : std::min(lv.headerHeight, g.client.bottom);
  g.contentWidth = ContentWidth(lv);
  bool vertical = false, horizontal = false;
  ChooseBars(lv, g.client, header, g.contentWidth, vertical, horizontal);
  int right = g.client.right - (vertical ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  int bottom = g.client.bottom - (horizontal ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  right = std::max(0, right);
  // Keeps the rows' height from going negative when the horizontal bar would reach into the
  // header.
  bottom = std::max(header, bottom);
  g.header = header > 0 ? Rect{0, 0, right, header} : Rect{};
  g.rows = {0, header, right, bottom};
  // Counts whole rows only: 100 pixels of 17-pixel rows make 5, and the sixth shows in part. At
  // least 1, so that a page is never zero rows.
  g.perPage = std::max(1, g.rows.Height() / lv.rowHeight);
  // A bar that is not needed keeps an empty rectangle, which is what Shown tests. Its position,
  // page and range are filled in all the same, because Reflow needs MaxPos either way.
  if (vertical) g.vertical.rect = {right, 0, g.client.right, bottom};
  g.vertical.vertical = true;
  g.vertical.pos = lv.top;
  g.vertical.page = g.perPage;
  g.vertical.range = lv.RowCount();
  if (horizontal) g.horizontal.rect = {0, bottom, right, g.client.bottom};
  g.horizontal.vertical = false;
  g.horizontal.pos = lv.left;
  g.horizontal.page = g.rows.Width();
  g.horizontal.range = g.contentWidth;
  return g;
}

// g must come from the current scroll position, as lv.top and lv.left are read again here. Rows
// out of view get rectangles outside g.rows, clamped to half the int range so that adding the row
// height cannot overflow.
Rect RowRect(const ListView& lv, const ListGeometry& g, int row) {
  int top = Clamp(g.rows.top + static_cast<long long>(row - lv.top) * lv.rowHeight, INT_MIN / 2,
                  INT_MAX / 2);
  int left = g.rows.left - lv.left;
  return {left, top, left + g.contentWidth, top + lv.rowHeight};
}

int RowAt(const ListView& lv, const ListGeometry& g, POINT pt) {
  if (!g.rows.Contains(pt.x, pt.y)) return -1;
  int x = pt.x - g.rows.left + lv.left;
  // A point to the right of the last column hits no row, even level with one.
  if (x < 0 || x >= g.contentWidth) return -1;
  long long row = lv.top + static_cast<long long>(pt.y - g.rows.top) / lv.rowHeight;
  return row < lv.RowCount() ? static_cast<int>(row) : -1;
}

// Each column owns its left edge but not its right, so a column of zero width is never found: with
// widths 50, 0 and 80, unscrolled from 0, x = 50 gives column 2.
int ColumnAt(const ListView& lv, const ListGeometry& g, int x) {
  int at = g.rows.left - lv.left;
  for (int c = 0; c < lv.ColumnCount(); ++c) {
    int width = lv.columns[static_cast<std::size_t>(c)].width;
    if (x >= at && x < at + width) return c;
    at += width;
  }
  return -1;
}

// Passing the column count gives the right edge of the last column.
int ColumnLeft(const ListView& lv, const ListGeometry& g, int column) {
  long long x = g.rows.left - lv.left;
  for (int c = 0; c < column && c < lv.ColumnCount(); ++c)
    x += lv.columns[static_cast<std::size_t>(c)].width;
  return Clamp(x, INT_MIN / 2, INT_MAX / 2);
}

// Whether a row is so far below the top that it cannot show, found without the whole geometry:
// most changes while a list fills happen there.
bool FarBelow(const ListView& lv, int row) {
  RECT c{};
  GetClientRect(lv.window, &c);
  // Uses the full client height, which the header and bars only reduce, so a row that shows is
  // never ruled out. With a height of 170 and 17-pixel rows, only rows more than 11 below the top
  // are.
  return static_cast<long long>(row) - lv.top > c.bottom / lv.rowHeight + 1;
}

int RowsBottom(const ListView& lv, const ListGeometry& g) {
  return Clamp(g.rows.top + static_cast<long long>(lv.RowCount() - lv.top) * lv.rowHeight,
               g.rows.top, g.rows.bottom);
}

void InvalidateRow(const ListView& lv, int row) {
  if (FarBelow(lv, row)) return;
  ListGeometry g = GeometryOf(lv);
  if (row < lv.top || row > lv.top + g.perPage) return;
  Invalidate(lv.window, RowRect(lv, g, row).Intersect(g.rows));
}

void InvalidateRowsFrom(const ListView& lv, int row) {
  if (FarBelow(lv, row)) return;
  ListGeometry g = GeometryOf(lv);
  int first = std::max(row, lv.top);
  if (first > lv.top + g.perPage) return;
  Rect r = g.rows;
  r.top = RowRect(lv, g, first).top;
  // Goes by the row count at the time of the call; the background below the last row is not
  // included.
  r.bottom = RowsBottom(lv, g);
  Invalidate(lv.window, r);
}

namespace {

// The header spans the columns as far as they are scrolled, and the rows' width; it asks for
// its own height.
void PlaceHeader(const ListView& lv, const ListGeometry& g) {
  if (lv.header == nullptr || g.header.Empty()) return;
  // Starting lv.left pixels to the left makes the header scroll with the columns: scrolled by 30
  // with a right edge of 200, it spans -30 to 200.
  RECT area{g.header.left - lv.left, g.header.top, g.header.right, g.client.bottom};
  WINDOWPOS pos{};
  HDLAYOUT layout{&area, &pos};
  if (SendMessageW(lv.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)) == FALSE) return;
  SetWindowPos(lv.header, nullptr, pos.x, pos.y, pos.cx, pos.cy,
               pos.flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Compares only geometry, so a caller that changed what rows or columns look like without moving
// them must invalidate those itself.
void Reflow(ListView& lv, const ListGeometry& before) {
  ListGeometry g = GeometryOf(lv);
  int top = Clamp(lv.top, 0, g.vertical.MaxPos()), left = Clamp(lv.left, 0, g.horizontal.MaxPos());
  if (top != lv.top || left != lv.left) {
    lv.top = top;
    lv.left = left;
    // The bars' positions are copies of lv.top and lv.left, so the geometry is taken again once
    // these are clamped.
    g = GeometryOf(lv);
  }
  PlaceHeader(lv, g);
  // A new size or a bar coming or going changes the rows area itself, so the whole window is
  // repainted.
  if (g.client != before.client || g.vertical.Shown() != before.vertical.Shown() ||
      g.horizontal.Shown() != before.horizontal.Shown()) {
    InvalidateRect(lv.window, nullptr, FALSE);
    return;
  }
  if (g.vertical.pos != before.vertical.pos) Invalidate(lv.window, g.rows);
  if (g.horizontal.pos != before.horizontal.pos) Invalidate(lv.window, g.rows);
  if (!(g.vertical == before.vertical)) Invalidate(lv.window, g.vertical.rect);
  if (!(g.horizontal == before.horizontal)) Invalidate(lv.window, g.horizontal.rect);
}

bool ScrollTo(ListView& lv, int top, int left) {
  // Must be taken before the new position is stored, for Reflow and the result both compare
  // against it.
  ListGeometry before = GeometryOf(lv);
  lv.top = top;
  lv.left = left;
  Reflow(lv, before);
  // Compares positions after clamping: with 20 rows, 5 to a page and top at 15, asking for 18 ends
  // at 15 again and returns false.
  return lv.top != before.vertical.pos || lv.left != before.horizontal.pos;
}

// The result says whether the row exists, not whether anything scrolled.
bool EnsureVisible(ListView& lv, int row, bool partialOk) {
  if (!lv.ValidRow(row)) return false;
  ListGeometry g = GeometryOf(lv);
  int top = lv.top;
  bool showsPartly = row == lv.top + g.perPage && !RowRect(lv, g, row).Intersect(g.rows).Empty();
  if (row < lv.top) {
    top = row;
  } else if (row >= lv.top + g.perPage && !(partialOk && showsPartly)) {
    // Makes the row the last whole one: with 5 to a page, row 7 gives top 3, showing rows 3 to 7.
    top = row - g.perPage + 1;
  }
  ScrollTo(lv, top, lv.left);
  return true;
}

void Paint(ListView& lv) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(lv.window, &ps);
  if (dc == nullptr) return;
  ListGeometry g = GeometryOf(lv);
  Rect dirty{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  SetBkMode(dc, TRANSPARENT);
  // Cells reaching under the scroll bars are painted over by them, so the bars go last.
  PaintRows(dc, lv, g, dirty);
  PaintScrollBars(dc, g);
  EndPaint(lv.window, &ps);
}

std::span<const MessageEntry> ViewMessages() {
  return kMessages;
}

}  // namespace kv::comctl
