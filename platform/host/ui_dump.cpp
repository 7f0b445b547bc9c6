#include "host/ui_dump.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "access/tree_parts.h"
#include "base/output_file.h"
#include "base/text.h"
#include "comctl/command_bar.h"
#include "commctrl.h"
#include "commdlg/commdlg.h"
#include "gdi/gdi.h"
#include "host/ui_dump_controls.h"
#include "shell/shell.h"
#include "user/user.h"

namespace kv {

namespace {

// What a list view shows: its columns, and per row the cells in column order.
void DumpListView(HWND list, nlohmann::json& out) {
  nlohmann::json columns = nlohmann::json::array();
  std::vector<int> subItems;
  for (int c = 0;; ++c) {
    WCHAR text[256] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.pszText = text;
    column.cchTextMax = 256;
    if (SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(c),
                     reinterpret_cast<LPARAM>(&column)) == FALSE)
      break;
    columns.push_back({{"text", ToUtf8(text)}, {"width", column.cx}, {"format", column.fmt}});
    subItems.push_back(column.iSubItem);
  }
  nlohmann::json rows = nlohmann::json::array();
  auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    nlohmann::json cells = nlohmann::json::array();
    for (int subItem : subItems)
      cells.push_back(ToUtf8(access::parts::CellText(list, r, subItem)));
    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_STATE;
    item.iItem = r;
    item.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    rows.push_back({{"cells", std::move(cells)},
                    {"param", item.lParam},
                    {"selected", (item.state & LVIS_SELECTED) != 0}});
  }
  out["columns"] = std::move(columns);
  out["rows"] = std::move(rows);
}

HTREEITEM NextTreeNode(HWND tree, UINT relation, HTREEITEM from) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

// The nodes under first and its later siblings, each with its own children; deeper levels
// than any real tree has are left out rather than risk the stack.
nlohmann::json TreeNodes(HWND tree, HTREEITEM first, int depth) {
  constexpr int kDeepest = 64;
  nlohmann::json nodes = nlohmann::json::array();
  if (depth > kDeepest) return nodes;
  for (HTREEITEM node = first; node != nullptr; node = NextTreeNode(tree, TVGN_NEXT, node)) {
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE;
    item.hItem = node;
    item.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    nodes.push_back(
        {{"text", ToUtf8(access::parts::TreeText(tree, node))},
         {"image", item.iImage},
         {"param", item.lParam},
         {"expanded", (item.state & TVIS_EXPANDED) != 0},
         {"selected", (item.state & TVIS_SELECTED) != 0},
         {"children", TreeNodes(tree, NextTreeNode(tree, TVGN_CHILD, node), depth + 1)}});
  }
  return nodes;
}

void DumpTreeView(HWND tree, nlohmann::json& out) {
  out["nodes"] = TreeNodes(tree, NextTreeNode(tree, TVGN_ROOT, nullptr), 0);
}

// A menu's items in order, each popup with its own items.
nlohmann::json MenuItems(HMENU menu, int depth) {
  constexpr int kDeepest = 8;
  nlohmann::json items = nlohmann::json::array();
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count && depth <= kDeepest; ++i) {
    WCHAR text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE;
    info.dwTypeData = text;
    info.cch = 256;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) break;
    nlohmann::json item{{"text", ToUtf8(text)},
                        {"command", info.wID},
                        {"checked", (info.fState & MFS_CHECKED) != 0},
                        {"greyed", (info.fState & MFS_GRAYED) != 0},
                        {"separator", (info.fType & MFT_SEPARATOR) != 0}};
    if (info.hSubMenu != nullptr) item["items"] = MenuItems(info.hSubMenu, depth + 1);
    items.push_back(std::move(item));
  }
  return items;
}

// Where a menu bar item's titles are on the screen.
nlohmann::json MenuTitles(HWND bar, int item, const RECT& screen) {
  nlohmann::json titles = nlohmann::json::array();
  std::shared_ptr<comctl::CommandBar> state = comctl::BarOf(bar);
  if (state == nullptr || static_cast<std::size_t>(item) >= state->items.size()) return titles;
  for (const Rect& t : state->items[static_cast<std::size_t>(item)].titles) {
    Rect s = t.Offset(screen.left, screen.top);
    titles.push_back({s.left, s.top, s.right, s.bottom});
  }
  return titles;
}

