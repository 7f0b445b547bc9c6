// The tree view on the screen: where rows, buttons, icons and labels are, hit testing,
// scrolling, what a change repaints, and the painting itself with its custom draw stages.
//
// The tree fills its background before it asks the parent for the pre-paint stage and never
// after, so a parent that paints the client in that stage keeps what it drew: a label's own
// background is filled only where it differs, for the selection or a parent's CDRF_NEWFONT.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

#include "comctl/drawing.h"
#include "comctl/treeview.h"

namespace kv::comctl::tree {

namespace {

constexpr int kContentMargin = 2;  // between a node's column and its icon
constexpr int kIconGap = 2;        // between the icon and the label
constexpr int kLabelPadding = 2;   // between the label's edges and its text
constexpr int kButtonHalf = 4;     // the plus/minus box is 2 * 4 + 1 pixels square
constexpr int kSignHalf = 2;       // the sign inside it

constexpr UINT kLabelText = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER;

// Root nodes get a column of their own for their buttons and lines only under
// TVS_LINESATROOT, and only when there is something to show in it.
bool RootColumn(const TreeView& tv) {
  return tv.HasStyle(TVS_LINESATROOT) && tv.HasStyle(TVS_HASLINES | TVS_HASBUTTONS);
}

bool HasButton(const TreeView& tv, const TreeNode& node, const NodeLayout& l) {
  return l.hasColumn && tv.HasStyle(TVS_HASBUTTONS) && !node.children.empty();
}

int RowTop(const TreeView& tv, const Geometry& g, int row) {
  return Clamp(g.rows.top + static_cast<long long>(row - tv.top) * g.itemHeight, INT_MIN / 2,
               INT_MAX / 2);
}

bool RowOnScreen(const TreeView& tv, const Geometry& g, int row) {
  return row >= tv.top && row <= tv.top + g.perPage;
}

// --- painting ---

// Dots on every other pixel, in step with the content rather than the window, so the pattern
// stays put under scrolling.
struct Dots {
  HDC dc;
  COLORREF colour;
  int phase;  // the content's offset: the rows scrolled off the top

  void Plot(int x, int y) const {
    if (((x + y + phase) & 1) == 0) SetPixel(dc, x, y, colour);
  }
  void Vertical(int x, int top, int bottom) const {
    for (int y = top; y < bottom; ++y)
      Plot(x, y);
  }
  void Horizontal(int left, int right, int y) const {
    for (int x = left; x < right; ++x)
      Plot(x, y);
  }
};

int ColumnCentre(const NodeLayout& l) {
  return l.column + kIndent / 2;
}

// A node's line from its parent's column, and the lines of its ancestors that go on past it
// to their later siblings.
void PaintLines(const Dots& dots, const TreeView& tv, const TreeNode& node, const NodeLayout& l) {
  if (!l.hasColumn) return;
  int mid = (l.row.top + l.row.bottom) / 2;
  int x = ColumnCentre(l);
  bool hasNext = node.parent->children.back() != &node;
  bool firstOfAll = node.parent == &tv.root && node.parent->children.front() == &node;
  dots.Vertical(x, firstOfAll ? mid : l.row.top, hasNext ? l.row.bottom : mid + 1);
  dots.Horizontal(x, l.column + kIndent + kContentMargin, mid);
  int ancestorX = x;
  for (const TreeNode* a = node.parent; a != &tv.root; a = a->parent) {
    ancestorX -= kIndent;
    if (ancestorX < 0) break;  // the top level has no column of its own
    if (a->parent->children.back() != a) dots.Vertical(ancestorX, l.row.top, l.row.bottom);
  }
}

void PaintButton(HDC dc, const NodeLayout& l, bool expanded) {
  int cx = ColumnCentre(l), cy = (l.row.top + l.row.bottom) / 2;
  Rect box{cx - kButtonHalf, cy - kButtonHalf, cx + kButtonHalf + 1, cy + kButtonHalf + 1};
  FillSys(dc, box, COLOR_BTNSHADOW);
  FillSys(dc, {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, COLOR_WINDOW);
  FillSys(dc, {cx - kSignHalf, cy, cx + kSignHalf + 1, cy + 1}, COLOR_WINDOWTEXT);
  if (!expanded) FillSys(dc, {cx, cy - kSignHalf, cx + 1, cy + kSignHalf + 1}, COLOR_WINDOWTEXT);
}

struct NodeColours {
  COLORREF text, back;
  bool highlighted;
};

NodeColours ColoursOf(const TreeView& tv, const TreeNode& node) {
  if (tv.caret == &node) {
    if (tv.Focused()) return {GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), true};
    if (tv.HasStyle(TVS_SHOWSELALWAYS))
      return {GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE), true};
  }
  return {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW), false};
}

