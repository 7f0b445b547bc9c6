#include "win32/walk.h"

#include <commctrl.h>

#include <vector>

#include "win32/probe.h"

namespace kv::walk {

namespace {

// The program's commands, as its menus and command bar send them.
constexpr int CommandTerminate = 40024;
constexpr int CommandRefresh = 40008;
constexpr int CommandCzech = 40005;
constexpr int CommandEnglish = 40004;
constexpr int ColourButton = 1019;  // the Colours dialog's first colour: the tree's text
constexpr int GapItem = 8;          // a separator between the Refresh and Terminate buttons
constexpr int PageCount = 6;
constexpr const char* PageNames[PageCount] = {"power",   "system", "memory",
                                              "storage", "locale", "processes"};

POINT Centre(const RECT& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND ChildOfClass(HWND parent, const WCHAR* name) {
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (probe::IsClass(c, name)) return c;
  }
  return nullptr;
}

// The program's main window: the top-level window holding the category tree.
HWND MainWindow() {
  for (HWND w : probe::TopLevelWindows()) {
    if (ChildOfClass(w, WC_TREEVIEWW) != nullptr) return w;
  }
  return nullptr;
}

HWND Tree() {
  HWND main = MainWindow();
  return main != nullptr ? ChildOfClass(main, WC_TREEVIEWW) : nullptr;
}

HWND List() {
  HWND main = MainWindow();
  return main != nullptr ? ChildOfClass(main, WC_LISTVIEWW) : nullptr;
}

HWND Bar() {
  HWND main = MainWindow();
  return main != nullptr ? ChildOfClass(main, TEXT("ToolbarWindow32")) : nullptr;
}

std::vector<HWND> TopLevelOfClass(const WCHAR* name) {
  std::vector<HWND> found;
  for (HWND w : probe::TopLevelWindows()) {
    if (probe::IsClass(w, name)) found.push_back(w);
  }
  return found;
}

std::vector<HWND> Dialogs() {
  return TopLevelOfClass(TEXT("#32770"));
}

// The menu of the open popup, or null.
HMENU OpenMenu() {
  std::vector<HWND> popups = TopLevelOfClass(TEXT("#32768"));
  if (popups.empty()) return nullptr;
  return reinterpret_cast<HMENU>(SendMessageW(popups.front(), MN_GETHMENU, 0, 0));
}

// The popup of the menu bar's title, or null.
HMENU TitleMenu(int title) {
  HWND bar = Bar();
  HMENU menu = bar != nullptr ? CommandBar_GetMenu(bar, 0) : nullptr;
  return menu != nullptr ? GetSubMenu(menu, title) : nullptr;
}

// The title's popup is open as the keyboard opens it, its first item highlighted: Wine
// highlights the item a moment after the popup shows, and a reading taken between the two
// (as on a busy machine) would find no item highlighted.
bool MenuOfTitleOpen(int title) {
  HMENU open = OpenMenu();
  if (open == nullptr || open != TitleMenu(title)) return false;
  MENUITEMINFOW first{};
  first.cbSize = sizeof first;
  first.fMask = MIIM_STATE;
  return GetMenuItemInfoW(open, 0, TRUE, &first) != FALSE && (first.fState & MFS_HILITE) != 0;
}

HTREEITEM Node(HWND tree, HTREEITEM from, UINT relation) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

HTREEITEM PageNode(int page) {
  HWND tree = Tree();
  if (tree == nullptr) return nullptr;
  HTREEITEM node = Node(tree, Node(tree, nullptr, TVGN_ROOT), TVGN_CHILD);
  for (int i = 0; i < page && node != nullptr; ++i)
    node = Node(tree, node, TVGN_NEXT);
  return node;
}

std::basic_string<WCHAR> NodeText(HTREEITEM node) {
  WCHAR text[128] = {};
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_TEXT;
  item.hItem = node;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return text;
}

bool ScreenRectOfNode(HTREEITEM node, RECT& r) {
  HWND tree = Tree();
  *reinterpret_cast<HTREEITEM*>(&r) = node;
  if (tree == nullptr || !SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)))
    return false;
  MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return true;
}

