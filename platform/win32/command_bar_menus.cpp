// The command bar's menu bar: its titles laid out in the bar's item, and the popups they open.
// While a popup is open, moving onto another title, or Left and Right, closes it and opens that
// title's, as a menu bar does; a tap on the open title closes it.
#include "win32/command_bar.h"

namespace kv::win32 {

namespace {

constexpr int TitlePadding = 6;  // each side of a title's text
constexpr int TextCapacity = 128;

// The one bar whose popup this thread shows: the message hook has no data of its own.
thread_local BarState* Tracking = nullptr;

std::basic_string<WCHAR> TitleText(HMENU menu, int index) {
  WCHAR text[TextCapacity] = {};
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  info.cch = TextCapacity;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info)) return {};
  return text;
}

int TextWidth(HFONT font, const std::basic_string<WCHAR>& text) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return r.right - r.left;
}

void RepaintTitles(const BarState& s) {
  for (const MenuTitle& t : s.titles)
    InvalidateRect(s.bar, &t.rect, TRUE);
  UpdateWindow(s.bar);
}

int TitleAtScreen(const BarState& s, POINT screen) {
  ScreenToClient(s.bar, &screen);
  for (std::size_t i = 0; i < s.titles.size(); ++i) {
    if (PtInRect(&s.titles[i].rect, screen)) return static_cast<int>(i);
  }
  return -1;
}

// Ends the open popup, leaving `next` to be opened after it (-1 for none), from the keyboard
// or the pointer.
void SwitchTo(BarState& s, int next, bool keyboard) {
  s.nextTitle = next;
  s.keyboard = keyboard;
  EndMenu();
}

LRESULT CALLBACK MenuFilter(int code, WPARAM wParam, LPARAM lParam) {
  BarState* s = Tracking;
  if (code == MSGF_MENU && s != nullptr) {
    const MSG& m = *reinterpret_cast<const MSG*>(lParam);
    const int count = static_cast<int>(s->titles.size());
    const int under =
        m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONDOWN ? TitleAtScreen(*s, m.pt) : -1;
    if (m.message == WM_MOUSEMOVE && under >= 0 && under != s->hotTitle) {
      SwitchTo(*s, under, false);
      return TRUE;
    }
    if (m.message == WM_LBUTTONDOWN && under >= 0) {
      SwitchTo(*s, under == s->hotTitle ? -1 : under, false);
      return TRUE;
    }
    if (m.message == WM_KEYDOWN && (m.wParam == VK_LEFT || m.wParam == VK_RIGHT)) {
      SwitchTo(*s, (s->hotTitle + (m.wParam == VK_LEFT ? count - 1 : 1)) % count, true);
      return TRUE;
    }
    // The release of the Alt that opened the popup ends nothing, as on CE; the desktop's
    // menu would take it as a key of its own.
    if ((m.message == WM_KEYUP || m.message == WM_SYSKEYUP) && m.wParam == VK_MENU) return TRUE;
    // A popup opened from the keyboard gives the keyboard back to the bar on Esc.
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE && s->keyboard) {
      s->backToBar = true;
      SwitchTo(*s, -1, true);
      return TRUE;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// What the keyboard on the bar does next.
struct BarChoice {
  int title = -1;  // -1: leave the bar
  bool open = false;
};

// The keyboard on the bar, no popup open: the arrows move along the titles, Down, Up and Enter
// open the hot one, a title's letter opens that title, Esc, Alt, F10 and any tap leave.
BarChoice KeyboardOnBar(BarState& s, int title) {
  const int count = static_cast<int>(s.titles.size());
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (BarStateOf(s.bar) != &s) return {};
    const bool key = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    if (key && (m.wParam == VK_LEFT || m.wParam == VK_RIGHT)) {
      title = (title + (m.wParam == VK_LEFT ? count - 1 : 1)) % count;
      s.hotTitle = title;
      RepaintTitles(s);
    } else if (key && (m.wParam == VK_DOWN || m.wParam == VK_UP || m.wParam == VK_RETURN)) {
      return {title, true};
    } else if ((key && m.wParam == VK_ESCAPE) ||
               ((m.message == WM_KEYUP || m.message == WM_SYSKEYUP) &&
                (m.wParam == VK_MENU || m.wParam == VK_F10))) {
      return {};
    } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
      const int chosen = TitleWithMnemonic(s, static_cast<WCHAR>(m.wParam));
      if (chosen >= 0) return {chosen, true};
    } else if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
               m.message == WM_NCLBUTTONDOWN) {
      const int under = TitleAtScreen(s, m.pt);
      if (under >= 0) return {under, true};
      DispatchMessageW(&m);
      return {};
    } else {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
  return {};
}

// Shows one title's popup until it closes; the title to go on with, or -1.
int ShowPopup(BarState& s, int title) {
  const RECT& r = s.titles[static_cast<std::size_t>(title)].rect;
  POINT at{r.left, r.bottom};
  ClientToScreen(s.bar, &at);
  TPMPARAMS keepClear{sizeof keepClear, r};
  MapWindowPoints(s.bar, nullptr, reinterpret_cast<POINT*>(&keepClear.rcExclude), 2);
  // A popup opened from the keyboard shows its first item chosen (SelectFirstItem).
  s.selectFirst = s.keyboard;
  s.nextTitle = -1;
  s.backToBar = false;
  TrackPopupMenuEx(GetSubMenu(s.menu, title), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x,
                   at.y, s.parent, &keepClear);
  return s.nextTitle;
}

}  // namespace

