// The list view ("SysListView32") in report mode: a header control (SysHeader32, its child)
// over rows of cells, the selection and its notifications, keyboard navigation and CE scroll
// bars. What the listview*.cpp files share: the control's state, its geometry, and their
// message tables.
//
// Selection and hit testing are full-row whether or not LVS_EX_FULLROWSELECT is set: on a
// touch screen a tap anywhere along a row means that row.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "comctl/comctl.h"
#include "comctl/control_proc.h"
#include "comctl/scroll_bar.h"
#include "commctrl.h"

namespace kv::comctl {

struct ListColumn {
  std::u16string text;
  int width = 0;
  int format = LVCFMT_LEFT;
  int subItem = 0;  // the sub-item of the rows this column shows
  bool operator==(const ListColumn&) const = default;
};

struct ListRow {
  std::vector<std::u16string> cells;  // by sub-item; missing ones are empty
  LPARAM param = 0;
  UINT state = 0;  // LVIS_SELECTED | LVIS_FOCUSED
};

constexpr UINT kRowStates = LVIS_SELECTED | LVIS_FOCUSED;

// What the pointer holds between its down and its up: a scroll bar's thumb.
struct PointerHold {
  enum class Kind { None, VerticalThumb, HorizontalThumb };
  Kind kind = Kind::None;
  int grab = 0;     // the pointer's coordinate along the bar when it took hold
  int grabPos = 0;  // the scroll position then
};

struct ListView final : ControlState {
  explicit ListView(HWND window);

  // The window went away while the control waited for its parent's answer to a notification.
  bool Gone() const { return IsWindow(window) == FALSE; }
  bool Focused() const { return GetFocus() == window; }
  DWORD Style() const { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }
  int RowCount() const { return static_cast<int>(rows.size()); }
  int ColumnCount() const { return static_cast<int>(columns.size()); }
  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }
  // Sub-item 0 (the row's label) always exists; the others as far as there are columns.
  bool ValidSubItem(int subItem) const {
    return subItem == 0 || (subItem > 0 && subItem < ColumnCount());
  }
  const std::u16string& Cell(int row, int subItem) const;

  HWND window;
  HWND header = nullptr;  // the titles of the columns: kept in step with them
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  int mark = -1;  // the selection mark: the row selected last
  DWORD exStyle = 0;
  COLORREF textColour;
  COLORREF textBkColour;
  COLORREF bkColour;
  int rowHeight;
  int headerHeight = 0;  // as the header lays itself out; none without one
  int top = 0;           // the first row shown
  int left = 0;          // how far the columns are scrolled to the left, in pixels
  // Bumped by every change to the rows, so a sort notices a comparison that edits the list.
  unsigned revision = 0;
  PointerHold hold;
};

// Makes the header, as the window is made (listview.cpp).
void MakeHeader(ListView& lv);

// --- geometry and scrolling (listview_view.cpp) ---

struct ListGeometry {
  Rect client;
  Rect header;  // empty under LVS_NOCOLUMNHEADER
  Rect rows;    // where the rows scroll, less the header and the scroll bars
  ScrollBar vertical, horizontal;
  int contentWidth = 0;  // the columns side by side
  int perPage = 1;       // rows that show whole
};
ListGeometry GeometryOf(const ListView& lv);

// A row's rectangle across all its columns, in client coordinates (above the top row for rows
// scrolled off the top).
Rect RowRect(const ListView& lv, const ListGeometry& g, int row);
// The row or column under a client point of the rows area; -1 for none.
int RowAt(const ListView& lv, const ListGeometry& g, POINT pt);
int ColumnAt(const ListView& lv, const ListGeometry& g, int x);
int ColumnLeft(const ListView& lv, const ListGeometry& g, int column);

// The bottom of the last row on screen (the rows area's top when there are none). Below it the
// list shows its background only, whatever its rows and columns hold, so changes to rows and
// columns repaint no further down.
int RowsBottom(const ListView& lv, const ListGeometry& g);

void InvalidateRow(const ListView& lv, int row);
// Every row from this one down to the last one. Called before rows are removed and after they
// are added, so that it covers them.
void InvalidateRowsFrom(const ListView& lv, int row);
// After a change that may move the scroll bars: keeps the scroll positions in range, puts the
// header over the columns as they are scrolled, and repaints what the change moved, from the
// geometry before it.
void Reflow(ListView& lv, const ListGeometry& before);
// Scrolls (clamped) and repaints what moved; false when nothing did.
bool ScrollTo(ListView& lv, int top, int left);
bool EnsureVisible(ListView& lv, int row, bool partialOk);

void Paint(ListView& lv);

// --- notifications and selection (listview_items.cpp) ---

// Changes the states in mask of one row, with LVN_ITEMCHANGING (which may veto) and
// LVN_ITEMCHANGED; a row gaining the focus takes it from the one that had it. false when
// vetoed or when the window went away meanwhile.
bool ChangeState(ListView& lv, int row, UINT state, UINT mask);
// Selects the row, and only it, and gives it the focus and the selection mark, as a tap
// does; -1 takes the selection away from every row.
void SelectOnly(ListView& lv, int row);
int FocusedRow(const ListView& lv);

// --- input (listview_input.cpp) ---

// A tap on a column's title, as the header reports it: a tap on the list, which takes the
// focus, and LVN_COLUMNCLICK to the parent.
void ColumnClicked(ListView& lv, int column);

// --- message tables (one per file) ---

using MessageEntry = ControlMessage<ListView>;
std::span<const MessageEntry> ItemMessages();   // listview_items.cpp
std::span<const MessageEntry> ViewMessages();   // listview_view.cpp
std::span<const MessageEntry> InputMessages();  // listview_input.cpp

}  // namespace kv::comctl