bool ScreenRectOfCommand(int command, RECT& r) {
  HWND bar = Bar();
  if (bar == nullptr) return false;
  const auto index = static_cast<int>(SendMessageW(bar, TB_COMMANDTOINDEX, command, 0));
  if (index < 0 ||
      !SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
    return false;
  MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return true;
}

bool CommandEnabled(int command) {
  HWND bar = Bar();
  return bar != nullptr && SendMessageW(bar, TB_ISBUTTONENABLED, command, 0) != 0;
}

// The list's row of the test's process (its name in the first cell, and its number as the
// row's data when the walk knows it), or -1.
int RowOf(const Options& options) {
  HWND list = List();
  if (list == nullptr) return -1;
  const auto count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    WCHAR cell[MAX_PATH] = {};
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.pszText = cell;
    item.cchTextMax = MAX_PATH;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    if (lstrcmpiW(cell, options.process.c_str()) == 0 &&
        (options.processId == 0 || static_cast<DWORD>(item.lParam) == options.processId))
      return row;
  }
  return -1;
}

bool RowSelected(int row) {
  HWND list = List();
  return list != nullptr &&
         (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
          LVIS_SELECTED) != 0;
}

bool ScreenRectOfRow(int row, RECT& r) {
  HWND list = List();
  r.left = LVIR_BOUNDS;
  if (list == nullptr ||
      !SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)))
    return false;
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return true;
}

bool ScreenRectOfDialogItem(HWND dialog, int id, RECT& r) {
  HWND item = GetDlgItem(dialog, id);
  return item != nullptr && GetWindowRect(item, &r);
}

// A walk of steps, each waiting for its answer; the first that does not come ends it.
class Steps {
 public:
  explicit Steps(Hands& hands) : hands_(hands) {}

  bool Expect(const std::function<bool()>& done, const std::string& what) {
    if (!failed_.empty()) return false;
    if (!hands_.Until(done)) failed_ = what;
    return failed_.empty();
  }
  void Keep(const std::string& name) {
    if (failed_.empty()) hands_.Keep(name, probe::ProbeWindows());
  }
  bool TapAt(bool found, const RECT& r, const std::string& what) {
    if (!failed_.empty()) return false;
    if (!found) {
      failed_ = "no place to tap: " + what;
      return false;
    }
    hands_.Tap(Centre(r));
    return true;
  }
  void Key(UINT vk, bool alt = false) {
    if (failed_.empty()) hands_.Key(vk, alt);
  }
  const std::string& failed() const { return failed_; }

 private:
  Hands& hands_;
  std::string failed_;
};

void WalkPages(Steps& s) {
  for (int page = 1; page < PageCount; ++page) {
    RECT r{};
    HTREEITEM node = PageNode(page);
    s.TapAt(ScreenRectOfNode(node, r), r, std::string("the tree's node for ") + PageNames[page]);
    s.Expect(
        [&] {
          HWND tree = Tree();
          return tree != nullptr && Node(tree, nullptr, TVGN_CARET) == node;
        },
        std::string("the page ") + PageNames[page]);
    s.Keep(std::string("page-") + PageNames[page]);
  }
}

// On the Processes page: the test's process chosen, the terminate question, Yes, and the
// process gone from the list.
void EndTheProcess(Steps& s, const Options& process) {
  // A process that started after the page was filled shows once the page is refreshed.
  if (RowOf(process) < 0) {
    RECT refresh{};
    s.TapAt(ScreenRectOfCommand(CommandRefresh, refresh), refresh, "the Refresh button");
  }
  s.Expect([&] { return RowOf(process) >= 0; }, "the test's process in the list");
  // Scrolled to, as a user would scroll a long list to find it.
  SendMessageW(List(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(RowOf(process)), FALSE);
  RECT r{};
  s.TapAt(ScreenRectOfRow(RowOf(process), r), r, "the test's process");
  s.Expect([&] { return RowSelected(RowOf(process)) && CommandEnabled(CommandTerminate); },
           "the test's process chosen and Terminate enabled");
  s.TapAt(ScreenRectOfCommand(CommandTerminate, r), r, "the Terminate button");
  s.Expect([] { return Dialogs().size() == 1; }, "the terminate question");
  s.Keep("terminate-question");
  HWND box = Dialogs().empty() ? nullptr : Dialogs().front();
  s.TapAt(ScreenRectOfDialogItem(box, IDYES, r), r, "the question's Yes");
  s.Expect([&] { return Dialogs().empty() && RowOf(process) < 0; },
           "the question closed and the process gone");
  s.Keep("process-ended");
  // Back to a page both sides fill alike, for the readings that follow.
  HTREEITEM power = PageNode(0);
  s.TapAt(ScreenRectOfNode(power, r), r, "the tree's node for power");
  s.Expect(
      [&] {
        HWND tree = Tree();
        return tree != nullptr && Node(tree, nullptr, TVGN_CARET) == power;
      },
      "the page power again");
  // A pointer left over the tree would be under the Program menu, which the desktop's menu
  // would take as a pointer choosing one of its items: it goes to a gap of the bar.
  HWND bar = Bar();
  const bool gap = bar != nullptr &&
                   SendMessageW(bar, TB_GETITEMRECT, GapItem, reinterpret_cast<LPARAM>(&r)) != 0;
  if (gap) MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&r), 2);
  s.TapAt(gap, r, "a gap of the command bar");
}