void SelectFirstItem(BarState& s) {
  // Keys still on their way (the release of those that opened the popup) come first: the
  // popup waits for input again once they are dealt with.
  if (!s.selectFirst || s.hotTitle < 0 || HIWORD(GetQueueStatus(QS_KEY)) != 0) return;
  s.selectFirst = false;
  HMENU popup = GetSubMenu(s.menu, s.hotTitle);
  const int count = GetMenuItemCount(popup);
  for (int i = 0; i < count; ++i) {
    if ((GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) != 0) return;
  }
  // The popup's own keys do it: Down from no item chooses the first.
  PostMessageW(s.parent, WM_KEYDOWN, VK_DOWN, 0);
}

void LayOutTitles(BarState& s) {
  const int item = MenuBarItem(s.bar);
  if (item < 0 || s.menu == nullptr) return;
  std::vector<MenuTitle> titles;
  int width = 0;
  const int count = GetMenuItemCount(s.menu);
  for (int i = 0; i < count; ++i) {
    MenuTitle t{TitleText(s.menu, i), {}};
    t.rect.right = TextWidth(s.font, t.text) + 2 * TitlePadding;
    width += t.rect.right;
    titles.push_back(std::move(t));
  }
  // A separator's width is its image number.
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_IMAGE;
  info.iImage = width;
  SendMessageW(s.bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(item),
               reinterpret_cast<LPARAM>(&info));
  RECT r{};
  SendMessageW(s.bar, TB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  int x = r.left;
  for (MenuTitle& t : titles) {
    const int w = t.rect.right;
    t.rect = {x, r.top, x + w, r.bottom};
    x += w;
  }
  s.titles = std::move(titles);
}

int TitleWithMnemonic(const BarState& s, WCHAR key) {
  const auto upper = [](WCHAR c) {
    return static_cast<WCHAR>(
        reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(c)))));
  };
  for (std::size_t i = 0; i < s.titles.size(); ++i) {
    const std::basic_string<WCHAR>& text = s.titles[i].text;
    for (std::size_t k = 0; k + 1 < text.size(); ++k) {
      if (text[k] != L'&') continue;
      if (text[k + 1] == L'&') {
        ++k;
        continue;
      }
      if (upper(text[k + 1]) == upper(key)) return static_cast<int>(i);
      break;
    }
  }
  return -1;
}

void TrackTitles(BarState& s, int title, bool open, bool keyboard) {
  if (Tracking != nullptr || title < 0 || title >= static_cast<int>(s.titles.size())) return;
  const HWND bar = s.bar;
  HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, MenuFilter, nullptr, GetCurrentThreadId());
  Tracking = &s;
  s.keyboard = keyboard;
  while (title >= 0) {
    s.hotTitle = title;
    RepaintTitles(s);
    if (!open) {
      const BarChoice choice = KeyboardOnBar(s, title);
      if (BarStateOf(bar) != &s) break;
      title = choice.title;
      open = choice.open;
      continue;
    }
    const int next = ShowPopup(s, title);
    // A command of the popup may have ended the bar while it was open.
    if (BarStateOf(bar) != &s) break;
    if (s.backToBar) {
      open = false;
    } else {
      title = next;
    }
  }
  Tracking = nullptr;
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  if (BarStateOf(bar) != &s) return;
  s.hotTitle = -1;
  RepaintTitles(s);
}

}  // namespace kv::win32
