// One node of a tree view. The nodes of every tree live in the common controls' handle table
// (HandleKind::TreeItem) and an HTREEITEM is the node's value there, so the handle of a deleted
// node is refused, and a node of another tree is told apart by the window it belongs to.
#pragma once

#include <string>
#include <vector>

#include "commctrl.h"

namespace kv::comctl {

struct TreeNode {
  HWND tree = nullptr;
  HTREEITEM handle = nullptr;
  TreeNode* parent = nullptr;  // the tree's hidden root for the top level
  std::vector<TreeNode*> children;
  std::u16string text;
  int image = 0;
  int selectedImage = 0;
  LPARAM param = 0;
  bool expanded = false;
  bool expandedOnce = false;
  int depth = 0;        // 0 for the top level
  int row = -1;         // among the rows shown; holds while every ancestor is expanded
  int labelWidth = -1;  // the text's width, measured when first needed
};

}  // namespace kv::comctl
