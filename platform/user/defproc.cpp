// Default processing of window messages.
#include <algorithm>

#include "base/text.h"
#include "user/user_impl.h"

using kv::user::Current;
using kv::user::User;
using kv::user::Window;

namespace {

constexpr std::size_t kMaxTextLength = 32767;

LRESULT SetText(User& u, Window& w, LPCWSTR text) {
  w.text = text != nullptr ? std::u16string(text, kv::BoundedLength(text, kMaxTextLength)) : u"";
  kv::ReportAccess(kv::AccessChange::Look, w.handle);
  if (u.impl().CaptionHeight(w) > 0) w.frameDirty = true;
  if (w.parent == u.desktop()) u.impl().NotifyShell(w.handle);
  return TRUE;
}

LRESULT GetText(const Window& w, WPARAM capacity, LPWSTR buffer) {
  if (buffer == nullptr || capacity == 0) return 0;
  std::size_t n = std::min(w.text.size(), static_cast<std::size_t>(capacity) - 1);
  std::copy_n(w.text.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT EraseBackground(User& u, Window& w, HDC dc) {
  HBRUSH brush = w.cls != nullptr ? w.cls->background : nullptr;
  if (brush == nullptr) return 0;
  RECT r;
  GetClientRect(w.handle, &r);
  FillRect(dc, &r, brush);
  return 1;
}

LRESULT SwapIcon(Window& w, WPARAM which, HICON icon) {
  HICON& slot = which == ICON_BIG ? w.iconBig : w.iconSmall;
  HICON old = slot;
  slot = icon;
  return reinterpret_cast<LRESULT>(old);
}

}  // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(*u, *w, reinterpret_cast<HDC>(wParam));
    case WM_SETTEXT:
      return SetText(*u, *w, reinterpret_cast<LPCWSTR>(lParam));
    case WM_GETTEXT:
      return GetText(*w, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    case WM_SETICON:
      return SwapIcon(*w, wParam, reinterpret_cast<HICON>(lParam));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORMSGBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == 0xF060 /* SC_CLOSE */) SendMessageW(window, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_KEYMENU) return kv::user::DefaultKeyMenuCommand(window, lParam);
      return 0;
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      return kv::user::DefaultMenuKey(window, message, wParam, lParam);
    default:
      return 0;
  }
}
