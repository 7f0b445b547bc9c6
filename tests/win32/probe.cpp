/*
 * Turns live windows into JSON by sending them the messages their controls answer. ProbeWindows
 * takes the visible top-level windows of the current process and hands each to ReadWindow, which
 * records the common facts, lets the readers in the Readers table add keys for the window's class,
 * and recurses into the children. List, tree, menu and toolbar contents are asked for item by
 * item, with text fetched into fixed buffers and converted by Utf8. No state is kept between
 * calls, so a reading shows the windows as they are while it runs.
 */
#include "win32/probe.h"

#include <commctrl.h>

#include <vector>

namespace kv::probe {

namespace {

// Counted in WCHARs with the terminating zero, so a longer text arrives cut.
constexpr int TextCapacity = 512;
// Bounds the recursion through tree nodes, submenus and child windows alike; what lies deeper is
// left out without a mark.
constexpr int DeepestTree = 16;

// Four numbers, the edges and not a width and height.
nlohmann::json RectJson(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// LVM_GETITEMTEXT takes the row in wParam and the rest in the structure. The buffer starts zeroed,
// so a cell the control doesn't fill reads as empty text.
std::basic_string<WCHAR> ListCell(HWND list, int row, int subItem) {
  WCHAR text[TextCapacity] = {};
  LVITEMW item{};
  item.iSubItem = subItem;
  item.pszText = text;
  item.cchTextMax = TextCapacity;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

void ReadList(HWND list, nlohmann::json& out) {
  nlohmann::json columns = nlohmann::json::array();
  std::vector<int> subItems;
  // The columns are not counted beforehand: the index rises until the list refuses one.
  for (int c = 0;; ++c) {
    WCHAR text[TextCapacity] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.pszText = text;
    column.cchTextMax = TextCapacity;
    if (!SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c),
                      reinterpret_cast<LPARAM>(&column)))
      break;
    // The low two bits of the format are the alignment: 0 left, 1 right, 2 centre. A right-aligned
    // column with an image flag, 0x801, is thus recorded as 1.
    columns.push_back({{"text", Utf8(text)}, {"width", column.cx}, {"format", column.fmt & 3}});
    subItems.push_back(column.iSubItem);
  }
  nlohmann::json rows = nlohmann::json::array();
  const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    nlohmann::json cells = nlohmann::json::array();
    // Cells are fetched by each column's subitem index, which need not equal its position, so they
    // line up with "columns".
    for (int subItem : subItems)
      cells.push_back(Utf8(ListCell(list, r, subItem)));
    LVITEMW item{};
    item.mask = LVIF_STATE;
    item.iItem = r;
    // The control reports only the state bits asked for here.
    item.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    rows.push_back({{"cells", std::move(cells)}, {"selected", (item.state & LVIS_SELECTED) != 0}});
  }
  // Both keys are written even when empty; the comparison looks for "columns" and then reads
  // "rows" unasked.
  out["columns"] = std::move(columns);
  out["rows"] = std::move(rows);
}

// A header's items: the titles of its list's columns, as a reader of the header meets them.
void ReadHeader(HWND header, nlohmann::json& out) {
  nlohmann::json titles = nlohmann::json::array();
  const auto count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    WCHAR text[TextCapacity] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = text;
    item.cchTextMax = TextCapacity;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    // The header's alignment sits in the same two low bits as a list column's, so both use the
    // same numbers.
    titles.push_back({{"text", Utf8(text)}, {"width", item.cxy}, {"format", item.fmt & 3}});
  }
  out["titles"] = std::move(titles);
}

