// The built-in STATIC class: text (left, centred or right, wrapped unless told otherwise) and
// icons. Colours come from the parent's WM_CTLCOLORSTATIC answer.
#include <string>

#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr int kIconOffset = 0;
constexpr int kFontOffset = sizeof(LONG_PTR);  // WM_SETFONT's font; null for the system font

HICON Icon(HWND s) {
  return reinterpret_cast<HICON>(GetWindowLongPtrW(s, kIconOffset));
}

void Paint(HWND s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(s, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(s, &r);
  HWND parent = GetParent(s);
  HBRUSH brush = parent != nullptr ? reinterpret_cast<HBRUSH>(SendMessageW(
                                         parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                         reinterpret_cast<LPARAM>(s)))
                                   : nullptr;
  if (brush == nullptr) {
    brush = GetSysColorBrush(COLOR_BTNFACE);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  FillRect(dc, &r, brush);
  auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(s, kFontOffset));
  if (font != nullptr) SelectObject(dc, font);
  LONG style = GetWindowLongW(s, GWL_STYLE);
  LONG kind = style & 0x1F;
  if (kind == SS_ICON) {
    if (Icon(s) != nullptr) DrawIconEx(dc, 0, 0, Icon(s), 0, 0, 0, nullptr, DI_NORMAL);
  } else {
    std::u16string text(static_cast<std::size_t>(GetWindowTextLengthW(s)) + 1, u'\0');
    int n = GetWindowTextW(s, text.data(), static_cast<int>(text.size()));
    UINT format = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    format |= kind == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    if ((style & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
    if ((style & SS_CENTERIMAGE) != 0) format |= DT_VCENTER | DT_SINGLELINE;
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(s)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), n, &r, format);
  }
  EndPaint(s, &ps);
}

LRESULT StaticProc(HWND s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(s, message, wParam, lParam);
      InvalidateRect(s, nullptr, TRUE);
      return r;
    }
    case STM_SETIMAGE: {
      if (wParam != IMAGE_ICON) return 0;
      LRESULT old = SetWindowLongPtrW(s, kIconOffset, lParam);
      InvalidateRect(s, nullptr, TRUE);
      return old;
    }
    case STM_GETIMAGE: return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(Icon(s)) : 0;
    case WM_ENABLE: InvalidateRect(s, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETFONT:
      SetWindowLongPtrW(s, kFontOffset, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam) != 0) InvalidateRect(s, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return GetWindowLongPtrW(s, kFontOffset);
    default: return DefWindowProcW(s, message, wParam, lParam);
  }
}

}  // namespace

void RegisterStaticClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = StaticProc;
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  wc.lpszClassName = u"STATIC";
  RegisterBuiltInClass(wc);
}

}  // namespace kv::user
