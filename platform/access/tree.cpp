/*
 * Answers an accessibility client's questions about the window tree by looking each node up
 * afresh. A node id carries a kind, a raw window handle and, for parts inside a window, an item
 * handle or indexes; Read, Parent and Children switch on that kind, and window nodes are sorted
 * further by the sort of control they are. Lists get their children by index arithmetic, with
 * headers first and then cells row by row. Act and Focus leave closures in a queue which
 * RunActions empties later, while selection and value changes are made during the call itself.
 */
#include "access/tree.h"

#include <algorithm>
#include <cstdio>

#include "access/tree_parts.h"
#include "base/text.h"
#include "commctrl.h"
#include "commdlg/commdlg.h"
#include "user/user.h"

namespace kv::access {

using parts::Handle;
using parts::Raw;
using parts::WindowKind;

namespace parts {

NodeId WindowNode(HWND window) {
  return {NodeId::Kind::Window, Raw(window)};
}

std::string Utf8(std::u16string_view text) {
  return ToUtf8(text);
}

// Turns label text with ampersand markers into the text a reader sees. An ampersand is dropped and
// the character after it is copied unexamined, so "&Save && Exit" becomes "Save & Exit".
std::string Plain(std::u16string_view text) {
  std::u16string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test keeps a lone ampersand at the very end, where there is no next character to
    // step to.
    if (text[i] == u'&' && i + 1 < text.size()) ++i;
    plain.push_back(text[i]);
  }
  return ToUtf8(plain);
}

// Converts edges to position and size: left 10 and right 30 become x 10 and width 20. An empty
// rectangle gives default Bounds, so its position is lost as well as its size.
Bounds ToBounds(const Rect& screen) {
  if (screen.Empty()) return {};
  return {screen.left, screen.top, screen.Width(), screen.Height()};
}

std::string ColourName(COLORREF colour) {
  // Eight characters hold exactly the hash, six hex digits and the terminator. Each component is a
  // byte, so two digits always suffice: red 255, green 128, blue 0 gives "#ff8000".
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                GetBValue(colour));
  return text;
}

}  // namespace parts

