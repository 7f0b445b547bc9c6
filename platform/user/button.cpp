// The built-in BUTTON class: push and default push buttons drawn as raised CE buttons, radio
// buttons and check boxes (auto ones mark themselves; an auto radio button clears the others
// of its group), and group boxes. A push button's face is the brush its parent answers to
// WM_CTLCOLORBTN; the others take their colours from WM_CTLCOLORSTATIC, as on the device.
#include <algorithm>
#include <cmath>

#include "gdi/gdi.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

// State kept in the window's extra bytes.
constexpr int kStateOffset = 0;
// A push button's face colour as it last painted, beside the state, for the UI dump.
constexpr int kFaceOffset = sizeof(LONG);
constexpr LONG kFaceKnown = 0x01000000;
constexpr int kFontOffset = sizeof(LONG_PTR);  // WM_SETFONT's font; null for the system font
constexpr LONG kPressed = 1;                   // drawn pushed in
constexpr LONG kTracking = 2;  // the pointer went down on it and has not come up yet
constexpr LONG kChecked = 4;   // radio buttons and check boxes
constexpr int kMarkSize = 11;  // the radio circle and the check box square
constexpr int kMarkGap = 4;    // between the mark and the text

enum class Kind { Push, Radio, Check, GroupBox };

LONG Type(HWND b) {
  return GetWindowLongW(b, GWL_STYLE) & static_cast<LONG>(BS_TYPEMASK);
}

Kind KindOf(HWND b) {
  switch (Type(b)) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return Kind::Radio;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return Kind::Check;
    case BS_GROUPBOX: return Kind::GroupBox;
    default: return Kind::Push;
  }
}

LONG State(HWND b) {
  return GetWindowLongW(b, kStateOffset);
}
void SetState(HWND b, LONG s) {
  if (State(b) == s) return;
  SetWindowLongW(b, kStateOffset, s);
  InvalidateRect(b, nullptr, TRUE);
}
void SetFlag(HWND b, LONG flag, bool on) {
  SetState(b, on ? (State(b) | flag) : (State(b) & ~flag));
}

bool IsDefault(HWND b) {
  return Type(b) == BS_DEFPUSHBUTTON;
}

// An auto radio button marks itself and clears the auto radio buttons of its group: its
// siblings from the control that starts the group up to the one that starts the next.
void MarkInGroup(HWND b) {
  HWND start = b;
  while ((GetWindowLongW(start, GWL_STYLE) & WS_GROUP) == 0) {
    HWND prev = GetWindow(start, GW_HWNDPREV);
    if (prev == nullptr) break;
    start = prev;
  }
  for (HWND c = start; c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c != start && (GetWindowLongW(c, GWL_STYLE) & WS_GROUP) != 0) break;
    if (c != b && Type(c) == BS_AUTORADIOBUTTON) SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SetFlag(b, kChecked, true);
}

void Click(HWND b) {
  if (Type(b) == BS_AUTORADIOBUTTON) MarkInGroup(b);
  if (Type(b) == BS_AUTOCHECKBOX) SetFlag(b, kChecked, (State(b) & kChecked) == 0);
  HWND parent = GetParent(b);
  if (parent != nullptr) {
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED),
                 reinterpret_cast<LPARAM>(b));
  }
}

// The parent's brush for the control, which also sets the DC's text colour; the face colour
// when the parent answers nothing.
HBRUSH ParentBrush(HWND b, HDC dc, UINT message) {
  HWND parent = GetParent(b);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  auto brush =
      parent != nullptr
          ? reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                  reinterpret_cast<LPARAM>(b)))
          : nullptr;
  return brush != nullptr ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

void Outline(HDC dc, const RECT& r, HBRUSH brush) {
  RECT sides[4] = {{r.left, r.top, r.right, r.top + 1},
                   {r.left, r.bottom - 1, r.right, r.bottom},
                   {r.left, r.top, r.left + 1, r.bottom},
                   {r.right - 1, r.top, r.right, r.bottom}};
  for (const RECT& s : sides)
    FillRect(dc, &s, brush);
}

void SetTextState(HWND b, HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(b)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
}

