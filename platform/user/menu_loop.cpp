// The menu loop: a menu bar's popups as drop-down windows over everything else, driven by the
// pointer and the keys inside a nested modal loop, and the keys that start it.
#include <algorithm>

#include "base/text.h"
#include "user/menu_draw.h"
#include "user/user_impl.h"

namespace kv::user {

// State of one run of the menus. It lives on TrackMenuBar's stack frame and is reached through
// impl().menuLoop, so the popup's window procedure and the functions at the end of the file see it
// only while the modal loop runs. Filter turns pointer and key messages into calls that change it.
// Setting done ends the loop; chosen and command carry the pick out, and it is posted to the owner
// once the popup is closed.
struct MenuLoop {
  HWND owner = nullptr;
  MenuBarView bar;
  // True when keys started the menus: Escape then backs out of an open popup to the bar before it
  // ends the loop.
  bool keyboard = false;
  int title = -1;  // the title shown pressed
  HMENU popup = nullptr;
  HWND window = nullptr;  // the open popup's window
  MenuLayout layout;
  int selected = -1;
  bool buttonDown = false;
  bool done = false;
  bool chosen = false;
  UINT command = 0;
  // Alt or F10 pressed with nothing else: its release ends the menus and is taken here, since
  // the window's default processing would put the keyboard on the bar again.
  WPARAM leavingKey = 0;
  // The screen the popups were placed on: one of another size may no longer hold them.
  int screenWidth = 0;
  int screenHeight = 0;
};

namespace {

constexpr char16_t kPopupClass[] = u"#32768";

// Null unless the window is the popup on show. ClosePopup clears loop.window before destroying the
// window, and OpenPopup sets it only after creation, so messages sent during either find no loop
// and draw nothing.
MenuLoop* LoopOf(HWND window) {
  User* u = Current();
  MenuLoop* loop = u != nullptr ? u->impl().menuLoop : nullptr;
  return loop != nullptr && loop->window == window ? loop : nullptr;
}

LRESULT PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      MenuLoop* loop = LoopOf(window);
      User* u = Current();
      const Menu* menu = loop != nullptr ? u->menus().Get(FromHandle(loop->popup)) : nullptr;
      if (dc != nullptr && menu != nullptr) PaintMenu(dc, *menu, loop->layout, loop->selected);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case MN_GETHMENU: {
      const MenuLoop* loop = LoopOf(window);
      return loop != nullptr ? reinterpret_cast<LRESULT>(loop->popup) : 0;
    }
    case WM_CLOSE: return 0;       // the loop closes its popups
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

void EnsurePopupClass(User& u) {
  if (u.impl().FindClass(kPopupClass) != nullptr) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = kPopupClass;
  RegisterBuiltInClass(wc);
}

// Callers look the handle up afresh instead of keeping a Menu pointer across messages, since a
// handler may destroy the menu meanwhile; null then means it is gone.
Menu* LiveMenu(HMENU menu) {
  User* u = Current();
  return u != nullptr ? u->menus().Get(FromHandle(menu)) : nullptr;
}

// The owner may change its menu while the loop runs, so the items and the title rectangles can
// differ in number. The smaller count keeps an index valid in both: 5 items with 4 rectangles give
// 4.
int TitleCount(const MenuLoop& loop) {
  const Menu* bar = LiveMenu(loop.bar.menu);
  if (bar == nullptr) return 0;
  return static_cast<int>(std::min(bar->items.size(), loop.bar.titles.size()));
}

void ShowHot(MenuLoop& loop, int title) {
  loop.title = title;
  ReportAccess(AccessChange::Menus, nullptr);
  if (loop.bar.showHot) loop.bar.showHot(title);
}

// Leaves loop.title alone, so the bar can keep its pressed title with no popup open. Calling it
// with nothing open is harmless.
void ClosePopup(MenuLoop& loop) {
  HWND window = loop.window;
  loop.window = nullptr;
  loop.popup = nullptr;
  loop.selected = -1;
  ReportAccess(AccessChange::Menus, nullptr);
  if (IsWindow(window)) DestroyWindow(window);
}

void Redraw(const MenuLoop& loop) {
  ReportAccess(AccessChange::Menus, nullptr);
  if (loop.window != nullptr) InvalidateRect(loop.window, nullptr, FALSE);
}

// The next item from `from` in direction step (1 or -1) that can be chosen, wrapping; -1
// when there is none.
int NextChoosable(const Menu& menu, int from, int step) {
  auto n = static_cast<int>(menu.items.size());
  for (int k = 1; k <= n; ++k) {
    // The remainder of a negative number is negative in C++, hence the second step: with 4 items,
    // from 0 and step -1, -1 becomes 3. Starting from -1 with step 1 tries item 0 first.
    int i = ((from + step * k) % n + n) % n;
    if (menu.items[static_cast<std::size_t>(i)].Choosable()) return i;
  }
  return -1;
}

// Where a popup of the size goes under its title, kept on the screen: flipped above the
// title when there is no room below, moved left when it would leave the right edge.
Rect PlacePopup(const Rect& title, int width, int height) {
  int screenW = GetSystemMetrics(SM_CXSCREEN);
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  int x = title.left;
  int y = title.bottom;
  // On a screen 240 high, a title from 214 to 240 and a popup 100 high would reach 340, so the
  // popup goes to 114, ending where the title starts.
  if (y + height > screenH && title.top - height >= 0) y = title.top - height;
  // Fits neither below nor above: it rests on the bottom edge and covers the title, or starts at 0
  // when taller than the screen.
  if (y + height > screenH) y = std::max(0, screenH - height);
  if (x + width > screenW) x = screenW - width;
  // Clamped last, so a popup wider than the screen keeps its left edge in view.
  x = std::max(0, x);
  return {x, y, x + width, y + height};
}

// A title without a submenu stays pressed with nothing open. The pointer opens popups with no row
// selected, the keys with the first choosable one.
void OpenPopup(MenuLoop& loop, int title, bool selectFirst) {
  ClosePopup(loop);
  ShowHot(loop, title);
  HMENU popup = GetSubMenu(loop.bar.menu, title);
  if (popup == nullptr) return;
  // The owner may fill, grey or even destroy the menu in answer to this, so the popup is measured
  // only afterwards, and the menu, the loop's end and the title's index are checked again.
  SendMessageW(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
               MAKELPARAM(title, FALSE));
  User* u = Current();
  const Menu* menu = LiveMenu(popup);
  if (u == nullptr || menu == nullptr || loop.done || title >= TitleCount(loop)) return;
  loop.layout = LayOutMenu(*menu);
  Rect at = PlacePopup(loop.bar.titles[static_cast<std::size_t>(title)], loop.layout.width,
                       loop.layout.height);
  EnsurePopupClass(*u);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP, at.left, at.top,
                                at.Width(), at.Height(), loop.owner, nullptr, nullptr, nullptr);
  Window* w = u->Find(window);
  if (w == nullptr) return;
  w->shellWindow = true;
  loop.window = window;
  loop.popup = popup;
  loop.selected = selectFirst ? NextChoosable(*menu, -1, 1) : -1;
  // Shown without activation, so the owner's window stays the active one.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // With the capture, pointer messages outside the popup still arrive, which is how a tap
  // elsewhere closes the menus.
  SetCapture(window);
  ReportAccess(AccessChange::Menus, nullptr);
}

// Only records the pick; TrackMenuBar posts it. An index of -1, an item that can't be chosen or
// one with a popup of its own changes nothing, and the menus stay open.
void Choose(MenuLoop& loop, int index) {
  const Menu* menu = LiveMenu(loop.popup);
  if (menu == nullptr || index < 0 || static_cast<std::size_t>(index) >= menu->items.size()) return;
  const MenuItem& item = menu->items[static_cast<std::size_t>(index)];
  if (!item.Choosable() || item.popup != nullptr) return;
  loop.command = item.id;
  loop.chosen = true;
  loop.done = true;
}

int ItemAt(const MenuLoop& loop, POINT pt) {
  RECT r;
  if (loop.window == nullptr || !GetWindowRect(loop.window, &r)) return -1;
  // Rows are in the popup's own coordinates and the point is on the screen: with the window at
  // (40, 26), a row starting at (0, 20) is tested from (40, 46).
  for (std::size_t i = 0; i < loop.layout.rows.size(); ++i) {
    if (loop.layout.rows[i].Offset(r.left, r.top).Contains(pt.x, pt.y)) return static_cast<int>(i);
  }
  return -1;
}

bool InPopup(const MenuLoop& loop, POINT pt) {
  RECT r;
  return loop.window != nullptr && GetWindowRect(loop.window, &r) && pt.x >= r.left &&
         pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

int TitleAt(const MenuLoop& loop, POINT pt) {
  for (int i = 0; i < TitleCount(loop); ++i) {
    if (loop.bar.titles[static_cast<std::size_t>(i)].Contains(pt.x, pt.y)) return i;
  }
  return -1;
}

void Highlight(MenuLoop& loop, int index) {
  const Menu* menu = LiveMenu(loop.popup);
  if (menu == nullptr) return;
  // Separators clear the highlight. Other items that can't be chosen may still be highlighted, and
  // Choose turns them down.
  if (index >= 0 && menu->items[static_cast<std::size_t>(index)].separator) index = -1;
  // Moves within one row stop here and cause no repaint.
  if (index == loop.selected) return;
  loop.selected = index;
  Redraw(loop);
}

void PointerDown(MenuLoop& loop, POINT pt) {
  loop.buttonDown = true;
  if (InPopup(loop, pt)) {
    Highlight(loop, ItemAt(loop, pt));
    return;
  }
  // A tap outside closes the menus, and so does one on the open title again.
  int title = TitleAt(loop, pt);
  if (title < 0 || (title == loop.title && loop.window != nullptr)) {
    loop.done = true;
  } else {
    OpenPopup(loop, title, false);
  }
}

void PointerMove(MenuLoop& loop, POINT pt) {
  if (InPopup(loop, pt)) {
    Highlight(loop, ItemAt(loop, pt));
    return;
  }
  // Dragging along the bar, or a mouse moving over it while a popup is open, opens the
  // popup of the title under it.
  int title = TitleAt(loop, pt);
  if ((loop.buttonDown || loop.window != nullptr) && title >= 0 && title != loop.title)
    OpenPopup(loop, title, false);
}

// A release outside the popup does nothing, so both ways of using a menu work: tap the title and
// then an item, or press, drag and release on the item.
void PointerUp(MenuLoop& loop, POINT pt) {
  loop.buttonDown = false;
  if (InPopup(loop, pt)) Choose(loop, ItemAt(loop, pt));
}

void MoveToTitle(MenuLoop& loop, int step) {
  int n = TitleCount(loop);
  if (n == 0) return;
  // Wraps at both ends: with 3 titles, stepping left from 0 gives 2.
  int next = ((loop.title + step) % n + n) % n;
  if (loop.window != nullptr) {
    OpenPopup(loop, next, true);
  } else {
    ShowHot(loop, next);
  }
}

void Key(MenuLoop& loop, WPARAM vk) {
  const Menu* menu = LiveMenu(loop.popup);
  // Any further key cancels a pending Alt or F10, so Alt used together with another key does not
  // end the menus on its release.
  loop.leavingKey = 0;
  switch (vk) {
    case VK_ESCAPE:
      if (menu != nullptr && loop.keyboard) {
        ClosePopup(loop);
      } else {
        loop.done = true;
      }
      return;
    case VK_MENU:
    case VK_F10: loop.leavingKey = vk; return;
    case VK_LEFT:
    case VK_RIGHT: MoveToTitle(loop, vk == VK_LEFT ? -1 : 1); return;
    case VK_UP:
    case VK_DOWN:
      if (menu == nullptr) {
        OpenPopup(loop, loop.title, true);
      } else {
        // With nothing selected, Up counts from 0 so that it wraps to the last item, while Down
        // counts from -1 and reaches the first.
        int next = NextChoosable(*menu, loop.selected < 0 && vk == VK_UP ? 0 : loop.selected,
                                 vk == VK_UP ? -1 : 1);
        if (next >= 0) Highlight(loop, next);
      }
      return;
    case VK_RETURN:
      if (menu == nullptr) {
        OpenPopup(loop, loop.title, true);
      } else {
        Choose(loop, loop.selected);
      }
      return;
    default: return;
  }
}

void Character(MenuLoop& loop, WPARAM ch) {
  if (ch < 0x20) return;  // Enter, Esc and the like came as keys
  char16_t wanted = FoldCase(std::u16string(1, static_cast<char16_t>(ch)))[0];
  // An open popup takes the letter alone: without a match there, the bar's titles are not tried.
  // Of several items with the same mnemonic, the first choosable one wins.
  if (const Menu* menu = LiveMenu(loop.popup)) {
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
      if (MenuMnemonic(menu->items[i].text) == wanted && menu->items[i].Choosable()) {
        Choose(loop, static_cast<int>(i));
        return;
      }
    }
    return;
  }
  const Menu* bar = LiveMenu(loop.bar.menu);
  for (int t = 0; bar != nullptr && t < TitleCount(loop); ++t) {
    if (MenuMnemonic(bar->items[static_cast<std::size_t>(t)].text) == wanted) {
      OpenPopup(loop, t, true);
      return;
    }
  }
}

// Every pointer message and every key goes to the menus while they are open; the rest
// (paints, timers, posted messages) is dispatched as usual.
bool Filter(MenuLoop& loop, MSG& m) {
  switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: PointerDown(loop, m.pt); return true;
    case WM_MOUSEMOVE: PointerMove(loop, m.pt); return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: PointerUp(loop, m.pt); return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The key message is used up here, so it must be translated now; the resulting character
      // message comes through the loop later and reaches Character.
      TranslateMessage(&m);
      Key(loop, m.wParam);
      return true;
    case WM_CHAR:
    case WM_SYSCHAR: Character(loop, m.wParam); return true;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (loop.leavingKey != 0 && m.wParam == loop.leavingKey) loop.done = true;
      return true;
    default: return false;
  }
}

