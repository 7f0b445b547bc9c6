// The built-in BUTTON class: push buttons, drawn as raised CE buttons.
#include "user/user_impl.h"

namespace kv::user {

namespace {

// State kept in the window's extra bytes.
constexpr int kStateOffset = 0;
constexpr LONG kPressed = 1;   // drawn pushed in
constexpr LONG kTracking = 2;  // the pointer went down on it and has not come up yet

LONG State(HWND b) {
  return GetWindowLongW(b, kStateOffset);
}
void SetState(HWND b, LONG s) {
  if (State(b) == s) return;
  SetWindowLongW(b, kStateOffset, s);
  InvalidateRect(b, nullptr, TRUE);
}

bool IsDefault(HWND b) {
  return (GetWindowLongW(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

void Click(HWND b) {
  HWND parent = GetParent(b);
  if (parent != nullptr) {
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED),
                 reinterpret_cast<LPARAM>(b));
  }
}

void Paint(HWND b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(b, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(b, &r);
  bool pressed = (State(b) & kPressed) != 0;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (IsDefault(b) || GetFocus() == b) {
    RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                     {r.left, r.bottom - 1, r.right, r.bottom},
                     {r.left, r.top, r.left + 1, r.bottom},
                     {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& s : sides)
      FillRect(dc, &s, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  WCHAR text[256];
  int n = GetWindowTextW(b, text, 256);
  RECT t = r;
  if (pressed) t = {t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(b) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, text, n, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (GetFocus() == b) {
    RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    DrawFocusRect(dc, &f);
  }
  EndPaint(b, &ps);
}

bool Inside(HWND b, LPARAM lp) {
  RECT r;
  GetClientRect(b, &r);
  int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LRESULT ButtonProc(HWND b, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(b);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(b);
      SetCapture(b);
      SetState(b, kPressed | kTracking);
      return 0;
    case WM_MOUSEMOVE:
      if ((State(b) & kTracking) != 0) SetState(b, kTracking | (Inside(b, lParam) ? kPressed : 0));
      return 0;
    case WM_LBUTTONUP: {
      bool click = (State(b) & kTracking) != 0 && Inside(b, lParam);
      SetState(b, 0);
      if (GetCapture() == b) ReleaseCapture();
      if (click) Click(b);
      return 0;
    }
    case WM_CAPTURECHANGED:
      SetState(b, 0);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) SetState(b, kPressed);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (State(b) & kPressed) != 0) {
        SetState(b, 0);
        Click(b);
      }
      return 0;
    case BM_CLICK:
      Click(b);
      return 0;
    case BM_GETSTATE:
      return (State(b) & kPressed) != 0 ? BST_PUSHED : 0;
    case BM_SETSTATE:
      SetState(b, wParam ? kPressed : 0);
      return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongW(b, GWL_STYLE);
      SetWindowLongW(b, GWL_STYLE,
                     (style & ~BS_TYPEMASK) | (static_cast<LONG>(wParam) & BS_TYPEMASK));
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (IsDefault(b) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      InvalidateRect(b, nullptr, TRUE);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(b, message, wParam, lParam);
      InvalidateRect(b, nullptr, TRUE);
      return r;
    }
    default:
      return DefWindowProcW(b, message, wParam, lParam);
  }
}

}  // namespace

void RegisterButtonClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ButtonProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.lpszClassName = u"BUTTON";
  RegisterBuiltInClass(wc);
}

}  // namespace kv::user
