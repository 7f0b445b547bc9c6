// The list as a table (column headers, then the cells row by row, the columns that show
// only), the tree's nodes and the colour grids' cells, read through the controls' messages.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "access/tree_parts.h"
#include "base/text.h"
#include "commctrl.h"
#include "commdlg/commdlg.h"
#include "user/user.h"

namespace kv::access::parts {

namespace {

// CellText and TreeText double their buffer from 64 characters until the text fits, and stop at
// this size: 64, 128 and so on up to 32,768. Text that still fills the buffer then is returned
// cut.
constexpr std::size_t kLongestText = 1 << 15;

HWND WindowOf(const NodeId& node) {
  return Handle<HWND>(node.window);
}

// False while a menu has a focused item, even when the window holds the keyboard focus, so a cell
// or node doesn't read as focused beside the highlighted menu item.
bool HasFocus(Platform& p, HWND window) {
  return p.user->focus() == window && !MenuFocus(p);
}

// Holds the states that a control's items take from it. kShowing is left to the callers, as an
// item can be scrolled out of view while its control shows.
std::uint64_t ControlStates(Platform& p, HWND control) {
  std::uint64_t s = kVisible;
  if (EnabledAll(p, control)) s |= kEnabled;
  return s;
}

// A column's place among the columns and its sub-item are separate numbers. Widths are looked up
// by place, cell texts by sub-item.
struct ListColumnInfo {
  std::u16string text;
  int width = 0;
  int subItem = 0;
};

// Returns false for an index past the last column, which is what ends the loops that count columns
// up from 0. On failure `out` keeps its old contents, so callers test the result before they use
// it.
bool ReadListColumn(HWND list, int index, ListColumnInfo& out) {
  // A header's text is read into this fixed buffer, so at most 255 characters of it and the
  // closing null fit.
  WCHAR text[256] = {};
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.pszText = text;
  column.cchTextMax = static_cast<int>(std::size(text));
  if (SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&column)) == FALSE)
    return false;
  out = {text, column.cx, column.iSubItem};
  return true;
}

// The shown columns' indices among all the list's columns.
std::vector<int> ShownColumnIndices(HWND list) {
  // A position in this result is the column number a node carries, and the value there is the
  // list's own column index. With widths 50, 0 and 80 the result is {0, 2}, so shown column 1 is
  // the list's column 2.
  std::vector<int> shown;
  ListColumnInfo column;
  for (int c = 0; ReadListColumn(list, c, column); ++c) {
    if (column.width > 0) shown.push_back(c);
  }
  return shown;
}

Rect RowScreenRect(Platform& p, HWND list, int row) {
  RECT r{};
  // LVM_GETITEMRECT reads from `left` which rectangle is wanted, so it must be set before the
  // call. The answer then overwrites it.
  r.left = LVIR_BOUNDS;
  const user::Window* w = p.user->Find(list);
  if (w == nullptr || SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                                   reinterpret_cast<LPARAM>(&r)) == FALSE)
    return {};
  // The list answers in its own client coordinates, and the offset turns them into screen
  // coordinates.
  Rect client = p.user->ClientScreenRect(*w);
  return Rect{r.left, r.top, r.right, r.bottom}.Offset(client.left, client.top);
}

// The columns' left edges and widths along a row, all columns counted.
Rect CellScreenRect(Platform& p, HWND list, int row, int shownColumn) {
  Rect rowRect = RowScreenRect(p, list, row);
  std::vector<int> shown = ShownColumnIndices(list);
  if (rowRect.Empty() || shownColumn < 0 || static_cast<std::size_t>(shownColumn) >= shown.size())
    return {};
  int left = rowRect.left;
  ListColumnInfo column;
  // Adds up the widths of the columns before the wanted one. With widths 50, 0 and 80, shown
  // column 1 is column 2: its left edge is the row's plus 50, its right edge the row's plus 130.
  // The hidden column adds nothing.
  for (int c = 0; c < shown[static_cast<std::size_t>(shownColumn)]; ++c) {
    if (ReadListColumn(list, c, column)) left += column.width;
  }
  ReadListColumn(list, shown[static_cast<std::size_t>(shownColumn)], column);
  return {left, rowRect.top, left + column.width, rowRect.bottom};
}