bool ScreenResized(const MenuLoop& loop) {
  return GetSystemMetrics(SM_CXSCREEN) != loop.screenWidth ||
         GetSystemMetrics(SM_CYSCREEN) != loop.screenHeight;
}

// Besides a finished loop, this catches what dispatched messages can do to it: the owner, the
// bar's menu, the popup's menu or its window destroyed. Having no popup window is a normal state,
// with only the bar active.
bool LoopOver(const MenuLoop& loop) {
  return loop.done || ScreenResized(loop) || !IsWindow(loop.owner) ||
         LiveMenu(loop.bar.menu) == nullptr ||
         (loop.window != nullptr && (!IsWindow(loop.window) || LiveMenu(loop.popup) == nullptr));
}

}  // namespace

void TrackMenuBar(HWND owner, const MenuBarView& bar, int title, bool open, bool keyboard) {
  User* u = Current();
  // One loop at a time: a message dispatched while the menus are open can't start a second.
  if (u == nullptr || u->impl().menuLoop != nullptr || !IsWindow(owner)) return;
  MenuLoop loop;
  loop.owner = owner;
  loop.bar = bar;
  loop.keyboard = keyboard;
  loop.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  loop.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // Checked before menuLoop is set, so this return leaves no pointer to a dead stack frame.
  if (title < 0 || title >= TitleCount(loop)) return;
  u->impl().menuLoop = &loop;
  // Menus started by the pointer begin with the button counted as down, so dragging along the bar
  // opens the other titles at once.
  loop.buttonDown = !keyboard;
  if (open) {
    OpenPopup(loop, title, keyboard);
  } else {
    ShowHot(loop, title);
  }
  u->RunModalLoop(
      nullptr, [&] { return LoopOver(loop); },
      [&](const MSG& m) {
        MSG copy = m;
        return Filter(loop, copy);
      });
  ClosePopup(loop);
  u->impl().menuLoop = nullptr;
  ReportAccess(AccessChange::Menus, nullptr);
  if (loop.bar.showHot) loop.bar.showHot(-1);
  // Posted rather than sent, so the owner handles the command after this function has let go of
  // the loop and may open menus again.
  if (loop.chosen && IsWindow(owner))
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(loop.command, 0), 0);
}