UINT ItemStateOf(const TreeView& tv, const TreeNode& node) {
  if (tv.caret != &node) return 0;
  return CDIS_SELECTED | (tv.Focused() ? CDIS_FOCUS : 0);
}

// A colour the parent left in a custom draw record; CLR_NONE and CLR_DEFAULT keep the tree's.
COLORREF ChosenColour(COLORREF chosen, COLORREF own) {
  return (chosen & 0xFF000000) == 0 ? chosen : own;
}

void PaintNode(HDC dc, TreeView& tv, TreeNode& node, const NodeLayout& l, const NodeColours& c,
               bool fillLabel, int phase) {
  if (tv.HasStyle(TVS_HASLINES)) PaintLines({dc, GetSysColor(COLOR_BTNSHADOW), phase}, tv, node, l);
  if (HasButton(tv, node, l)) PaintButton(dc, l, node.expanded);
  if (!l.icon.Empty()) {
    int index = tv.caret == &node ? node.selectedImage : node.image;
    ImageList_Draw(tv.images, index, dc, l.icon.left, l.icon.top, ILD_NORMAL);
  }
  if (fillLabel) Fill(dc, l.label, c.back);
  if (node.text.empty()) return;
  RECT text{l.label.left + kLabelPadding, l.label.top, l.label.right, l.label.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, c.text);
  DrawTextW(dc, node.text.data(), static_cast<int>(node.text.size()), &text, kLabelText);
}

// One row, with its item stage when the parent asked for one; false when the parent's answer
// changed the tree under the paint.
bool PaintRow(HDC dc, TreeView& tv, const Geometry& g, int row, bool notify, unsigned revision) {
  TreeNode& node = *tv.Rows()[static_cast<std::size_t>(row)];
  NodeLayout l = LayoutOf(tv, g, node, row);
  NodeColours c = ColoursOf(tv, node);
  bool fillLabel = c.highlighted;
  if (notify) {
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = ToRECT(l.row);
    cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(node.handle);
    cd.nmcd.uItemState = ItemStateOf(tv, node);
    cd.nmcd.lItemlParam = node.param;
    cd.clrText = c.text;
    cd.clrTextBk = c.back;
    LRESULT answer = NotifyParent(tv.window, cd.nmcd.hdr, NM_CUSTOMDRAW);
    if (tv.Gone() || tv.revision != revision) return false;
    if ((answer & CDRF_SKIPDEFAULT) != 0) return true;
    if ((answer & CDRF_NEWFONT) != 0) {
      c.text = ChosenColour(cd.clrText, c.text);
      c.back = ChosenColour(cd.clrTextBk, c.back);
      fillLabel = true;
    }
  }
  PaintNode(dc, tv, node, l, c, fillLabel, tv.top * g.itemHeight);
  return true;
}

void PaintRows(HDC dc, TreeView& tv, const Geometry& g, const Rect& dirty, bool notify,
               unsigned revision) {
  Rect area = g.rows.Intersect(dirty);
  if (area.Empty()) return;
  int first = tv.top + (area.top - g.rows.top) / g.itemHeight;
  int last = std::min(tv.RowCount() - 1, tv.top + (area.bottom - 1 - g.rows.top) / g.itemHeight);
  for (int r = first; r <= last; ++r) {
    if (!PaintRow(dc, tv, g, r, notify, revision)) {
      if (!tv.Gone()) InvalidateRect(tv.window, nullptr, FALSE);
      return;
    }
  }
}

void Paint(TreeView& tv) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tv.window, &ps);
  if (dc == nullptr) return;
  Geometry g = GeometryOf(tv);
  Rect dirty{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
  FillSys(dc, g.rows.Intersect(dirty), COLOR_WINDOW);
  unsigned revision = tv.revision;
  NMTVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = ToRECT(g.client);
  LRESULT answer = NotifyParent(tv.window, cd.nmcd.hdr, NM_CUSTOMDRAW);
  if (tv.Gone()) {
    EndPaint(tv.window, &ps);
    return;
  }
  if (tv.revision != revision) {
    InvalidateRect(tv.window, nullptr, FALSE);
  } else if ((answer & CDRF_SKIPDEFAULT) == 0) {
    PaintRows(dc, tv, g, dirty, (answer & CDRF_NOTIFYITEMDRAW) != 0, revision);
  }
  PaintScrollBar(dc, g.bar);
  EndPaint(tv.window, &ps);
}

// --- messages ---

LRESULT OnPaint(TreeView& tv, WPARAM, LPARAM) {
  Paint(tv);
  return 0;
}

LRESULT OnEraseBackground(TreeView&, WPARAM, LPARAM) {
  return 1;  // the paint fills the background itself
}

