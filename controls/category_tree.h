// The category tree: the platform's tree view with the root node and the six categories, each
// node carrying the page it stands for. A right click selects the node under it; the tree is
// drawn in the configured colours through custom draw.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "controls/control_wrapper.h"

class CategoryTree : public ControlWrapper {
 public:
  void Create(HWND parentWindow, HINSTANCE moduleInstance, int newX, int newY, DWORD extraStyle);
  // Replaces the tree's image list by a new, empty one (not attached, and the old one is kept).
  void NewImageList();
  HTREEITEM AddNode(LPCWSTR text, HTREEITEM parentNode, LPARAM param, int image);
  bool RenameNode(HTREEITEM node, LPCWSTR text);
  // The parameter of the node the last accepted selection change selected; 0 (the Power page)
  // when the tree cannot read that node.
  LPARAM SelectedParam() const;
  // True when the notification is the tree's; then action and value say what it reported.
  bool DecodeNotification(const NMHDR* notification, int& action, int& value);
  LRESULT CustomDraw(NMTVCUSTOMDRAW* draw, COLORREF text, COLORREF background, HBRUSH brush) const;

  HIMAGELIST imageList = nullptr;
  TVITEMW LastSelectedItem{};
  BYTE SuppressNextSelection = 0;

 private:
  int SelectNodeUnderPointer();
};

extern CategoryTree MainTree;