// A command bar's items from the left, and the popups of its menu bar.
void DumpCommandBar(HWND bar, nlohmann::json& out) {
  nlohmann::json items = nlohmann::json::array();
  auto count = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  RECT screen{};
  GetWindowRect(bar, &screen);
  for (int i = 0; i < count; ++i) {
    TBBUTTON button{};
    RECT r{};
    SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
    SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    HMENU menu = CommandBar_GetMenu(bar, static_cast<WORD>(i));
    const char* kind = menu != nullptr                       ? "menubar"
                       : (button.fsStyle & TBSTYLE_SEP) != 0 ? "separator"
                                                             : "button";
    nlohmann::json item{
        {"kind", kind},
        {"command", button.idCommand},
        {"image", button.iBitmap},
        {"enabled", (button.fsState & TBSTATE_ENABLED) != 0},
        {"rect",
         {r.left + screen.left, r.top + screen.top, r.right + screen.left, r.bottom + screen.top}}};
    if (menu != nullptr) {
      item["menus"] = MenuItems(menu, 0);
      item["titles"] = MenuTitles(bar, i, screen);
    }
    items.push_back(std::move(item));
  }
  out["items"] = std::move(items);
}

// An open popup menu: its items and the highlighted one.
void DumpPopupMenu(HWND window, nlohmann::json& out) {
  user::OpenMenu open;
  if (!user::CurrentOpenMenu(open) || open.window != window) return;
  out["menu"] = MenuItems(open.menu, 0);
  out["highlighted"] = open.highlighted;
  nlohmann::json rows = nlohmann::json::array();
  for (const Rect& r : open.rows)
    rows.push_back({r.left, r.top, r.right, r.bottom});
  out["rows"] = std::move(rows);
}

// The platform's own controls are known from the start; others register theirs.
std::map<std::u16string, DumpHook>& Hooks() {
  static std::map<std::u16string, DumpHook> hooks{
      {FoldCase(WC_LISTVIEWW), DumpListView},
      {FoldCase(WC_TREEVIEWW), DumpTreeView},
      {FoldCase(u"ToolbarWindow32"), DumpCommandBar},
      {FoldCase(u"#32768"), DumpPopupMenu},
      {FoldCase(u"EDIT"), DumpEdit},
      {FoldCase(u"BUTTON"), DumpButton},
      {FoldCase(commdlg::kGridClass), DumpColourGrid},
      {FoldCase(commdlg::kSwatchClass), DumpColourSwatch},
      {FoldCase(commdlg::kFieldClass), DumpHslPart},
      {FoldCase(commdlg::kLumBarClass), DumpHslPart}};
  return hooks;
}

// A message box's answers as a script reads them, left to right: the id a tap on each gives.
nlohmann::json BoxButtons(const nlohmann::json& children) {
  std::vector<const nlohmann::json*> row;
  for (const auto& child : children) {
    if (child["class"] == "BUTTON") row.push_back(&child);
  }
  std::sort(row.begin(), row.end(), [](const nlohmann::json* a, const nlohmann::json* b) {
    return (*a)["rect"][0].get<int>() < (*b)["rect"][0].get<int>();
  });
  nlohmann::json buttons = nlohmann::json::array();
  for (const nlohmann::json* button : row)
    buttons.push_back({{"id", (*button)["id"]}, {"text", (*button)["text"]}});
  return buttons;
}