void RedrawOpenMenu(User& u) {
  ReportAccess(AccessChange::Menus, nullptr);
  if (u.impl().menuLoop != nullptr) Redraw(*u.impl().menuLoop);
}

bool CurrentOpenMenu(OpenMenu& out) {
  User* u = Current();
  const MenuLoop* loop = u != nullptr ? u->impl().menuLoop : nullptr;
  // A bar with a pressed title but no popup counts as no open menu.
  if (loop == nullptr || loop->window == nullptr) return false;
  RECT r{};
  GetWindowRect(loop->window, &r);
  out = {loop->popup, loop->window, loop->selected, {}};
  for (const Rect& row : loop->layout.rows)
    out.rows.push_back(row.Offset(r.left, r.top));
  return true;
}

bool ChooseInMenuLoop(UINT command) {
  User* u = Current();
  MenuLoop* loop = u != nullptr ? u->impl().menuLoop : nullptr;
  // Once the loop is ending, a second choice is refused and the first stands.
  if (loop == nullptr || loop->done) return false;
  loop->command = command;
  loop->chosen = true;
  loop->done = true;
  // The loop looks at its end between messages; this one brings it there.
  PostMessageW(loop->owner, WM_NULL, 0, 0);
  return true;
}

LRESULT DefaultMenuKey(HWND window, UINT message, WPARAM wParam, LPARAM) {
  User* u = Current();
  if (u == nullptr) return 0;
  bool alone = u->impl().altAlone;
  // Alt counts only when altAlone is still set at its release; F10 needs no such test.
  if (message == WM_SYSKEYUP && ((wParam == VK_MENU && alone) || wParam == VK_F10)) {
    u->impl().altAlone = false;
    SendMessageW(u->TopLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, 0);
  } else if (message == WM_SYSCHAR) {
    SendMessageW(u->TopLevelOf(window), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
  }
  return 0;
}

LRESULT DefaultKeyMenuCommand(HWND window, LPARAM character) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || !IsWindowEnabled(window) || !u->IsVisible(*w)) return 0;
  // Iterates over a copy, since a child's answer to the message may create or destroy windows and
  // change the list.
  std::vector<HWND> children = w->children;
  for (HWND child : children) {
    if (IsWindowVisible(child) &&
        SendMessageW(child, kMenuKeyMessage, static_cast<WPARAM>(character), 0) == 1)
      return 0;
  }
  return 0;
}

}  // namespace kv::user