LRESULT OnSize(TreeView& tv, WPARAM, LPARAM) {
  // The geometry before the change is gone; an empty one makes everything repaint.
  Reflow(tv, Geometry{}, -1);
  return 0;
}

// The selection's colours follow the focus.
LRESULT OnFocusChange(TreeView& tv, WPARAM, LPARAM) {
  InvalidateNode(tv, tv.caret);
  return 0;
}

// The node's handle comes in the rectangle's first bytes, as in Win32.
LRESULT GetItemRect(TreeView& tv, WPARAM wParam, LPARAM lParam) {
  auto* rect = reinterpret_cast<RECT*>(lParam);
  if (rect == nullptr) return FALSE;
  std::uintptr_t item = 0;
  static_assert(sizeof(item) <= sizeof(RECT));
  std::memcpy(&item, rect, sizeof(item));
  TreeNode* node = tv.NodeOf(reinterpret_cast<HTREEITEM>(item));
  int row = tv.RowOf(node);
  if (row < 0) return FALSE;
  NodeLayout l = LayoutOf(tv, GeometryOf(tv), *node, row);
  *rect = ToRECT(wParam != FALSE ? l.label : l.row);
  return TRUE;
}

LRESULT OnHitTest(TreeView& tv, WPARAM, LPARAM lParam) {
  auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
  if (info == nullptr) return 0;
  Hit hit = HitTest(tv, info->pt);
  info->flags = hit.flags;
  info->hItem = hit.node != nullptr ? hit.node->handle : nullptr;
  return reinterpret_cast<LRESULT>(info->hItem);
}

LRESULT GetVisibleCount(TreeView& tv, WPARAM, LPARAM) {
  return GeometryOf(tv).perPage;
}

LRESULT GetIndent(TreeView&, WPARAM, LPARAM) {
  return kIndent;
}

// The tree draws from the list but does not own it: the program destroys it.
LRESULT SetImageList(TreeView& tv, WPARAM wParam, LPARAM lParam) {
  if (wParam != TVSIL_NORMAL) return 0;
  auto list = reinterpret_cast<HIMAGELIST>(lParam);
  HIMAGELIST previous = tv.images;
  if (list == previous) return reinterpret_cast<LRESULT>(previous);
  Geometry before = GeometryOf(tv);
  tv.images = list;
  InvalidateRect(tv.window, nullptr, FALSE);  // every label moves
  Reflow(tv, before, -1);
  return reinterpret_cast<LRESULT>(previous);
}

LRESULT GetImageList(TreeView& tv, WPARAM wParam, LPARAM) {
  return wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(tv.images) : 0;
}

constexpr std::array kMessages{
    MessageEntry{WM_PAINT, OnPaint},
    MessageEntry{WM_ERASEBKGND, OnEraseBackground},
    MessageEntry{WM_SIZE, OnSize},
    MessageEntry{WM_SETFOCUS, OnFocusChange},
    MessageEntry{WM_KILLFOCUS, OnFocusChange},
    MessageEntry{TVM_GETITEMRECT, GetItemRect},
    MessageEntry{TVM_HITTEST, OnHitTest},
    MessageEntry{TVM_GETVISIBLECOUNT, GetVisibleCount},
    MessageEntry{TVM_GETINDENT, GetIndent},
    MessageEntry{TVM_SETIMAGELIST, SetImageList},
    MessageEntry{TVM_GETIMAGELIST, GetImageList},
};

}  // namespace

Geometry GeometryOf(TreeView& tv) {
  Geometry g;
  RECT c{};
  GetClientRect(tv.window, &c);
  g.client = {0, 0, std::max(0, static_cast<int>(c.right)),
              std::max(0, static_cast<int>(c.bottom))};
  g.itemHeight = tv.ItemHeight();
  int rows = tv.RowCount();
  bool bar = static_cast<long long>(rows) * g.itemHeight > g.client.Height();
  int right = std::max(0, g.client.right - (bar ? GetSystemMetrics(SM_CXVSCROLL) : 0));
  g.rows = {0, 0, right, g.client.bottom};
  g.perPage = std::max(1, g.rows.Height() / g.itemHeight);
  if (bar) g.bar.rect = {right, 0, g.client.right, g.client.bottom};
  g.bar.pos = tv.top;
  g.bar.page = g.perPage;
  g.bar.range = rows;
  return g;
}

int LabelWidth(TreeView& tv, TreeNode& node) {
  if (node.labelWidth >= 0) return node.labelWidth;
  SIZE size{};
  HDC dc = GetDC(tv.window);
  bool measured =
      dc != nullptr && GetTextExtentPoint32W(dc, node.text.data(),
                                             static_cast<int>(node.text.size()), &size) != FALSE;
  if (dc != nullptr) ReleaseDC(tv.window, dc);
  if (!measured) return 0;  // measured again next time
  node.labelWidth = static_cast<int>(size.cx);
  return node.labelWidth;
}