HTREEITEM NextNode(HWND tree, UINT relation, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

// Counts the parents above a node, so a top-level node has depth 0. The limit of 64 ends the walk
// even if the parent links never reach null.
int Depth(HWND tree, HTREEITEM node) {
  int depth = 0;
  for (HTREEITEM up = NextNode(tree, TVGN_PARENT, node); up != nullptr && depth < 64;
       up = NextNode(tree, TVGN_PARENT, up))
    ++depth;
  return depth;
}

Rect NodeScreenRect(Platform& p, HWND tree, HTREEITEM node) {
  // The request carries the node in the rectangle it is answered in.
  RECT r{};
  // TVM_GETITEMRECT expects the node's handle in the first bytes of the rectangle. Copying the
  // bytes avoids writing through a pointer of another type.
  const std::uintptr_t raw = Raw(node);
  std::memcpy(&r, &raw, sizeof raw);
  const user::Window* w = p.user->Find(tree);
  if (w == nullptr ||
      SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)) == FALSE)
    return {};
  Rect client = p.user->ClientScreenRect(*w);
  // Clipped to the tree's client area, so ReadTreeNode can take an empty result to mean that
  // nothing of the node is in view.
  return Rect{r.left, r.top, r.right, r.bottom}.Offset(client.left, client.top).Intersect(client);
}

}  // namespace

// --- the tree ---