namespace {

constexpr NodeId kApplication{NodeId::Kind::Application};

HWND WindowOf(const NodeId& node) {
  return Handle<HWND>(node.window);
}

// The kind of a window node's window; Other for anything else or a window that went.
WindowKind KindOfNode(Platform& p, const NodeId& node) {
  const user::Window* w = node.kind == NodeId::Kind::Window && p.user != nullptr
                              ? p.user->Find(WindowOf(node))
                              : nullptr;
  return w != nullptr ? parts::KindOf(*w) : WindowKind::Other;
}

bool IsList(Platform& p, const NodeId& node) {
  return KindOfNode(p, node) == WindowKind::List;
}

int ListColumnCount(const NodeId& list) {
  return static_cast<int>(parts::ListColumns(WindowOf(list)).size());
}

// Splits a list's child index into a cell position; false for a header or an index past the last
// row. With 3 columns, indexes 0 to 2 are headers and index 7 gives (7 - 3) / 3 = row 1 and (7 -
// 3) % 3 = column 1. IndexInParent does the reverse, so both must keep the same layout.
bool RowAndColumn(const NodeId& list, int index, int& row, int& column) {
  int columns = ListColumnCount(list);
  // Testing for no columns first also protects the divisions below. Negative indexes fail here
  // too, being less than the column count.
  if (columns == 0 || index < columns) return false;
  row = (index - columns) / columns;
  column = (index - columns) % columns;
  return row < parts::ListRows(WindowOf(list));
}

// The right and bottom edges are excluded, so a point on the border of two adjoining nodes belongs
// to just one of them, and a node of zero width or height holds no point.
bool Contains(const Bounds& b, int x, int y) {
  return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

}  // namespace

PlatformTree::PlatformTree(Platform& platform, std::string appName)
    : platform_(platform), appName_(std::move(appName)) {
  // The platform holds a bare pointer to its observer, which is why the destructor has to take it
  // back.
  platform_.access = this;
}

PlatformTree::~PlatformTree() {
  // If another tree has since registered itself in the same slot, its registration must survive
  // this one's end.
  if (platform_.access == this) platform_.access = nullptr;
}

NodeId PlatformTree::Root() {
  return kApplication;
}

bool PlatformTree::Read(const NodeId& node, Node& out) {
  // Cleared before anything can fail, because callers such as At reuse one Node for many reads and
  // would otherwise see fields left from the previous one.
  out = Node{};
  if (platform_.user == nullptr) return false;
  Platform& p = platform_;
  switch (node.kind) {
    case NodeId::Kind::Application:
      out.role = Role::Application;
      out.name = appName_;
      out.states = kEnabled | kVisible | kShowing;
      return true;
    case NodeId::Kind::Window: return parts::ReadWindow(p, WindowOf(node), out);
    case NodeId::Kind::BarItem: return parts::ReadBarItem(p, node, out);
    case NodeId::Kind::MenuItem: return parts::ReadMenuItem(p, node, out);
    case NodeId::Kind::TreeNode: return parts::ReadTreeNode(p, node, out);
    case NodeId::Kind::Header: return parts::ReadHeader(p, node, out);
    case NodeId::Kind::Cell: return parts::ReadCell(p, node, out);
    case NodeId::Kind::TaskButton: return parts::ReadTaskButton(p, node, out);
    case NodeId::Kind::TrayEntry: return parts::ReadTrayEntry(p, node, out);
    case NodeId::Kind::GridCell: return parts::ReadGridCell(p, node, out);
    case NodeId::Kind::CaptionBox: return parts::ReadCaptionBox(p, node, out);
    case NodeId::Kind::None: return false;
  }
  return false;
}

// Parts that sit directly in a window carry that window's handle, so their parent is built from
// the id without a lookup. Menu items and tree nodes can nest, so theirs has to be searched for.
NodeId PlatformTree::Parent(const NodeId& node) {
  if (platform_.user == nullptr) return {};
  switch (node.kind) {
    case NodeId::Kind::Window: return parts::WindowParent(platform_, WindowOf(node));
    case NodeId::Kind::MenuItem: return parts::MenuItemParent(platform_, node);
    case NodeId::Kind::TreeNode: return parts::TreeNodeParent(node);
    case NodeId::Kind::BarItem:
    case NodeId::Kind::Header:
    case NodeId::Kind::Cell:
    case NodeId::Kind::TaskButton:
    case NodeId::Kind::TrayEntry:
    case NodeId::Kind::GridCell:
    case NodeId::Kind::CaptionBox: return parts::WindowNode(WindowOf(node));
    case NodeId::Kind::Application:
    case NodeId::Kind::None: return {};
  }
  return {};
}

std::vector<NodeId> PlatformTree::Children(const NodeId& node) {
  Platform& p = platform_;
  if (p.user == nullptr) return {};
  switch (node.kind) {
    case NodeId::Kind::Application: return parts::TopLevels(p);
    case NodeId::Kind::BarItem:
    case NodeId::Kind::MenuItem: return parts::MenuChildren(p, node);
    case NodeId::Kind::TreeNode:
      return parts::TreeChildren(WindowOf(node), Handle<HTREEITEM>(node.item));
    // A window's children depend on what control it is, which the second switch below decides.
    case NodeId::Kind::Window: break;
    default: return {};
  }
  HWND window = WindowOf(node);
  switch (KindOfNode(p, node)) {
    case WindowKind::CommandBar: return parts::BarChildren(window);
    // A null item asks for the tree's top level; the TreeNode case above passes the item whose
    // children are wanted.
    case WindowKind::TreeView: return parts::TreeChildren(window, nullptr);
    case WindowKind::ColourGrid: return parts::GridCells(window);
    case WindowKind::Taskbar: return parts::TaskbarChildren(p);
    // ChildCount and Child compute a list's answers without calling Children. For other nodes they
    // do call it, so using them in another case here would recurse without end.
    case WindowKind::List: {
      std::vector<NodeId> children;
      int count = ChildCount(node);
      children.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i)
        children.push_back(Child(node, i));
      return children;
    }
    default: return parts::WindowChildren(p, window);
  }
}

