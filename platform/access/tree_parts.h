// What the tree's files share: the conversions between nodes and the platform's handles, and
// each kind of node's reading, place in the tree and actions. One file per part of the
// platform: windows and dialogs, the list and the tree, the command bar and its menus, the
// taskbar.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "access/node.h"
#include "base/geometry.h"
#include "base/platform.h"
#include "commctrl.h"

namespace kv::user {
struct Window;
}

namespace kv::access::parts {

using Action = std::function<void()>;

template <class H>
std::uintptr_t Raw(H handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}
template <class H>
H Handle(std::uintptr_t raw) {
  return reinterpret_cast<H>(raw);
}

NodeId WindowNode(HWND window);
std::string Utf8(std::u16string_view text);
// A label as it reads: the '&' that marks a mnemonic left out, "&&" read as one '&'.
std::string Plain(std::u16string_view text);
Bounds ToBounds(const Rect& screen);
std::string ColourName(COLORREF colour);  // "#rrggbb"

// --- windows and dialogs (tree_windows.cpp) ---

// How a window reads, from its class and style.
enum class WindowKind {
  Frame,
  Dialog,
  Alert,
  ToolTip,
  Taskbar,
  CommandBar,
  List,
  TreeView,
  PushButton,
  Radio,
  Check,
  GroupBox,
  Label,
  Picture,
  Edit,
  ColourGrid,
  ColourField,
  LuminanceBar,
  Swatch,
  MenuPopup,  // shown through the menu bar's items, not as a window of its own
  Other,
};
WindowKind KindOf(const user::Window& w);

// The program's top-level windows in the order they were made, then the shell's that show.
std::vector<NodeId> TopLevels(Platform& p);
bool ReadWindow(Platform& p, HWND window, Node& out);
NodeId WindowParent(Platform& p, HWND window);
// Its child windows as they read, group boxes holding what lies inside them, in the order
// they were made; a message box's text first.
std::vector<NodeId> WindowChildren(Platform& p, HWND window);
Action WindowAction(Platform& p, HWND window, int action);
// The boxes a top-level window's caption shows, as push buttons that do what a tap does.
bool ReadCaptionBox(Platform& p, const NodeId& node, Node& out);
Action CaptionBoxAction(Platform& p, const NodeId& node, int action);
// Enabled, it and every window it lies in.
bool EnabledAll(Platform& p, HWND window);
bool Showing(Platform& p, HWND window);

// --- the list, the tree and the colour grids (tree_controls.cpp) ---

int ListRows(HWND list);
// The columns shown (those wider than nothing) by their sub-items.
std::vector<int> ListColumns(HWND list);
bool ReadHeader(Platform& p, const NodeId& node, Node& out);
bool ReadCell(Platform& p, const NodeId& node, Node& out);
// A cell's text through the list's messages, with a buffer that grows until the text fits (up
// to 32,768 characters); the UI dump reads the cells by it too.
std::u16string CellText(HWND list, int row, int subItem);
// A tree node's label, read the same way (the tree cuts a label to the buffer without saying
// how long it was).
std::u16string TreeText(HWND tree, HTREEITEM node);
std::vector<int> SelectedRows(HWND list);
int FocusedRow(HWND list);
bool SelectListRow(HWND list, int row);

std::vector<NodeId> TreeChildren(HWND tree, HTREEITEM node);  // null: the top level
bool ReadTreeNode(Platform& p, const NodeId& node, Node& out);
NodeId TreeNodeParent(const NodeId& node);
HTREEITEM TreeCaret(HWND tree);
bool SelectTreeNode(HWND tree, HTREEITEM node);
Action TreeNodeAction(const NodeId& node, int action);

std::vector<NodeId> GridCells(HWND grid);
bool ReadGridCell(Platform& p, const NodeId& node, Node& out);
// The selected cell (-1: none); choosing one does what a tap on it does.
int GridSelection(HWND grid);
bool ChooseGridCell(HWND grid, int cell);
// The luminance bar moved to a value as the user moves it; false outside its range.
bool ChooseLuminance(HWND bar, double lum);

// --- the command bar and its menus (tree_bar.cpp) ---

std::vector<NodeId> BarChildren(HWND bar);
bool ReadBarItem(Platform& p, const NodeId& node, Node& out);
Action BarItemAction(Platform& p, const NodeId& node, int action);
std::vector<NodeId> MenuChildren(Platform& p, const NodeId& node);
bool ReadMenuItem(Platform& p, const NodeId& node, Node& out);
NodeId MenuItemParent(Platform& p, const NodeId& node);
Action MenuItemAction(Platform& p, const NodeId& node, int action);
// While a menu loop runs: its highlighted item, or the title shown pressed; none otherwise.
NodeId MenuFocus(Platform& p);

// --- the taskbar (tree_shell.cpp) ---

std::vector<NodeId> TaskbarChildren(Platform& p);
bool ReadTaskButton(Platform& p, const NodeId& node, Node& out);
bool ReadTrayEntry(Platform& p, const NodeId& node, Node& out);
Action TaskbarAction(Platform& p, const NodeId& node, int action);
// A tap at the middle of a rectangle of the screen, as a stylus makes it.
void TapAt(Platform& p, const Rect& screen);

}  // namespace kv::access::parts