std::u16string TreeText(HWND tree, HTREEITEM node) {
  std::u16string text(64, u'\0');
  for (;;) {
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT;
    item.hItem = node;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    if (SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE) return {};
    // The message reports success, not a length, so the length is counted in the buffer, within
    // its bounds.
    std::size_t n = BoundedLength(text.data(), text.size());
    // A text that leaves only room for the null may have been cut, so it is read again with twice
    // the room. In 64 characters a length of 62 is accepted, and 63 is tried again with 128.
    if (n + 1 < text.size() || text.size() >= kLongestText) {
      text.resize(n);
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// --- the list ---

int ListRows(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

// Keeps the same columns in the same order as ShownColumnIndices, but gives their sub-items.
// ReadCell relies on that: one column number picks the text here and the rectangle there. Change
// the width test in both or in neither.
std::vector<int> ListColumns(HWND list) {
  std::vector<int> subItems;
  ListColumnInfo column;
  for (int c = 0; ReadListColumn(list, c, column); ++c) {
    if (column.width > 0) subItems.push_back(column.subItem);
  }
  return subItems;
}

std::u16string CellText(HWND list, int row, int subItem) {
  std::u16string text(64, u'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    auto n = static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                                   reinterpret_cast<LPARAM>(&item)));
    // The count returned leaves out the null, so a count one short of the buffer may mean a cut
    // text, and the loop tries again with more room. The min keeps the resize from growing the
    // text beyond what was read.
    if (n + 1 < text.size() || text.size() >= kLongestText) {
      text.resize(std::min(n, text.size()));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

std::vector<int> SelectedRows(HWND list) {
  std::vector<int> rows;
  // Starting from -1 makes the search begin at the first row. Each answer is the next start, which
  // the search itself leaves out, and -1 ends the loop, so the rows come out in ascending order.
  for (int r = -1; (r = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(r),
                                                      LVNI_SELECTED))) >= 0;)
    rows.push_back(r);
  return rows;
}

// Gives -1 when no row has the focus, which FocusedItself uses to decide whether the list itself
// reads as focused.
int FocusedRow(HWND list) {
  return static_cast<int>(
      SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

bool SelectListRow(HWND list, int row) {
  if (row < 0 || row >= ListRows(list)) return false;
  // A zero state under this mask clears both bits, and item -1 stands for all rows. Without this
  // step a list that allows several selected rows would keep the old ones.
  LVITEMW none{};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  // The list notifies its owner while its states change, and a handler may destroy the window, so
  // the handle is tested again before it is used further.
  if (!IsWindow(list)) return false;
  LVITEMW chosen{};
  chosen.state = chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&chosen));
  // Moves the mark from which a later range selection starts, which setting the item's state does
  // not do.
  SendMessageW(list, LVM_SETSELECTIONMARK, 0, row);
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  return true;
}

// `node.a` counts shown columns only and is turned into the list's own index before the column is
// read. `out` is filled in only after every check has passed.
bool ReadHeader(Platform& p, const NodeId& node, Node& out) {
  HWND list = WindowOf(node);
  std::vector<int> shown = ShownColumnIndices(list);
  ListColumnInfo column;
  if (!IsWindow(list) || node.a < 0 || static_cast<std::size_t>(node.a) >= shown.size() ||
      !ReadListColumn(list, shown[static_cast<std::size_t>(node.a)], column))
    return false;
  out.role = Role::ColumnHeader;
  out.name = Utf8(column.text);
  out.states = ControlStates(p, list) | (Showing(p, list) ? kShowing : 0);
  return true;
}

// `node.a` is the row and `node.b` the position among the shown columns. Both are checked against
// the list as it is now, because a node may outlive the row or column it was made for.
bool ReadCell(Platform& p, const NodeId& node, Node& out) {
  HWND list = WindowOf(node);
  std::vector<int> subItems = ListColumns(list);
  if (!IsWindow(list) || node.a < 0 || node.a >= ListRows(list) || node.b < 0 ||
      static_cast<std::size_t>(node.b) >= subItems.size())
    return false;
  auto state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(node.a),
                                              LVIS_SELECTED | LVIS_FOCUSED));
  out.role = Role::TableCell;
  out.name = Utf8(CellText(list, node.a, subItems[static_cast<std::size_t>(node.b)]));
  out.states = ControlStates(p, list) | kSelectable | kFocusable | kTransient;
  if ((state & LVIS_SELECTED) != 0) out.states |= kSelected;
  // The focused row reads as focused in its first cell, as the focus moves from row to row.
  if ((state & LVIS_FOCUSED) != 0 && node.b == 0 && HasFocus(p, list)) out.states |= kFocused;
  Rect cell = CellScreenRect(p, list, node.a, node.b);
  const user::Window* w = p.user->Find(list);
  // The list can show while this cell is scrolled out of it, so the cell must also overlap the
  // client area. The bounds below stay unclipped.
  if (w != nullptr && Showing(p, list) && !cell.Intersect(p.user->ClientScreenRect(*w)).Empty())
    out.states |= kShowing;
  out.bounds = ToBounds(cell);
  return true;
}

// --- the tree ---

std::vector<NodeId> TreeChildren(HWND tree, HTREEITEM node) {
  std::vector<NodeId> children;
  HTREEITEM first =
      node == nullptr ? NextNode(tree, TVGN_ROOT, nullptr) : NextNode(tree, TVGN_CHILD, node);
  for (HTREEITEM c = first; c != nullptr; c = NextNode(tree, TVGN_NEXT, c))
    children.push_back({NodeId::Kind::TreeNode, Raw(tree), Raw(c)});
  return children;
}

bool ReadTreeNode(Platform& p, const NodeId& node, Node& out) {
  HWND tree = WindowOf(node);
  auto handle = Handle<HTREEITEM>(node.item);
  TVITEMW item{};
  // The label is left out of this request, since TreeText reads it with its growing buffer. The
  // request also proves that the node still answers before anything is written to `out`.
  item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN;
  item.hItem = handle;
  item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
  if (!IsWindow(tree) ||
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE)
    return false;
  out.role = Role::TreeItem;
  out.name = Utf8(TreeText(tree, handle));
  out.states = ControlStates(p, tree) | kSelectable | kFocusable;
  if ((item.state & TVIS_SELECTED) != 0) out.states |= kSelected;
  if (TreeCaret(tree) == handle && HasFocus(p, tree)) out.states |= kFocused;
  // A node can announce children through its count before any are inserted, so either sign makes
  // it expandable.
  bool parent = item.cChildren > 0 || NextNode(tree, TVGN_CHILD, handle) != nullptr;
  if (parent) {
    out.states |= kExpandable;
    if ((item.state & TVIS_EXPANDED) != 0) out.states |= kExpanded;
    out.actions = {"expand or collapse"};
    out.interfaces = kAction | kSelection;
  }
  Rect shown = NodeScreenRect(p, tree, handle);
  if (!shown.Empty() && Showing(p, tree)) out.states |= kShowing;
  out.bounds = ToBounds(shown);
  out.level = Depth(tree, handle);
  return true;
}

// A node with no parent node belongs to the tree's window, which closes the path from items up to
// windows.
NodeId TreeNodeParent(const NodeId& node) {
  HWND tree = WindowOf(node);
  HTREEITEM up = NextNode(tree, TVGN_PARENT, Handle<HTREEITEM>(node.item));
  if (up == nullptr) return WindowNode(tree);
  return {NodeId::Kind::TreeNode, node.window, Raw(up)};
}

HTREEITEM TreeCaret(HWND tree) {
  return NextNode(tree, TVGN_CARET, nullptr);
}

bool SelectTreeNode(HWND tree, HTREEITEM node) {
  return SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node)) != FALSE;
}

// The only action has index 0, and it is given only while the tree holds a child under the node.
// The returned call captures the two handles and toggles whatever state the node has when it runs.
Action TreeNodeAction(const NodeId& node, int action) {
  if (action != 0) return nullptr;
  HWND tree = WindowOf(node);
  auto handle = Handle<HTREEITEM>(node.item);
  if (NextNode(tree, TVGN_CHILD, handle) == nullptr) return nullptr;
  return [tree, handle] {
    SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(handle));
  };
}