int PlatformTree::ChildCount(const NodeId& node) {
  if (platform_.user == nullptr) return 0;
  if (IsList(platform_, node)) {
    int columns = ListColumnCount(node);
    // One header per column plus the cells: 3 columns and 4 rows make 3 + 3 * 4 = 15 children.
    return columns + columns * parts::ListRows(WindowOf(node));
  }
  return static_cast<int>(Children(node).size());
}

NodeId PlatformTree::Child(const NodeId& node, int index) {
  if (platform_.user == nullptr || index < 0) return {};
  if (IsList(platform_, node)) {
    int row = 0, column = 0;
    // A header keeps its column in the first index, whereas a cell keeps its row there and its
    // column in the second. IndexInParent relies on this.
    if (index < ListColumnCount(node)) return {NodeId::Kind::Header, node.window, 0, index};
    if (!RowAndColumn(node, index, row, column)) return {};
    return {NodeId::Kind::Cell, node.window, 0, row, column};
  }
  std::vector<NodeId> children = Children(node);
  return static_cast<std::size_t>(index) < children.size()
             ? children[static_cast<std::size_t>(index)]
             : NodeId{};
}

// The reverse of Child. In a list of 3 columns, the cell at row 1, column 1 gives 3 + 1 * 3 + 1 =
// 7. Other kinds are searched for among their parent's current children, and -1 means the node is
// no longer there.
int PlatformTree::IndexInParent(const NodeId& node) {
  switch (node.kind) {
    case NodeId::Kind::Header: return node.a;
    case NodeId::Kind::Cell: {
      int columns = ListColumnCount(node);
      return columns + node.a * columns + node.b;
    }
    case NodeId::Kind::Application: return -1;
    default: break;
  }
  std::vector<NodeId> siblings = Children(Parent(node));
  auto it = std::find(siblings.begin(), siblings.end(), node);
  return it != siblings.end() ? static_cast<int>(it - siblings.begin()) : -1;
}

// Finds the deepest showing node under the point by descending one level per call. The starting
// node itself is not tested, and an empty id means none of its children covers the point.
NodeId PlatformTree::At(const NodeId& node, int x, int y) {
  Node read;
  NodeId found;
  // The loop runs on after a match, so where children overlap the later one wins.
  for (const NodeId& child : Children(node)) {
    if (Read(child, read) && (read.states & kShowing) != 0 && Contains(read.bounds, x, y))
      found = child;
  }
  if (!found) return {};
  NodeId deeper = At(found, x, y);
  return deeper ? deeper : found;
}

Tree::Placement PlatformTree::ScreenPlacement() {
  return placement_ ? placement_() : Placement{};
}

// Prepares an action without performing it. True means it was queued, not that it has happened or
// will succeed; the closure runs at the next RunActions.
bool PlatformTree::Act(const NodeId& node, int action) {
  Platform& p = platform_;
  if (p.user == nullptr) return false;
  parts::Action act;
  switch (node.kind) {
    case NodeId::Kind::Window: act = parts::WindowAction(p, WindowOf(node), action); break;
    case NodeId::Kind::BarItem: act = parts::BarItemAction(p, node, action); break;
    case NodeId::Kind::MenuItem: act = parts::MenuItemAction(p, node, action); break;
    case NodeId::Kind::TreeNode: act = parts::TreeNodeAction(node, action); break;
    case NodeId::Kind::TaskButton:
    case NodeId::Kind::TrayEntry: act = parts::TaskbarAction(p, node, action); break;
    case NodeId::Kind::CaptionBox: act = parts::CaptionBoxAction(p, node, action); break;
    default: break;
  }
  // The part functions return an empty function when the node can't do the action, and kinds
  // without actions leave it empty too.
  if (!act) return false;
  actions_.push_back(std::move(act));
  return true;
}

