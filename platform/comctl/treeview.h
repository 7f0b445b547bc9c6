// The tree view ("SysTreeView32"), drawn as a CE 3.0 tree: nodes with an icon and a label,
// indented by level, with dotted lines and plus/minus buttons, the selection and its
// notifications, expanding and collapsing, keyboard navigation, custom draw and a vertical
// scroll bar. What the treeview*.cpp files share: the control's state, its geometry, and their
// message tables.
//
// Every notification may end with the parent having deleted nodes or destroyed the tree, so a
// node is held across one by its handle and looked up again afterwards, never by pointer.
#pragma once

#include <span>
#include <vector>

#include "base/geometry.h"
#include "comctl/comctl.h"
#include "comctl/control_proc.h"
#include "comctl/scroll_bar.h"
#include "commctrl.h"

namespace kv::comctl::tree {

constexpr int kIndent = 19;  // pixels a level

// The pointer holding the scroll bar's thumb, from its down to its up.
struct ThumbHold {
  bool held = false;
  int grabY = 0;    // where the pointer took hold
  int grabTop = 0;  // the first row shown then
};

struct TreeView final : ControlState {
  explicit TreeView(HWND window);

  // The window went away while the control waited for its parent's answer to a notification.
  bool Gone() const { return IsWindow(window) == FALSE; }
  bool Focused() const { return GetFocus() == window; }
  bool HasStyle(DWORD style) const {
    return (static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & style) != 0;
  }
  // This tree's node behind a caller's handle; null for a stale handle or another tree's node.
  TreeNode* NodeOf(HTREEITEM item) const;
  // The nodes shown, top to bottom: those whose ancestors are all expanded.
  const std::vector<TreeNode*>& Rows();
  // The node's index among the rows; -1 while an ancestor is collapsed.
  int RowOf(const TreeNode* node);
  int RowCount() { return static_cast<int>(Rows().size()); }
  // The icons' size, or 0 x 0 without a usable image list.
  SIZE IconSize() const;
  int ItemHeight() const;

  HWND window;
  TreeNode root;  // hidden: its children are the top level
  TreeNode* caret = nullptr;
  HIMAGELIST images = nullptr;
  int count = 0;  // nodes in the tree
  int top = 0;    // the first row shown
  int fontHeight;
  // Bumped by every change to which nodes are shown, so a paint notices a notification that
  // changed them.
  unsigned revision = 0;
  ThumbHold hold;

 private:
  bool rowsStale_ = false;
  std::vector<TreeNode*> rows_;
  friend void RowsChanged(TreeView& tv);
};

// The shown rows have to be worked out again.
void RowsChanged(TreeView& tv);
// Whether node lies in the subtree under ancestor (not ancestor itself).
bool IsUnder(const TreeNode* node, const TreeNode* ancestor);

// --- geometry, scrolling and painting (treeview_view.cpp) ---

struct Geometry {
  Rect client;
  Rect rows;  // the client less the scroll bar
  ScrollBar bar;
  int itemHeight = 1;
  int perPage = 1;  // rows that show whole
  bool operator==(const Geometry&) const = default;
};
Geometry GeometryOf(TreeView& tv);

// Where the parts of a shown node's row are, in client coordinates.
struct NodeLayout {
  Rect row;        // across the rows area
  int column = 0;  // the left of the column holding its button and line (kIndent wide)
  bool hasColumn = false;
  Rect icon;  // empty without an image list
  Rect label;
};
NodeLayout LayoutOf(TreeView& tv, const Geometry& g, TreeNode& node, int row);
int LabelWidth(TreeView& tv, TreeNode& node);

void InvalidateNode(TreeView& tv, const TreeNode* node);
// After a change: keeps the first row shown in range and repaints what moved, from the
// geometry before the change and the first row that may look different (-1 for none).
void Reflow(TreeView& tv, const Geometry& before, int fromRow);
// Scrolls (clamped) and repaints; false when nothing moved.
bool ScrollTo(TreeView& tv, int top);
// Scrolls the shown node's row into view; false when nothing moved.
bool ScrollIntoView(TreeView& tv, const TreeNode& node);

// What is under a client point: TVHT_ flags and the node.
struct Hit {
  UINT flags = TVHT_NOWHERE;
  TreeNode* node = nullptr;
};
Hit HitTest(TreeView& tv, POINT pt);

// --- notifications, selection and expansion (treeview_items.cpp) ---

// Moves the caret to node (null: none) with TVN_SELCHANGINGW, which may veto unless forced,
// and TVN_SELCHANGEDW, expanding the node's ancestors and scrolling it into view. true when
// the node is selected afterwards (also when it already was).
bool Select(TreeView& tv, TreeNode* node, UINT action, bool forced = false);
// TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE, with TVN_ITEMEXPANDINGW (which may veto) and
// TVN_ITEMEXPANDEDW. false for a node without children, a bad code, or a veto.
bool Expand(TreeView& tv, TreeNode* node, UINT code);
// Drops every node of the tree without a notification, as the window goes.
void DropAllNodes(TreeView& tv);

// --- message tables (one per file) ---

using MessageEntry = ControlMessage<TreeView>;
std::span<const MessageEntry> ItemMessages();   // treeview_items.cpp
std::span<const MessageEntry> ViewMessages();   // treeview_view.cpp
std::span<const MessageEntry> InputMessages();  // treeview_input.cpp

}  // namespace kv::comctl::tree