void WalkMenus(Steps& s) {
  s.Key('P', true);
  s.Expect([] { return MenuOfTitleOpen(0); }, "the Program menu");
  s.Keep("menu-program");
  s.Key(VK_RIGHT);
  s.Expect([] { return MenuOfTitleOpen(1); }, "the Settings menu");
  s.Keep("menu-settings");
  s.Key(VK_RIGHT);
  s.Expect([] { return MenuOfTitleOpen(2); }, "the Help menu");
  s.Keep("menu-help");
  // The first Esc gives the keyboard back to the bar, the second leaves it.
  s.Key(VK_ESCAPE);
  s.Key(VK_ESCAPE);
  s.Expect([] { return OpenMenu() == nullptr; }, "the menus closed");
}

// Opens the Settings menu from the keyboard and chooses the item `downs` rows below English.
void ChooseSetting(Steps& s, int downs) {
  s.Key('P', true);
  s.Expect([] { return MenuOfTitleOpen(0); }, "the Program menu");
  s.Key(VK_RIGHT);
  s.Expect([] { return MenuOfTitleOpen(1); }, "the Settings menu");
  for (int i = 0; i < downs; ++i)
    s.Key(VK_DOWN);
  s.Key(VK_RETURN);
}

void CloseDialog(Steps& s, std::size_t remaining, const std::string& what) {
  s.Key(VK_ESCAPE);
  s.Expect([remaining] { return Dialogs().size() == remaining; }, what + " closed");
}

void WalkDialogs(Steps& s) {
  ChooseSetting(s, 3);
  s.Expect([] { return Dialogs().size() == 1; }, "the Options dialog");
  s.Keep("options");
  CloseDialog(s, 0, "the Options dialog");

  ChooseSetting(s, 2);
  s.Expect([] { return Dialogs().size() == 1; }, "the Colours dialog");
  s.Keep("colours");
  RECT r{};
  HWND colours = Dialogs().empty() ? nullptr : Dialogs().front();
  s.TapAt(ScreenRectOfDialogItem(colours, ColourButton, r), r, "the first colour button");
  s.Expect([] { return Dialogs().size() == 2; }, "the colour picker");
  s.Keep("picker");
  CloseDialog(s, 1, "the colour picker");
  CloseDialog(s, 0, "the Colours dialog");

  s.Key('P', true);
  s.Expect([] { return MenuOfTitleOpen(0); }, "the Program menu");
  s.Key(VK_LEFT);
  s.Expect([] { return MenuOfTitleOpen(2); }, "the Help menu");
  s.Key('A');
  s.Expect([] { return Dialogs().size() == 1; }, "the About box");
  s.Keep("about");
  CloseDialog(s, 0, "the About box");
}

void SwitchLanguage(Steps& s, int command, const WCHAR* powerName, const std::string& name) {
  RECT r{};
  s.TapAt(ScreenRectOfCommand(command, r), r, "the language button");
  s.Expect([powerName] { return NodeText(PageNode(0)) == powerName; }, "the switch to " + name);
  s.Keep(name);
}

}  // namespace

std::string Walk(Hands& hands, const Options& options) {
  Steps s(hands);
  s.Expect(
      [] {
        HWND list = List();
        return Bar() != nullptr && list != nullptr &&
               SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0;
      },
      "the main window with its Power page");
  s.Keep("page-power");
  WalkPages(s);
  EndTheProcess(s, options);
  WalkMenus(s);
  WalkDialogs(s);
  SwitchLanguage(s, CommandCzech, TEXT("Napájení"), "czech");
  // The Czech titles have no letters to open them by: F10 puts the keyboard on the bar.
  s.Key(VK_F10);
  s.Key(VK_DOWN);
  s.Expect([] { return MenuOfTitleOpen(0); }, "the Czech Program menu");
  s.Keep("czech-menu-program");
  s.Key(VK_ESCAPE);
  s.Key(VK_ESCAPE);
  s.Expect([] { return OpenMenu() == nullptr; }, "the Czech menus closed");
  SwitchLanguage(s, CommandEnglish, TEXT("Power"), "english");
  return s.failed();
}

void Leave(Hands& hands) {
  hands.Key('P', true);
  hands.Until([] { return MenuOfTitleOpen(0); });
  hands.Key('X');
}

}  // namespace kv::walk