// Keyboard focus belongs to windows, so focusing a tree node or cell selects it inside its control
// and then focuses that control. The selection is made now, while SetFocus waits in the queue. A
// cell selects its whole row; its column plays no part.
bool PlatformTree::Focus(const NodeId& node) {
  Node read;
  if (!Read(node, read) || (read.states & kFocusable) == 0 || (read.states & kEnabled) == 0)
    return false;
  HWND window = WindowOf(node);
  switch (node.kind) {
    case NodeId::Kind::Window: break;
    case NodeId::Kind::TreeNode:
      if (!parts::SelectTreeNode(window, Handle<HTREEITEM>(node.item))) return false;
      break;
    case NodeId::Kind::Cell:
      if (!parts::SelectListRow(window, node.a)) return false;
      break;
    default: return false;
  }
  actions_.push_back([window] {
    // The window may be destroyed between queuing and running, so it is checked again at that
    // moment.
    if (IsWindow(window)) SetFocus(window);
  });
  return true;
}

// Returns positions that Child accepts. Selected rows of a list are spread over their cells: row 2
// of a list with 3 columns gives 9, 10 and 11.
std::vector<int> PlatformTree::SelectedChildren(const NodeId& node) {
  std::vector<int> selected;
  if (IsList(platform_, node)) {
    int columns = ListColumnCount(node);
    for (int row : parts::SelectedRows(WindowOf(node))) {
      for (int c = 0; c < columns; ++c)
        selected.push_back(columns + row * columns + c);
    }
    return selected;
  }
  if (KindOfNode(platform_, node) == WindowKind::ColourGrid) {
    int cell = parts::GridSelection(WindowOf(node));
    if (cell >= 0) selected.push_back(cell);
    return selected;
  }
  bool tree =
      KindOfNode(platform_, node) == WindowKind::TreeView || node.kind == NodeId::Kind::TreeNode;
  if (!tree) return selected;
  // A tree has one caret item, so at most one child is reported, and none when the caret lies on
  // another level than this node's direct children.
  HTREEITEM caret = parts::TreeCaret(WindowOf(node));
  std::vector<NodeId> children = Children(node);
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (Handle<HTREEITEM>(children[i].item) == caret) selected.push_back(static_cast<int>(i));
  }
  return selected;
}

bool PlatformTree::SelectChild(const NodeId& node, int index) {
  if (platform_.user == nullptr || !parts::EnabledAll(platform_, WindowOf(node))) return false;
  if (IsList(platform_, node)) {
    int row = 0, column = 0;
    // Header indexes are refused by RowAndColumn, and any cell of a row selects the entire row.
    return RowAndColumn(node, index, row, column) && parts::SelectListRow(WindowOf(node), row);
  }
  if (KindOfNode(platform_, node) == WindowKind::ColourGrid)
    return parts::ChooseGridCell(WindowOf(node), index);
  bool tree =
      KindOfNode(platform_, node) == WindowKind::TreeView || node.kind == NodeId::Kind::TreeNode;
  NodeId child = Child(node, index);
  // An index out of range makes Child return an empty id, whose kind fails this test.
  return tree && child.kind == NodeId::Kind::TreeNode &&
         parts::SelectTreeNode(WindowOf(node), Handle<HTREEITEM>(child.item));
}

bool PlatformTree::ClearSelection(const NodeId& node) {
  if (!IsList(platform_, node)) return false;
  LVITEMW none{};
  // The state is left zero and the mask names only the selected bit, so selection is cleared and
  // the focused item stays as it is. Item -1 in the message means every item.
  none.stateMask = LVIS_SELECTED;
  return SendMessageW(WindowOf(node), LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(&none)) != FALSE;
}

int PlatformTree::Rows(const NodeId& table) {
  return IsList(platform_, table) ? parts::ListRows(WindowOf(table)) : 0;
}

int PlatformTree::Columns(const NodeId& table) {
  return IsList(platform_, table) ? ListColumnCount(table) : 0;
}

// The range is checked before an id is made, since an id is just numbers and would otherwise name
// a cell that doesn't exist.
NodeId PlatformTree::Cell(const NodeId& table, int row, int column) {
  if (!IsList(platform_, table) || row < 0 || row >= Rows(table) || column < 0 ||
      column >= Columns(table))
    return {};
  return {NodeId::Kind::Cell, table.window, 0, row, column};
}