HTREEITEM NextNode(HWND tree, UINT relation, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

// Walks the siblings from `first` in a loop and recurses only for children, so depth counts levels
// and a long row of siblings costs no stack. A null `first`, as for a leaf or an empty tree, gives
// an empty array.
nlohmann::json TreeNodes(HWND tree, HTREEITEM first, int depth) {
  nlohmann::json nodes = nlohmann::json::array();
  if (depth > DeepestTree) return nodes;
  for (HTREEITEM node = first; node != nullptr; node = NextNode(tree, TVGN_NEXT, node)) {
    WCHAR text[TextCapacity] = {};
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    item.hItem = node;
    item.pszText = text;
    item.cchTextMax = TextCapacity;
    item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    nodes.push_back({{"text", Utf8(text)},
                     {"image", item.iImage},
                     {"expanded", (item.state & TVIS_EXPANDED) != 0},
                     {"selected", (item.state & TVIS_SELECTED) != 0},
                     {"children", TreeNodes(tree, NextNode(tree, TVGN_CHILD, node), depth + 1)}});
  }
  return nodes;
}

void ReadTree(HWND tree, nlohmann::json& out) {
  out["nodes"] = TreeNodes(tree, NextNode(tree, TVGN_ROOT, nullptr), 0);
}

// A menu's items; `open` for the menu an open popup shows, whose highlighted item counts.
nlohmann::json MenuItems(HMENU menu, bool open, int depth) {
  nlohmann::json items = nlohmann::json::array();
  // A failed count is -1, which skips the loop and leaves an empty array.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && depth < DeepestTree; ++i) {
    WCHAR text[TextCapacity] = {};
    // Built afresh for each item because GetMenuItemInfo writes the text's length back into cch; a
    // reused structure would offer too small a buffer next time.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    info.dwTypeData = text;
    info.cch = TextCapacity;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) break;
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    nlohmann::json item{{"text", separator ? std::string() : Utf8(text)},
                        {"checked", (info.fState & MFS_CHECKED) != 0},
                        {"greyed", (info.fState & MFS_GRAYED) != 0},
                        {"separator", separator}};
    // A popup's item carries no command of its own (Windows gives its menu's handle there).
    if (info.hSubMenu != nullptr) {
      // Submenus are read as not open, so their items carry no "highlighted" key, whatever the
      // parent has.
      item["items"] = MenuItems(info.hSubMenu, false, depth + 1);
    } else if (!separator) {
      item["command"] = info.wID;
    }
    if (open) item["highlighted"] = (info.fState & MFS_HILITE) != 0;
    items.push_back(std::move(item));
  }
  return items;
}

void ReadCommandBar(HWND bar, nlohmann::json& out) {
  nlohmann::json items = nlohmann::json::array();
  const auto count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
    RECT r{};
    SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    // A RECT is handled as its two corner points, moved from the bar's client area to the screen.
    MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // The menu decides the kind before the style does: an item that holds one is a "menubar"
    // whatever its style bits say.
    HMENU menu = CommandBar_GetMenu(bar, static_cast<WORD>(i));
    const char* kind = menu != nullptr                       ? "menubar"
                       : (button.fsStyle & TBSTYLE_SEP) != 0 ? "separator"
                                                             : "button";
    nlohmann::json item{{"kind", kind},
                        {"command", button.idCommand},
                        {"image", button.iBitmap},
                        {"enabled", (button.fsState & TBSTATE_ENABLED) != 0},
                        {"rect", RectJson(r)}};
    if (menu != nullptr) item["menus"] = MenuItems(menu, false, 0);
    items.push_back(std::move(item));
  }
  out["items"] = std::move(items);
}

void ReadPopupMenu(HWND popup, nlohmann::json& out) {
  auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  // Without a menu handle the key is left out, and the comparison takes that for an empty menu.
  if (menu != nullptr) out["menu"] = MenuItems(menu, true, 0);
}