bool IsPushButton(HWND w) {
  return w != nullptr &&
         (SendMessageW(w, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// While another push button of the same parent has the focus, that one is the button Enter
// presses, so it, not the default button, wears the dark frame.
bool ShowsDefaultFrame(HWND b) {
  HWND focus = GetFocus();
  if (focus == b) return true;
  if (!IsDefault(b)) return false;
  return focus == nullptr || GetParent(focus) != GetParent(b) || !IsPushButton(focus);
}

// A push button gaining or losing the focus moves the frame to or from the default button.
void RepaintDefaultSiblings(HWND b) {
  HWND parent = GetParent(b);
  if (parent == nullptr || KindOf(b) != Kind::Push) return;
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c != b && (SendMessageW(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
      InvalidateRect(c, nullptr, TRUE);
  }
}

void PaintPush(HWND b, HDC dc, RECT r) {
  bool pressed = (State(b) & kPressed) != 0;
  HBRUSH face = ParentBrush(b, dc, WM_CTLCOLORBTN);
  FillRect(dc, &r, face);
  std::optional<COLORREF> colour = gdi::BrushColour(face);
  SetWindowLongW(b, kFaceOffset, colour ? static_cast<LONG>(*colour | kFaceKnown) : 0);
  if (ShowsDefaultFrame(b)) {
    Outline(dc, r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  WCHAR text[256];
  int n = GetWindowTextW(b, text, 256);
  RECT t = r;
  if (pressed) t = {t.left + 1, t.top + 1, t.right + 1, t.bottom + 1};
  SetTextState(b, dc);
  DrawTextW(dc, text, n, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (GetFocus() == b) {
    RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    DrawFocusRect(dc, &f);
  }
}

void DrawRadioMark(HDC dc, int x, int y, bool checked, bool enabled) {
  const double c = (kMarkSize - 1) / 2.0;
  COLORREF inside = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  COLORREF ring = GetSysColor(COLOR_WINDOWFRAME);
  COLORREF dot = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  for (int py = 0; py < kMarkSize; ++py) {
    for (int px = 0; px < kMarkSize; ++px) {
      double d = std::hypot(px - c, py - c);
      if (d > c + 0.5) continue;
      COLORREF colour = d > c - 0.7 ? ring : (checked && d <= 2.2 ? dot : inside);
      SetPixel(dc, x + px, y + py, colour);
    }
  }
}

void DrawCheckMark(HDC dc, int x, int y, bool checked, bool enabled) {
  RECT box{x, y, x + kMarkSize, y + kMarkSize};
  FillRect(dc, &box, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  Outline(dc, box, GetSysColorBrush(COLOR_WINDOWFRAME));
  if (!checked) return;
  COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  for (int i = 0; i < 7; ++i) {
    int px = x + 2 + i;
    int py = y + (i < 3 ? 5 + i : 9 - (i - 2));
    SetPixel(dc, px, py - 1, mark);
    SetPixel(dc, px, py, mark);
  }
}

void PaintMarked(HWND b, HDC dc, RECT r, Kind kind) {
  FillRect(dc, &r, ParentBrush(b, dc, WM_CTLCOLORSTATIC));
  int markY = r.top + (r.bottom - r.top - kMarkSize) / 2;
  bool checked = (State(b) & kChecked) != 0;
  bool enabled = IsWindowEnabled(b) != FALSE;
  if (kind == Kind::Radio) {
    DrawRadioMark(dc, r.left, markY, checked, enabled);
  } else {
    DrawCheckMark(dc, r.left, markY, checked, enabled);
  }
  WCHAR text[256];
  int n = GetWindowTextW(b, text, 256);
  RECT t{r.left + kMarkSize + kMarkGap, r.top, r.right, r.bottom};
  SetTextState(b, dc);
  DrawTextW(dc, text, n, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (GetFocus() == b) {
    RECT measured = t;
    DrawTextW(dc, text, n, &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    int h = measured.bottom - measured.top;
    RECT f{t.left - 1, t.top + (t.bottom - t.top - h) / 2 - 1,
           std::min(t.right, measured.right + 1), 0};
    f.bottom = std::min(r.bottom, f.top + h + 2);
    f.top = std::max(r.top, f.top);
    DrawFocusRect(dc, &f);
  }
}

// A group box: an etched frame with its title broken into the top line.
void PaintGroupBox(HWND b, HDC dc, RECT r) {
  HBRUSH brush = ParentBrush(b, dc, WM_CTLCOLORSTATIC);
  WCHAR text[256];
  int n = GetWindowTextW(b, text, 256);
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, text, n, &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  int textH = measured.bottom - measured.top;
  RECT frame{r.left, r.top + textH / 2, r.right, r.bottom};
  FillRect(dc, &r, brush);
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (n == 0) return;
  RECT t{r.left + 6, r.top, std::min(r.right - 2, r.left + 8 + measured.right), r.top + textH};
  FillRect(dc, &t, brush);
  t.left += 2;
  SetTextState(b, dc);
  DrawTextW(dc, text, n, &t, DT_LEFT | DT_SINGLELINE);
}

void Paint(HWND b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(b, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(b, &r);
  auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(b, kFontOffset));
  if (font != nullptr) SelectObject(dc, font);
  Kind kind = KindOf(b);
  if (kind == Kind::Push) {
    PaintPush(b, dc, r);
  } else if (kind == Kind::GroupBox) {
    PaintGroupBox(b, dc, r);
  } else {
    PaintMarked(b, dc, r, kind);
  }
  EndPaint(b, &ps);
}

bool Inside(HWND b, LPARAM lp) {
  RECT r;
  GetClientRect(b, &r);
  int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LRESULT DialogCode(HWND b) {
  switch (KindOf(b)) {
    case Kind::Radio: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case Kind::Check: return DLGC_BUTTON;
    case Kind::GroupBox: return DLGC_STATIC;
    default: return DLGC_BUTTON | (IsDefault(b) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  }
}

LRESULT ButtonProc(HWND b, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(b); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (KindOf(b) == Kind::GroupBox) return 0;
      SetFocus(b);
      SetCapture(b);
      SetFlag(b, kPressed | kTracking, true);
      return 0;
    case WM_MOUSEMOVE:
      if ((State(b) & kTracking) != 0) SetFlag(b, kPressed, Inside(b, lParam));
      return 0;
    case WM_LBUTTONUP: {
      bool click = (State(b) & kTracking) != 0 && Inside(b, lParam);
      SetFlag(b, kPressed | kTracking, false);
      if (GetCapture() == b) ReleaseCapture();
      if (click) Click(b);
      return 0;
    }
    case WM_CAPTURECHANGED: SetFlag(b, kPressed | kTracking, false); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && KindOf(b) != Kind::GroupBox) SetFlag(b, kPressed, true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && (State(b) & kPressed) != 0) {
        SetFlag(b, kPressed, false);
        Click(b);
      }
      return 0;
    case BM_CLICK:
      if (IsWindowEnabled(b)) Click(b);
      return 0;
    case BM_GETCHECK: return (State(b) & kChecked) != 0 ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (KindOf(b) == Kind::Radio || KindOf(b) == Kind::Check)
        SetFlag(b, kChecked, wParam == BST_CHECKED);
      return 0;
    case BM_GETSTATE:
      return ((State(b) & kPressed) != 0 ? BST_PUSHED : 0) |
             ((State(b) & kChecked) != 0 ? BST_CHECKED : 0) | (GetFocus() == b ? BST_FOCUS : 0);
    case BM_SETSTATE: SetFlag(b, kPressed, wParam != 0); return 0;
    case BM_SETSTYLE: {
      LONG style = GetWindowLongW(b, GWL_STYLE);
      SetWindowLongW(b, GWL_STYLE,
                     (style & ~static_cast<LONG>(BS_TYPEMASK)) |
                         (static_cast<LONG>(wParam) & static_cast<LONG>(BS_TYPEMASK)));
      if (LOWORD(lParam) != 0) InvalidateRect(b, nullptr, TRUE);
      return 0;
    }
    case WM_GETDLGCODE: return DialogCode(b);
    case WM_SETFONT:
      SetWindowLongPtrW(b, kFontOffset, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam) != 0) InvalidateRect(b, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return GetWindowLongPtrW(b, kFontOffset);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      SetFlag(b, kPressed, false);
      InvalidateRect(b, nullptr, TRUE);
      RepaintDefaultSiblings(b);
      return 0;
    case WM_ENABLE: InvalidateRect(b, nullptr, TRUE); return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(b, message, wParam, lParam);
      InvalidateRect(b, nullptr, TRUE);
      return r;
    }
    default: return DefWindowProcW(b, message, wParam, lParam);
  }
}

}  // namespace

std::optional<COLORREF> PushButtonFace(HWND button) {
  User* u = Current();
  const Window* w = u != nullptr ? u->Find(button) : nullptr;
  if (w == nullptr || w->cls == nullptr || w->cls->proc != ButtonProc) return std::nullopt;
  LONG face = GetWindowLongW(button, kFaceOffset);
  if ((face & kFaceKnown) == 0) return std::nullopt;
  return static_cast<COLORREF>(face & 0xFFFFFF);
}

void RegisterButtonClass() {
  WNDCLASSW wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ButtonProc;
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  wc.lpszClassName = u"BUTTON";
  RegisterBuiltInClass(wc);
}

}  // namespace kv::user
