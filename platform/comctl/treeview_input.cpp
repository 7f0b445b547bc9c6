// The tree view's input: taps on labels, icons and buttons, double taps, the right button
// (which the platform also makes of a tap-and-hold), the scroll bar, and the keys. Each
// notification may end with the parent having changed the tree or destroyed it, so nodes are
// looked up again by handle after every one.
#include <algorithm>
#include <array>

#include "comctl/treeview.h"

namespace kv::comctl::tree {

namespace {

constexpr UINT kOnItem = TVHT_ONITEMICON | TVHT_ONITEMLABEL;

POINT PointOf(LPARAM lParam) {
  return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

void PressScrollBar(TreeView& tv, const Geometry& g, POINT pt) {
  BarPress press = PressOn(g.bar, pt, 1);
  if (press.onThumb) {
    tv.hold = {true, pt.y, tv.top};
    SetCapture(tv.window);
  } else if (press.delta != 0) {
    ScrollTo(tv, tv.top + press.delta);
  }
}

// The thumb follows the pointer.
void DragThumb(TreeView& tv, POINT pt) {
  Geometry g = GeometryOf(tv);
  if (auto top = DraggedPos(g.bar, tv.hold.grabY, tv.hold.grabTop, pt)) ScrollTo(tv, *top);
}

// A double tap on a node's label or icon: the parent hears of it, and unless it says it has
// dealt with it, a node with children opens or closes.
void DoubleTap(TreeView& tv, HTREEITEM item) {
  NMHDR header{};
  if (NotifyParent(tv.window, header, NM_DBLCLK) != 0 || tv.Gone()) return;
  TreeNode* node = tv.NodeOf(item);
  if (node != nullptr && !node->children.empty()) Expand(tv, node, TVE_TOGGLE);
}

void PointerDown(TreeView& tv, POINT pt, bool doubleTap) {
  SetFocus(tv.window);
  if (tv.Gone()) return;
  Geometry g = GeometryOf(tv);
  if (g.bar.rect.Contains(pt.x, pt.y)) {
    PressScrollBar(tv, g, pt);
    return;
  }
  Hit hit = HitTest(tv, pt);
  if (hit.node == nullptr) return;
  if (hit.flags == TVHT_ONITEMBUTTON) {
    Expand(tv, hit.node, TVE_TOGGLE);
    return;
  }
  if ((hit.flags & kOnItem) == 0) return;
  HTREEITEM item = hit.node->handle;
  Select(tv, hit.node, TVC_BYMOUSE);
  if (doubleTap && !tv.Gone()) DoubleTap(tv, item);
}

LRESULT OnLeftDown(TreeView& tv, WPARAM, LPARAM lParam) {
  PointerDown(tv, PointOf(lParam), false);
  return 0;
}

LRESULT OnLeftDoubleTap(TreeView& tv, WPARAM, LPARAM lParam) {
  PointerDown(tv, PointOf(lParam), true);
  return 0;
}

LRESULT OnMouseMove(TreeView& tv, WPARAM, LPARAM lParam) {
  if (tv.hold.held) DragThumb(tv, PointOf(lParam));
  return 0;
}

LRESULT OnLeftUp(TreeView& tv, WPARAM, LPARAM) {
  bool held = tv.hold.held;
  tv.hold = {};
  if (held && GetCapture() == tv.window) ReleaseCapture();
  return 0;
}

LRESULT OnCaptureChanged(TreeView& tv, WPARAM, LPARAM lParam) {
  if (reinterpret_cast<HWND>(lParam) != tv.window) tv.hold = {};
  return 0;
}

// The parent asks for the cursor's position and hit-tests it to find the node for its menu;
// the tree itself changes nothing.
LRESULT OnRightDown(TreeView& tv, WPARAM, LPARAM) {
  NMHDR header{};
  NotifyParent(tv.window, header, NM_RCLICK);
  return 0;
}

// --- keys ---

void SelectRow(TreeView& tv, int row) {
  int count = tv.RowCount();
  if (count == 0) return;
  Select(tv, tv.Rows()[static_cast<std::size_t>(std::clamp(row, 0, count - 1))], TVC_BYKEYBOARD);
}

int CaretRow(TreeView& tv) {
  return tv.RowOf(tv.caret);
}

int PageStep(TreeView& tv) {
  return std::max(1, GeometryOf(tv).perPage - 1);
}

// Left folds an open node, or else goes up to its parent.
void KeyLeft(TreeView& tv) {
  TreeNode* node = tv.caret;
  if (node == nullptr) return;
  if (node->expanded && !node->children.empty()) {
    Expand(tv, node, TVE_COLLAPSE);
  } else if (node->parent != &tv.root) {
    Select(tv, node->parent, TVC_BYKEYBOARD);
  }
}

// Right opens a closed node with children, or else goes down to its first child.
void KeyRight(TreeView& tv) {
  TreeNode* node = tv.caret;
  if (node == nullptr || node->children.empty()) return;
  if (!node->expanded) {
    Expand(tv, node, TVE_EXPAND);
  } else {
    Select(tv, node->children.front(), TVC_BYKEYBOARD);
  }
}

struct KeyAction {
  UINT vk;
  void (*act)(TreeView& tv);
};

constexpr std::array kKeys{
    KeyAction{VK_UP, [](TreeView& tv) { SelectRow(tv, std::max(0, CaretRow(tv) - 1)); }},
    KeyAction{VK_DOWN,
              [](TreeView& tv) {
                int row = CaretRow(tv);
                SelectRow(tv, row < 0 ? 0 : row + 1);
              }},
    KeyAction{VK_HOME, [](TreeView& tv) { SelectRow(tv, 0); }},
    KeyAction{VK_END, [](TreeView& tv) { SelectRow(tv, tv.RowCount() - 1); }},
    KeyAction{VK_PRIOR, [](TreeView& tv) { SelectRow(tv, CaretRow(tv) - PageStep(tv)); }},
    KeyAction{VK_NEXT,
              [](TreeView& tv) { SelectRow(tv, std::max(0, CaretRow(tv)) + PageStep(tv)); }},
    KeyAction{VK_LEFT, KeyLeft},
    KeyAction{VK_RIGHT, KeyRight},
};

LRESULT OnKeyDown(TreeView& tv, WPARAM wParam, LPARAM) {
  NMTVKEYDOWN key{};
  key.wVKey = static_cast<WORD>(wParam);
  NotifyParent(tv.window, key.hdr, TVN_KEYDOWN);
  if (tv.Gone()) return 0;
  for (const KeyAction& k : kKeys) {
    if (k.vk == wParam) k.act(tv);
  }
  return 0;
}

LRESULT OnGetDialogCode(TreeView&, WPARAM, LPARAM) {
  return DLGC_WANTARROWS;
}

constexpr std::array kMessages{
    MessageEntry{WM_LBUTTONDOWN, OnLeftDown},
    MessageEntry{WM_LBUTTONDBLCLK, OnLeftDoubleTap},
    MessageEntry{WM_MOUSEMOVE, OnMouseMove},
    MessageEntry{WM_LBUTTONUP, OnLeftUp},
    MessageEntry{WM_CAPTURECHANGED, OnCaptureChanged},
    MessageEntry{WM_RBUTTONDOWN, OnRightDown},
    MessageEntry{WM_RBUTTONDBLCLK, OnRightDown},
    MessageEntry{WM_KEYDOWN, OnKeyDown},
    MessageEntry{WM_GETDLGCODE, OnGetDialogCode},
};

}  // namespace

std::span<const MessageEntry> InputMessages() {
  return kMessages;
}

}  // namespace kv::comctl::tree
