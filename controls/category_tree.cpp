#include "controls/category_tree.h"

CategoryTree MainTree;

namespace {

constexpr DWORD TreeStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
constexpr int IconSize = 16;

}  // namespace

void CategoryTree::Create(HWND parentWindow, HINSTANCE moduleInstance, int newX, int newY,
                          DWORD extraStyle) {
  CreateControl(WC_TREEVIEWW, TreeStyle | extraStyle, parentWindow, moduleInstance, newX, newY);
  SuppressNextSelection = 0;
}

void CategoryTree::NewImageList() {
  imageList = ImageList_Create(IconSize, IconSize, ILC_COLORDDB, 0, 0);
  ImageList_SetBkColor(imageList, 0x00FFFFFF);
}

HTREEITEM CategoryTree::AddNode(LPCWSTR text, HTREEITEM parentNode, LPARAM param, int image) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parentNode;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;
  insert.item.pszText = Writable(text);
  insert.item.cchTextMax = lstrlenW(text);
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  insert.item.lParam = param;
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(window, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

bool CategoryTree::RenameNode(HTREEITEM node, LPCWSTR text) {
  TVITEMW item{};
  item.mask = TVIF_TEXT | TVIF_HANDLE;
  item.hItem = node;
  item.pszText = Writable(text);
  item.cchTextMax = lstrlenW(text);
  return SendMessageW(window, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != 0;
}

LPARAM CategoryTree::SelectedParam() const {
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_PARAM;
  item.hItem = LastSelectedItem.hItem;
  if (!SendMessageW(window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

int CategoryTree::SelectNodeUnderPointer() {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  TVHITTESTINFO hit{};
  hit.pt = point;
  auto node = reinterpret_cast<HTREEITEM>(
      SendMessageW(window, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if ((hit.flags & TVHT_ONITEM) == 0) return 0;
  SendMessageW(window, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node));
  // Set only now: the selection change the request itself reported was decoded normally.
  SuppressNextSelection = 1;
  return 1;
}

bool CategoryTree::DecodeNotification(const NMHDR* notification, int& action, int& value) {
  if (notification == nullptr || notification->hwndFrom != window) return false;
  action = ActionNone;
  value = 0;
  switch (notification->code) {
    case TVN_SELCHANGEDW:
      if (SuppressNextSelection != 0) {
        SuppressNextSelection = 0;
        break;
      }
      LastSelectedItem = reinterpret_cast<const NMTREEVIEWW*>(notification)->itemNew;
      action = ActionSelectionChanged;
      break;
    case NM_CUSTOMDRAW: action = ActionCustomDraw; break;
    case NM_RCLICK:
      action = ActionTreeRightClick;
      value = SelectNodeUnderPointer();
      break;
    default: break;
  }
  return true;
}

LRESULT CategoryTree::CustomDraw(NMTVCUSTOMDRAW* draw, COLORREF text, COLORREF background,
                                 HBRUSH brush) const {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
      RECT client{};
      GetClientRect(window, &client);
      FillRect(draw->nmcd.hdc, &client, brush);
      SetBkColor(draw->nmcd.hdc, background);
      return CDRF_NOTIFYITEMDRAW;
    }
    case CDDS_ITEMPREPAINT:
      // A node in any state (the selected one) keeps the platform's colours.
      if (draw->nmcd.uItemState == 0) {
        draw->clrText = text;
        draw->clrTextBk = background;
      }
      return CDRF_NEWFONT;
    default: return CDRF_DODEFAULT;
  }
}