void ReadButton(HWND button, nlohmann::json& out) {
  const LONG style = GetWindowLongW(button, GWL_STYLE);
  out["buttonType"] = style & BS_TYPEMASK;
  // Only BST_CHECKED counts, so a three-state button in its indeterminate state reads as not
  // checked.
  out["checked"] = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A dialog's control in dialog units of its dialog, as its template gives it.
nlohmann::json DialogUnits(HWND dialog, HWND control) {
  // A rectangle of 4 by 8 dialog units is one base unit each way, so mapping it gives the dialog
  // font's base units in pixels.
  RECT base{0, 0, 4, 8};
  MapDialogRect(dialog, &base);
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  // Must come before x and y are called, as both divide by these.
  if (base.right <= 0 || base.bottom <= 0) return nullptr;
  // The nearest unit: MapDialogRect rounds each edge to the nearest pixel.
  const auto x = [&](LONG v) { return (v * 4 * 2 + base.right) / (2 * base.right); };
  // Adding half the divisor rounds where plain division would cut. With a base of 16, pixel 25 is
  // 12.5 units: (25 * 16 + 16) / 32 = 13.
  const auto y = [&](LONG v) { return (v * 8 * 2 + base.bottom) / (2 * base.bottom); };
  return {x(r.left), y(r.top), x(r.right), y(r.bottom)};
}

struct Reader {
  const WCHAR* className;
  void (*read)(HWND window, nlohmann::json& out);
};
// A window whose class isn't listed gets the common facts only. Each reader writes keys of its
// own, so none overwrites another's.
const Reader Readers[] = {
    {WC_LISTVIEWW, ReadList},        {WC_HEADERW, ReadHeader},
    {WC_TREEVIEWW, ReadTree},        {TEXT("ToolbarWindow32"), ReadCommandBar},
    {TEXT("#32768"), ReadPopupMenu}, {TEXT("Button"), ReadButton},
};

nlohmann::json ReadWindow(HWND window, int depth) {
  RECT r{};
  GetWindowRect(window, &r);
  nlohmann::json j{{"class", Utf8(ClassName(window))},
                   {"text", Utf8(WindowText(window))},
                   {"id", GetDlgCtrlID(window)},
                   {"rect", RectJson(r)},
                   {"visible", IsWindowVisible(window) != FALSE},
                   {"enabled", IsWindowEnabled(window) != FALSE}};
  for (const Reader& reader : Readers) {
    if (IsClass(window, reader.className)) reader.read(window, j);
  }
  HWND parent = GetParent(window);
  // For a top-level window GetParent may return its owner, so a dialog opened from another dialog
  // would pass for its control; the depth test keeps it out.
  if (parent != nullptr && IsClass(parent, TEXT("#32770")) && depth > 0)
    j["dialogUnits"] = DialogUnits(parent, window);
  nlohmann::json children = nlohmann::json::array();
  if (depth < DeepestTree) {
    // Goes through the children in Z order, which the comparison checks. Hidden ones are included,
    // with "visible" false.
    for (HWND c = GetWindow(window, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
      children.push_back(ReadWindow(c, depth + 1));
  }
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

}  // namespace

std::string Utf8(const WCHAR* text, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    // Going through 16 bits keeps a code unit from being sign-extended or carrying higher bits,
    // whatever type WCHAR is.
    auto c = static_cast<unsigned>(static_cast<std::uint16_t>(text[i]));
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
      const auto low = static_cast<unsigned>(static_cast<std::uint16_t>(text[i + 1]));
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // extra step of i keeps the low half from being encoded again.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // For á, 0xE1, the two bytes are 0xC0 | 3 = C3 and 0x80 | 0x21 = A1.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf8(const std::basic_string<WCHAR>& text) {
  return Utf8(text.data(), text.size());
}

// A length of 0 stands for no text as well as for failure, and both give an empty string.
std::basic_string<WCHAR> WindowText(HWND window) {
  WCHAR text[TextCapacity] = {};
  const int n = GetWindowTextW(window, text, TextCapacity);
  return {text, static_cast<std::size_t>(n > 0 ? n : 0)};
}

std::basic_string<WCHAR> ClassName(HWND window) {
  WCHAR name[TextCapacity] = {};
  const int n = GetClassNameW(window, name, TextCapacity);
  return {name, static_cast<std::size_t>(n > 0 ? n : 0)};
}

bool IsClass(HWND window, const WCHAR* name) {
  return lstrcmpiW(ClassName(window).c_str(), name) == 0;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> windows;
  const DWORD self = GetCurrentProcessId();
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr;
       w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    // Windows of other processes share the desktop and are passed over, as are this one's hidden
    // ones.
    if (owner == self && IsWindowVisible(w)) windows.push_back(w);
  }
  return windows;
}

nlohmann::json ProbeWindows() {
  nlohmann::json windows = nlohmann::json::array();
  for (HWND w : TopLevelWindows())
    windows.push_back(ReadWindow(w, 0));
  return {{"windows", std::move(windows)}};
}

}  // namespace kv::probe
