// The command bar's API over the desktop's toolbar: creating it, its bitmaps, its menu bar
// and its tooltips; and the subclass procedures that keep it as wide as its parent, paint its
// menu bar, open the titles' popups by tap or Alt key and answer its buttons' tooltips.
#include "win32/command_bar.h"

#include <memory>

namespace kv::win32 {

namespace {

constexpr WCHAR StateProperty[] = L"KvCommandBarState";
constexpr UINT_PTR BarSubclass = 1;
constexpr int ButtonWidth = 25;
constexpr int ButtonHeight = 21;
constexpr int ImageSize = 16;
// Marks the toolbar item that holds the menu bar; no program's button carries it.
constexpr DWORD_PTR MenuBarTag = 0x4B564D42;

void FitToParent(HWND bar, HWND parent) {
  RECT client;
  if (GetClientRect(parent, &client)) MoveWindow(bar, 0, 0, client.right, CMDBAR_HEIGHT, TRUE);
}

TBBUTTON ButtonAt(HWND bar, int index) {
  TBBUTTON button{};
  SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
  return button;
}

int ButtonCount(HWND bar) {
  return static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
}

// Separators are gaps on a CE bar, where the flat toolbar draws an etched line; the menu bar's
// item is drawn over as well, with its titles.
void PaintGapsAndTitles(BarState& s) {
  HDC dc = GetDC(s.bar);
  if (dc == nullptr) return;
  const int count = ButtonCount(s.bar);
  for (int i = 0; i < count; ++i) {
    if ((ButtonAt(s.bar, i).fsStyle & TBSTYLE_SEP) == 0) continue;
    RECT r;
    if (SendMessageW(s.bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
  HGDIOBJ oldFont = SelectObject(dc, s.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (std::size_t i = 0; i < s.titles.size(); ++i) {
    RECT r = s.titles[i].rect;
    if (static_cast<int>(i) == s.hotTitle) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    DrawTextW(dc, s.titles[i].text.c_str(), static_cast<int>(s.titles[i].text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(s.bar, dc);
}

// Asks a bar to open its menus from the keyboard: wParam the title, lParam TRUE to open its
// popup, FALSE to put the keyboard on it.
UINT OpenMessage() {
  static const UINT message = RegisterWindowMessageW(L"KvCommandBarOpen");
  return message;
}

int TitleAt(const BarState& s, POINT client) {
  for (std::size_t i = 0; i < s.titles.size(); ++i) {
    if (PtInRect(&s.titles[i].rect, client)) return static_cast<int>(i);
  }
  return -1;
}

// The tooltip of a button: entry k of the table for the k-th item that is no separator.
LPCWSTR TipOf(const BarState& s, int command) {
  const int index = static_cast<int>(SendMessageW(s.bar, TB_COMMANDTOINDEX, command, 0));
  if (index < 0) return nullptr;
  UINT k = 0;
  for (int i = 0; i < index; ++i) {
    TBBUTTON b = ButtonAt(s.bar, i);
    if ((b.fsStyle & TBSTYLE_SEP) == 0 || b.dwData == MenuBarTag) ++k;
  }
  return k < s.tipCount ? s.tips[k] : nullptr;
}

void Release(HWND bar, BarState* s);

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                         DWORD_PTR data) {
  auto* s = reinterpret_cast<BarState*>(data);
  switch (message) {
    case WM_ERASEBKGND: {
      // A flat toolbar lets its parent's background show; CE's bar has a face of its own.
      RECT r;
      GetClientRect(bar, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return TRUE;
    }
    case WM_PAINT: {
      LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
      PaintGapsAndTitles(*s);
      return result;
    }
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const int title = TitleAt(*s, p);
      if (title < 0) break;
      TrackTitles(*s, title, true, false);
      return 0;
    }
    case WM_NOTIFY: {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      if (info->hdr.code != TTN_GETDISPINFOW) break;
      if (LPCWSTR tip = TipOf(*s, static_cast<int>(info->hdr.idFrom))) {
        info->lpszText = const_cast<LPWSTR>(tip);
        return 0;
      }
      break;
    }
    case WM_NCDESTROY: Release(bar, s); break;
    default:
      if (message == OpenMessage()) {
        TrackTitles(*s, static_cast<int>(wParam), lParam != 0, true);
        return 0;
      }
      break;
  }
  return DefSubclassProc(bar, message, wParam, lParam);
}

// The parent's size is the parent's message: the bar follows it, as CE's bar does. The parent
// owns the popups, so it hears when one waits for input.
LRESULT CALLBACK ParentProc(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR data) {
  auto* s = reinterpret_cast<BarState*>(data);
  if (message == WM_SIZE) MoveWindow(s->bar, 0, 0, LOWORD(lParam), CMDBAR_HEIGHT, TRUE);
  if (message == WM_ENTERIDLE && wParam == MSGF_MENU) SelectFirstItem(*s);
  return DefSubclassProc(parent, message, wParam, lParam);
}

// The command bar in the same top-level window as a window, or null.
BarState* BarBeside(HWND window) {
  HWND root = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  for (HWND c = FindWindowExW(root, nullptr, TOOLBARCLASSNAMEW, nullptr); c != nullptr;
       c = FindWindowExW(root, c, TOOLBARCLASSNAMEW, nullptr)) {
    if (BarState* s = BarStateOf(c)) return s;
  }
  return nullptr;
}

// Alt alone or F10 puts the keyboard on the first title; Alt with a title's letter opens that
// title's popup. The keys go to whichever window has the focus, and the desktop would send the
// menu command they stand for to that window, not to the bar's parent: so the bar takes them
// from its thread's messages and opens its menus from its own, once the key is dealt with.
void TakeMenuKey(BarState& s, MSG& m) {
  switch (m.message) {
    case WM_SYSKEYDOWN:
      if (m.wParam != VK_MENU)
        s.altAlone = false;
      else if ((m.lParam & (LPARAM{1} << 30)) == 0)
        s.altAlone = true;
      return;
    case WM_KEYDOWN: s.altAlone = false; return;
    case WM_SYSCHAR: {
      s.altAlone = false;
      const int title = TitleWithMnemonic(s, static_cast<WCHAR>(m.wParam));
      if (title < 0) return;
      PostMessageW(s.bar, OpenMessage(), static_cast<WPARAM>(title), TRUE);
      m.message = WM_NULL;
      return;
    }
    case WM_SYSKEYUP:
      if ((m.wParam == VK_MENU && s.altAlone) || m.wParam == VK_F10) {
        PostMessageW(s.bar, OpenMessage(), 0, FALSE);
        m.message = WM_NULL;
      }
      s.altAlone = false;
      return;
    default: return;
  }
}

LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    MSG& m = *reinterpret_cast<MSG*>(lParam);
    BarState* s = BarBeside(m.hwnd);
    // While the menus are open they take the keys themselves.
    if (s != nullptr && s->hotTitle < 0 && !s->titles.empty()) TakeMenuKey(*s, m);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void Release(HWND bar, BarState* s) {
  RemoveWindowSubclass(bar, BarProc, BarSubclass);
  RemoveWindowSubclass(s->parent, ParentProc, reinterpret_cast<UINT_PTR>(s));
  RemovePropW(bar, StateProperty);
  if (s->keyHook != nullptr) UnhookWindowsHookEx(s->keyHook);
  if (s->menu != nullptr && IsMenu(s->menu)) DestroyMenu(s->menu);
  if (s->font != nullptr) DeleteObject(s->font);
  delete s;
}

HFONT MenuFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

BarState* StateOrError(HWND bar) {
  BarState* s = BarStateOf(bar);
  if (s == nullptr) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return s;
}

}  // namespace

BarState* BarStateOf(HWND window) {
  return window != nullptr ? static_cast<BarState*>(GetPropW(window, StateProperty)) : nullptr;
}

int MenuBarItem(HWND bar) {
  const int count = ButtonCount(bar);
  for (int i = 0; i < count; ++i) {
    if (ButtonAt(bar, i).dwData == MenuBarTag) return i;
  }
  return -1;
}

}  // namespace kv::win32

using kv::win32::BarState;

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id) {
  INITCOMMONCONTROLSEX init{sizeof init, ICC_BAR_CLASSES};
  InitCommonControlsEx(&init);
  RECT client;
  if (!GetClientRect(parent, &client)) return nullptr;
  constexpr DWORD style = WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER |
                          TBSTYLE_FLAT | TBSTYLE_TOOLTIPS;
  HWND bar =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, client.right, CMDBAR_HEIGHT,
                      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (bar == nullptr) return nullptr;
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(kv::win32::ImageSize, kv::win32::ImageSize));
  SendMessageW(bar, TB_SETBUTTONSIZE, 0,
               MAKELPARAM(kv::win32::ButtonWidth, kv::win32::ButtonHeight));
  auto state = std::make_unique<BarState>();
  state->bar = bar;
  state->parent = parent;
  state->font = kv::win32::MenuFont();
  if (!SetPropW(bar, kv::win32::StateProperty, state.get()) ||
      !SetWindowSubclass(bar, kv::win32::BarProc, kv::win32::BarSubclass,
                         reinterpret_cast<DWORD_PTR>(state.get()))) {
    RemovePropW(bar, kv::win32::StateProperty);
    if (state->font != nullptr) DeleteObject(state->font);
    DestroyWindow(bar);
    return nullptr;
  }
  BarState* s = state.release();
  SetWindowSubclass(parent, kv::win32::ParentProc, reinterpret_cast<UINT_PTR>(s),
                    reinterpret_cast<DWORD_PTR>(s));
  s->keyHook = SetWindowsHookExW(WH_GETMESSAGE, kv::win32::KeyHook, nullptr, GetCurrentThreadId());
  return bar;
}

BOOL CommandBar_Show(HWND commandBar, BOOL show) {
  BarState* s = kv::win32::StateOrError(commandBar);
  if (s == nullptr) return FALSE;
  if (show) kv::win32::FitToParent(commandBar, s->parent);
  ShowWindow(commandBar, show ? SW_SHOW : SW_HIDE);
  return TRUE;
}

int CommandBar_Height(HWND commandBar) {
  RECT r;
  if (kv::win32::StateOrError(commandBar) == nullptr || !GetWindowRect(commandBar, &r)) return 0;
  return r.bottom - r.top;
}

int CommandBar_AddBitmap(HWND commandBar, HINSTANCE instance, int idBitmap, int numImages, int cx,
                         int cy) {
  BarState* s = kv::win32::StateOrError(commandBar);
  if (s == nullptr) return -1;
  if (numImages <= 0 || cx != kv::win32::ImageSize || cy != kv::win32::ImageSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  TBADDBITMAP bitmap{instance, static_cast<UINT_PTR>(idBitmap)};
  auto first = static_cast<int>(SendMessageW(
      commandBar, TB_ADDBITMAP, static_cast<WPARAM>(numImages), reinterpret_cast<LPARAM>(&bitmap)));
  if (first >= 0) s->imageCount = first + numImages;
  return first;
}

BOOL CommandBar_InsertMenubar(HWND commandBar, HINSTANCE instance, WORD idMenu, WORD button) {
  BarState* s = kv::win32::StateOrError(commandBar);
  if (s == nullptr) return FALSE;
  if (s->menu != nullptr) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(idMenu));
  if (menu == nullptr) return FALSE;
  TBBUTTON item{};
  item.idCommand = -1;
  item.fsState = TBSTATE_ENABLED;
  item.fsStyle = TBSTYLE_SEP;
  item.dwData = kv::win32::MenuBarTag;
  if (!SendMessageW(commandBar, TB_INSERTBUTTONW, button, reinterpret_cast<LPARAM>(&item))) {
    DestroyMenu(menu);
    return FALSE;
  }
  s->menu = menu;
  kv::win32::LayOutTitles(*s);
  return TRUE;
}

HMENU CommandBar_GetMenu(HWND commandBar, WORD button) {
  BarState* s = kv::win32::StateOrError(commandBar);
  if (s == nullptr) return nullptr;
  if (s->menu == nullptr || kv::win32::MenuBarItem(commandBar) != button) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return s->menu;
}

BOOL CommandBar_DrawMenuBar(HWND commandBar, WORD button) {
  BarState* s = kv::win32::StateOrError(commandBar);
  if (s == nullptr) return FALSE;
  if (s->menu == nullptr || kv::win32::MenuBarItem(commandBar) != button) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kv::win32::LayOutTitles(*s);
  InvalidateRect(commandBar, nullptr, TRUE);
  return TRUE;
}

BOOL CommandBar_AddToolTips(HWND commandBar, UINT count, const LPCWSTR* tips) {
  BarState* s = kv::win32::StateOrError(commandBar);
  if (s == nullptr) return FALSE;
  s->tips = tips;
  s->tipCount = tips != nullptr ? count : 0;
  return TRUE;
}