NodeLayout LayoutOf(TreeView& tv, const Geometry& g, TreeNode& node, int row) {
  NodeLayout l;
  int top = RowTop(tv, g, row);
  l.row = {g.rows.left, top, g.rows.right, top + g.itemHeight};
  int levels = node.depth + (RootColumn(tv) ? 1 : 0);
  l.hasColumn = levels > 0;
  l.column = (levels - 1) * kIndent;
  int x = levels * kIndent + kContentMargin;
  SIZE icon = tv.IconSize();
  if (icon.cx > 0) {
    int iconTop = top + (g.itemHeight - static_cast<int>(icon.cy)) / 2;
    l.icon = {x, iconTop, x + static_cast<int>(icon.cx), iconTop + static_cast<int>(icon.cy)};
    x = l.icon.right + kIconGap;
  }
  l.label = {x, top, x + LabelWidth(tv, node) + 2 * kLabelPadding, top + g.itemHeight};
  return l;
}

void InvalidateNode(TreeView& tv, const TreeNode* node) {
  int row = tv.RowOf(node);
  if (row < 0) return;
  Geometry g = GeometryOf(tv);
  if (!RowOnScreen(tv, g, row)) return;
  int top = RowTop(tv, g, row);
  Invalidate(tv.window, Rect{g.rows.left, top, g.rows.right, top + g.itemHeight}.Intersect(g.rows));
}

void Reflow(TreeView& tv, const Geometry& before, int fromRow) {
  Geometry g = GeometryOf(tv);
  int top = Clamp(tv.top, 0, g.bar.MaxPos());
  if (top != tv.top) {
    tv.top = top;
    g = GeometryOf(tv);
  }
  if (g.client != before.client || g.bar.Shown() != before.bar.Shown() ||
      g.bar.pos != before.bar.pos || g.itemHeight != before.itemHeight) {
    InvalidateRect(tv.window, nullptr, FALSE);
    return;
  }
  int first = std::max(fromRow, tv.top);
  if (fromRow >= 0 && RowOnScreen(tv, g, first)) {
    Invalidate(tv.window, {g.rows.left, RowTop(tv, g, first), g.rows.right, g.rows.bottom});
  }
  if (!(g.bar == before.bar)) Invalidate(tv.window, g.bar.rect);
}

bool ScrollTo(TreeView& tv, int top) {
  Geometry before = GeometryOf(tv);
  tv.top = top;
  Reflow(tv, before, -1);
  return tv.top != before.bar.pos;
}

bool ScrollIntoView(TreeView& tv, const TreeNode& node) {
  int row = tv.RowOf(&node);
  if (row < 0) return false;
  Geometry g = GeometryOf(tv);
  if (row < tv.top) return ScrollTo(tv, row);
  if (row >= tv.top + g.perPage) return ScrollTo(tv, row - g.perPage + 1);
  return false;
}

Hit HitTest(TreeView& tv, POINT pt) {
  Geometry g = GeometryOf(tv);
  UINT outside = 0;
  if (pt.y < g.client.top) outside |= TVHT_ABOVE;
  if (pt.y >= g.client.bottom) outside |= TVHT_BELOW;
  if (pt.x < g.client.left) outside |= TVHT_TOLEFT;
  if (pt.x >= g.rows.right) outside |= TVHT_TORIGHT;
  if (outside != 0) return {outside, nullptr};
  long long row = tv.top + static_cast<long long>(pt.y - g.rows.top) / g.itemHeight;
  if (row >= tv.RowCount()) return {TVHT_NOWHERE, nullptr};
  TreeNode* node = tv.Rows()[static_cast<std::size_t>(row)];
  NodeLayout l = LayoutOf(tv, g, *node, static_cast<int>(row));
  UINT flags = TVHT_ONITEMRIGHT;
  if (pt.x < l.column + kIndent && pt.x >= l.column && HasButton(tv, *node, l)) {
    flags = TVHT_ONITEMBUTTON;
  } else if (pt.x < (l.icon.Empty() ? l.label.left : l.icon.left)) {
    flags = TVHT_ONITEMINDENT;
  } else if (pt.x < l.label.left) {
    flags = TVHT_ONITEMICON;
  } else if (pt.x < l.label.right) {
    flags = TVHT_ONITEMLABEL;
  }
  return {flags, node};
}

std::span<const MessageEntry> ViewMessages() {
  return kMessages;
}

}  // namespace kv::comctl::tree