NodeId PlatformTree::ColumnHeader(const NodeId& table, int column) {
  if (!IsList(platform_, table) || column < 0 || column >= Columns(table)) return {};
  return {NodeId::Kind::Header, table.window, 0, column};
}

bool PlatformTree::SelectRow(const NodeId& table, int row) {
  return IsList(platform_, table) && parts::EnabledAll(platform_, WindowOf(table)) &&
         parts::SelectListRow(WindowOf(table), row);
}

bool PlatformTree::ReadText(const NodeId& node, TextState& out) {
  if (KindOfNode(platform_, node) != WindowKind::Edit) return false;
  // Needs no null check: KindOfNode reports Edit only for a window it has just found by the same
  // lookup.
  const user::Window* w = platform_.user->Find(WindowOf(node));
  DWORD start = 0, end = 0;
  // The ends are fetched through pointers because the message's packed return value has just 16
  // bits for each.
  SendMessageW(w->handle, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  out.text = w->text;
  out.selectionStart = static_cast<int>(start);
  out.selectionEnd = static_cast<int>(end);
  // The message doesn't tell which end the caret is at, so the end of the selection is taken for
  // it.
  out.caret = static_cast<int>(end);
  return true;
}

bool PlatformTree::SetCaret(const NodeId& node, int offset) {
  TextState text;
  // An offset equal to the length is allowed, as it puts the caret after the last character: "abc"
  // takes 0 to 3.
  if (!ReadText(node, text) || offset < 0 || offset > static_cast<int>(text.text.size()))
    return false;
  // Equal start and end collapse any selection to a bare caret.
  SendMessageW(WindowOf(node), EM_SETSEL, static_cast<WPARAM>(offset), offset);
  return true;
}

bool PlatformTree::ReadValue(const NodeId& node, ValueState& out) {
  if (KindOfNode(platform_, node) != WindowKind::LuminanceBar) return false;
  commdlg::Hsl hsl = commdlg::UnpackHsl(SendMessageW(WindowOf(node), commdlg::kGetHsl, 0, 0));
  out = {static_cast<double>(hsl.lum), 0, static_cast<double>(commdlg::kHslMax)};
  return true;
}

bool PlatformTree::SetValue(const NodeId& node, double value) {
  return KindOfNode(platform_, node) == WindowKind::LuminanceBar &&
         parts::EnabledAll(platform_, WindowOf(node)) &&
         parts::ChooseLuminance(WindowOf(node), value);
}

void PlatformTree::RunActions() {
  std::vector<std::function<void()>> actions;
  // Swapped out first because an action may lead to another being queued, which would invalidate a
  // loop over actions_ itself. Such a newcomer waits for the next call.
  actions.swap(actions_);
  for (auto& act : actions)
    act();
}

NodeId PlatformTree::FocusedNode() {
  Platform& p = platform_;
  if (p.user == nullptr) return {};
  // Menus are asked first because the platform's focus names a window and can't tell which menu
  // item the keyboard is on.
  if (NodeId menu = parts::MenuFocus(p)) return menu;
  HWND focus = p.user->focus();
  NodeId window = parts::WindowNode(focus);
  switch (KindOfNode(p, window)) {
    case WindowKind::List: {
      int row = parts::FocusedRow(focus);
      // The first cell stands for the focused row; with no focused row or no columns the list
      // window itself is the answer.
      return row >= 0 && ListColumnCount(window) > 0 ? Cell(window, row, 0) : window;
    }
    case WindowKind::TreeView: {
      HTREEITEM caret = parts::TreeCaret(focus);
      return caret != nullptr ? NodeId{NodeId::Kind::TreeNode, Raw(focus), Raw(caret)} : window;
    }
    case WindowKind::ColourGrid: {
      int cell = parts::GridSelection(focus);
      return cell >= 0 ? NodeId{NodeId::Kind::GridCell, Raw(focus), 0, cell} : window;
    }
    // When nothing has the focus, or its window has gone, the lookup fails and an empty id is
    // returned instead of a node with a dead handle.
    default: return p.user->Find(focus) != nullptr ? window : NodeId{};
  }
}

}  // namespace kv::access