nlohmann::json DumpWindow(user::User& u, const user::Window& w) {
  Rect r = u.ScreenRect(w);
  nlohmann::json j;
  j["class"] = w.cls != nullptr ? ToUtf8(w.cls->name) : "";
  j["text"] = ToUtf8(w.text);
  j["id"] = w.id;
  j["rect"] = {r.left, r.top, r.right, r.bottom};
  j["visible"] = u.IsVisible(w);
  j["enabled"] = (w.style & WS_DISABLED) == 0;
  j["focus"] = u.focus() == w.handle;
  if (w.parent == u.desktop()) j["active"] = u.active() == w.handle;
  if (auto message = user::MessageBoxMessage(w.handle)) j["message"] = ToUtf8(*message);
  if (auto icon = user::MessageBoxIcon(w.handle)) j["icon"] = *icon;
  if (w.cls != nullptr) {
    auto hook = Hooks().find(FoldCase(w.cls->name));
    if (hook != Hooks().end()) hook->second(w.handle, j);
  }
  nlohmann::json children = nlohmann::json::array();
  for (HWND c : w.children) {
    if (const user::Window* cw = u.Find(c)) children.push_back(DumpWindow(u, *cw));
  }
  if (j.contains("message")) j["buttons"] = BoxButtons(children);
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

// Which picture a tray entry shows: the number of the icon resource it was loaded from, "image"
// for an icon made otherwise, "released" for a handle its owner has let go, null for none.
nlohmann::json TrayIconPicture(const gdi::Gdi* g, HICON icon) {
  if (icon == nullptr) return nullptr;
  if (g == nullptr || g->IconImage(icon) == nullptr) return "released";
  int resource = g->IconResource(icon);
  if (resource != 0) return resource;
  return "image";
}

nlohmann::json DumpTray(Platform& platform) {
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& icon : platform.shell->TrayIcons()) {
    const shell::TrayEntry& e = icon.entry;
    const user::Window* w = platform.user != nullptr ? platform.user->Find(e.window) : nullptr;
    nlohmann::json window = nullptr;
    if (w != nullptr) {
      window = {{"class", w->cls != nullptr ? ToUtf8(w->cls->name) : ""},
                {"text", ToUtf8(w->text)}};
    }
    entries.push_back(
        {{"window", std::move(window)},
         {"id", e.id},
         {"callbackMessage", e.callbackMessage},
         {"tip", ToUtf8(e.tip)},
         {"icon", TrayIconPicture(platform.gdi, e.icon)},
         {"rect", {icon.rect.left, icon.rect.top, icon.rect.right, icon.rect.bottom}}});
  }
  RECT box = platform.shell->TrayRect();
  return {{"rect", {box.left, box.top, box.right, box.bottom}}, {"entries", std::move(entries)}};
}

const std::pair<const char*, HandleKind> kCountedKinds[] = {
    {"windows", HandleKind::Window},
    {"dcs", HandleKind::Dc},
    {"brushes", HandleKind::Brush},
    {"fonts", HandleKind::Font},
    {"icons", HandleKind::Icon},
    {"files", HandleKind::File},
    {"mutexes", HandleKind::Mutex},
    {"menus", HandleKind::Menu},
    {"snapshots", HandleKind::Snapshot},
    {"processes", HandleKind::Process},
    // The other kinds as well, so that a leak of any of them shows in a long run.
    {"modules", HandleKind::Module},
    {"resources", HandleKind::Resource},
    {"resourceData", HandleKind::ResourceData},
    {"searches", HandleKind::Search},
    {"pens", HandleKind::Pen},
    {"bitmaps", HandleKind::Bitmap},
    {"accelerators", HandleKind::Accelerator},
    {"imageLists", HandleKind::ImageList},
    {"treeItems", HandleKind::TreeItem},
};

}  // namespace

void RegisterDumpHook(const std::u16string& className, DumpHook hook) {
  Hooks()[FoldCase(className)] = std::move(hook);
}

nlohmann::json DumpUi(Platform& platform) {
  nlohmann::json j;
  if (platform.gdi != nullptr) {
    j["screen"] = {{"width", platform.gdi->screen().width()},
                   {"height", platform.gdi->screen().height()}};
  }
  user::User* u = platform.user;
  if (u != nullptr) {
    nlohmann::json windows = nlohmann::json::array();
    for (HWND h : u->Find(u->desktop())->children) {
      if (const user::Window* w = u->Find(h)) windows.push_back(DumpWindow(*u, *w));
    }
    j["windows"] = std::move(windows);
  }
  if (platform.shell != nullptr) {
    nlohmann::json buttons = nlohmann::json::array();
    for (const auto& b : platform.shell->Buttons()) {
      buttons.push_back({{"text", ToUtf8(b.text)},
                         {"rect", {b.rect.left, b.rect.top, b.rect.right, b.rect.bottom}},
                         {"active", b.active}});
    }
    j["taskbar"] = {{"buttons", std::move(buttons)}, {"tray", DumpTray(platform)}};
    nlohmann::json documents = nlohmann::json::array();
    for (const auto& d : platform.shell->documents().requests()) {
      documents.push_back({{"verb", ToUtf8(d.verb)},
                           {"file", ToUtf8(d.file)},
                           {"hostPath", d.hostPath},
                           {"error", d.error},
                           {"launched", d.launched}});
    }
    j["documents"] = std::move(documents);
  }
  nlohmann::json live;
  for (const auto& [name, kind] : kCountedKinds)
    live[name] = platform.handles.Live(kind);
  j["handles"] = std::move(live);
  return j;
}

bool WriteUiDump(Platform& platform, const std::string& path, std::string& error) {
  return WriteOutputFile(path, DumpUi(platform).dump(2) + "\n", error);
}

}  // namespace kv
