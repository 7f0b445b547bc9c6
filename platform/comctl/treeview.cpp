// The tree view's class and window procedure, and the state every treeview*.cpp file reads:
// the nodes behind handles, the rows shown, and the sizes rows take. The state is made with the
// window; the nodes go with it.
#include <algorithm>
#include <utility>

#include "comctl/treeview.h"
#include "user/user.h"

namespace kv::comctl {

namespace tree {

namespace {

// The font's line with room above and below, and never less than the icon with a margin.
constexpr int kRowPadding = 4;
constexpr int kMinItemHeight = 17;
constexpr int kFallbackFontHeight = 13;

// Depth first through the expanded nodes, without recursion: a tree may be as deep as a
// program makes it.
void CollectRows(TreeNode& root, std::vector<TreeNode*>& rows) {
  rows.clear();
  std::vector<std::pair<TreeNode*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    TreeNode* node = stack.back().first;
    std::size_t next = stack.back().second++;
    if (next >= node->children.size()) {
      stack.pop_back();
      continue;
    }
    TreeNode* child = node->children[next];
    child->row = static_cast<int>(rows.size());
    rows.push_back(child);
    if (child->expanded && !child->children.empty()) stack.emplace_back(child, 0);
  }
}

LRESULT TreeViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunControlMessage<TreeView>(window, message, wParam, lParam,
                                     {ItemMessages(), ViewMessages(), InputMessages()},
                                     {.destroying = DropAllNodes});
}

}  // namespace

TreeView::TreeView(HWND w) : window(w), fontHeight(FontLineHeight(w, kFallbackFontHeight)) {
  root.tree = w;
  root.expanded = true;
  root.depth = -1;
}

TreeNode* TreeView::NodeOf(HTREEITEM item) const {
  Comctl* comctl = Current();
  TreeNode* node = comctl != nullptr ? comctl->treeNodes().Get(FromHandle(item)) : nullptr;
  return node != nullptr && node->tree == window ? node : nullptr;
}

const std::vector<TreeNode*>& TreeView::Rows() {
  if (rowsStale_) {
    CollectRows(root, rows_);
    rowsStale_ = false;
  }
  return rows_;
}

int TreeView::RowOf(const TreeNode* node) {
  if (node == nullptr || node == &root) return -1;
  for (const TreeNode* p = node->parent; p != &root; p = p->parent) {
    if (!p->expanded) return -1;
  }
  Rows();
  return node->row;
}

SIZE TreeView::IconSize() const {
  // Looked up in the table rather than asked through the API, which would set the last error
  // for a list the program has destroyed.
  Comctl* comctl = Current();
  const ImageList* list =
      comctl != nullptr ? comctl->imageLists().Get(FromHandle(images)) : nullptr;
  return list != nullptr ? SIZE{list->cx, list->cy} : SIZE{0, 0};
}

int TreeView::ItemHeight() const {
  return std::max({kMinItemHeight, fontHeight + kRowPadding, static_cast<int>(IconSize().cy) + 1});
}

void RowsChanged(TreeView& tv) {
  tv.rowsStale_ = true;
  ++tv.revision;
}

bool IsUnder(const TreeNode* node, const TreeNode* ancestor) {
  if (node == nullptr) return false;
  for (const TreeNode* p = node->parent; p != nullptr; p = p->parent) {
    if (p == ancestor) return true;
  }
  return false;
}

}  // namespace tree

void RegisterTreeViewClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = tree::TreeViewProc;
  wc.lpszClassName = WC_TREEVIEWW;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::comctl
