// Reading the program's list and tree back through their control messages, as a user reads
// the screen, and tapping a tree node where it is drawn.
#pragma once

#include <commctrl.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/program_harness.h"

namespace kv::test {

inline int ListRowCount(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
}

inline int ListColumnCount(HWND list) {
  int n = 0;
  for (;; ++n) {
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(&c)))
      return n;
  }
}

struct ListColumn {
  std::u16string text;
  int width = 0;
  int format = 0;
};

inline ListColumn ListColumnAt(HWND list, int index) {
  WCHAR text[64] = {};
  LVCOLUMNW c{};
  c.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_FMT;
  c.pszText = text;
  c.cchTextMax = 64;
  SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&c));
  return {text, c.cx, c.fmt};
}

inline std::u16string ListCell(HWND list, int row, int column) {
  WCHAR text[256] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

// Every cell of the first `columns` columns, row by row.
inline std::vector<std::vector<std::u16string>> ListCells(HWND list, int columns) {
  std::vector<std::vector<std::u16string>> rows;
  for (int r = 0; r < ListRowCount(list); ++r) {
    rows.emplace_back();
    for (int c = 0; c < columns; ++c)
      rows.back().push_back(ListCell(list, r, c));
  }
  return rows;
}

// A node's label, as the tree gives it out (up to 63 characters).
inline std::u16string TreeNodeText(HWND tree, HTREEITEM node) {
  WCHAR text[64] = {};
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT;
  item.hItem = node;
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return text;
}

// A node's label rectangle in tree coordinates; the request carries the node in the rectangle.
inline RECT TreeNodeRect(HWND tree, HTREEITEM node) {
  RECT r{};
  auto raw = reinterpret_cast<std::uintptr_t>(node);
  std::memcpy(&r, &raw, sizeof(raw));
  SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  return r;
}

// The middle of a node's label on the screen.
inline POINT TreeNodeOnScreen(HWND tree, HTREEITEM node) {
  RECT r = TreeNodeRect(tree, node);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(tree, &p);
  return p;
}

inline void TapTreeNode(ProgramHarness& h, HWND tree, HTREEITEM node) {
  POINT p = TreeNodeOnScreen(tree, node);
  h.driver().Tap(p.x, p.y);
}

}  // namespace kv::test

namespace kv::test {

// Scrolls a list row into view and taps the middle of it, as a user picks a row.
inline void TapListRow(ProgramHarness& h, HWND list, int row) {
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(list, &p);
  h.driver().Tap(p.x, p.y);
}

// Taps the middle of a window, a button say.
inline void TapWindow(ProgramHarness& h, HWND window) {
  RECT r = h.ScreenRect(window);
  h.driver().Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The row carrying the parameter, or -1.
inline int ListRowWithParam(HWND list, LPARAM param) {
  LVFINDINFOW find{};
  find.flags = LVFI_PARAM;
  find.lParam = param;
  return static_cast<int>(
      SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

inline LPARAM ListRowParam(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}

}  // namespace kv::test