// --- the colour grids ---

std::vector<NodeId> GridCells(HWND grid) {
  std::vector<NodeId> cells;
  auto count = static_cast<int>(SendMessageW(grid, commdlg::kGridGetCount, 0, 0));
  // A negative count converted to an unsigned size would ask for an enormous reservation, hence
  // the floor of 0.
  cells.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i)
    cells.push_back({NodeId::Kind::GridCell, Raw(grid), 0, i});
  return cells;
}

bool ReadGridCell(Platform& p, const NodeId& node, Node& out) {
  HWND grid = WindowOf(node);
  if (!IsWindow(grid) || node.a < 0 ||
      node.a >= static_cast<int>(SendMessageW(grid, commdlg::kGridGetCount, 0, 0)))
    return false;
  auto colour = static_cast<COLORREF>(
      SendMessageW(grid, commdlg::kGridGetColour, static_cast<WPARAM>(node.a), 0));
  out.role = Role::ListItem;
  out.name = ColourName(colour);
  out.states = ControlStates(p, grid) | kSelectable | (Showing(p, grid) ? kShowing : 0);
  // The grid's focus is shown on its selected cell, so a cell reads as focused only if it is also
  // selected.
  if (GridSelection(grid) == node.a) {
    out.states |= kSelected;
    if (HasFocus(p, grid)) out.states |= kFocused;
  }
  return true;
}

int GridSelection(HWND grid) {
  return static_cast<int>(SendMessageW(grid, commdlg::kGridGetSelection, 0, 0));
}

bool ChooseGridCell(HWND grid, int cell) {
  return cell >= 0 &&
         SendMessageW(grid, commdlg::kGridChoose, static_cast<WPARAM>(cell), 0) != FALSE;
}

bool ChooseLuminance(HWND bar, double lum) {
  // Written as a negated range test so that NaN, which fails both comparisons, is refused as well.
  if (!(lum >= 0 && lum <= commdlg::kHslMax)) return false;
  // The message carries all three parts of the colour, so the current hue and saturation are read
  // first and sent back unchanged. The value is rounded to the nearest whole number: 2.5 becomes
  // 3.
  commdlg::Hsl hsl = commdlg::UnpackHsl(SendMessageW(bar, commdlg::kGetHsl, 0, 0));
  hsl.lum = static_cast<int>(std::lround(lum));
  SendMessageW(bar, commdlg::kChooseHsl, 0, commdlg::PackHsl(hsl));
  return true;
}

}  // namespace kv::access::parts
