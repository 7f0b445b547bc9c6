// The picker's hue-saturation field (hue across, saturation up, drawn at middle luminance, a
// cross at the chosen point) and its luminance bar (the chosen hue and saturation from white
// at the top to black at the bottom, an arrow beside it at the chosen luminance). Taps, drags
// and the arrow keys move the choice.
#include <algorithm>

#include "commdlg/commdlg.h"
#include "user/extra_state.h"

namespace kv::commdlg {

namespace {

constexpr int kKeyStep = 4;     // what an arrow key moves, in hue or saturation/luminance units
constexpr int kArrowWidth = 6;  // the luminance bar's arrow beside the bar

struct FieldState {
  Hsl hsl;
  bool tracking;
};

FieldState Load(HWND w) {
  return user::LoadExtra<FieldState>(w).value_or(FieldState{});
}

// Where a value of 0..max lies across span pixels, and back; high values at the low end when
// flipped (saturation and luminance grow upwards).
int ToPixel(int value, int max, int span, bool flipped) {
  int p = span > 1 ? value * (span - 1) / max : 0;
  return flipped ? span - 1 - p : p;
}
int FromPixel(int pixel, int max, int span, bool flipped) {
  pixel = std::clamp(pixel, 0, std::max(0, span - 1));
  if (flipped) pixel = span - 1 - pixel;
  return span > 1 ? (pixel * max + (span - 1) / 2) / (span - 1) : 0;
}

SIZE ClientSize(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  return {r.right, r.bottom};
}
int BarWidth(HWND bar) {
  return std::max(1, static_cast<int>(ClientSize(bar).cx) - kArrowWidth - 1);
}

void Notify(HWND w) {
  SendMessageW(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), kChanged),
               reinterpret_cast<LPARAM>(w));
}

// showsLum: the part draws the luminance (the bar does; the field is drawn without it), so a
// change of luminance alone repaints only the bar.
void Change(HWND w, Hsl hsl, bool byUser, bool showsLum) {
  hsl.hue = std::clamp(hsl.hue, 0, kHueSteps - 1);
  hsl.sat = std::clamp(hsl.sat, 0, kHslMax);
  hsl.lum = std::clamp(hsl.lum, 0, kHslMax);
  FieldState s = Load(w);
  if (s.hsl == hsl) return;
  bool shown = s.hsl.hue != hsl.hue || s.hsl.sat != hsl.sat || showsLum;
  s.hsl = hsl;
  user::StoreExtra(w, s);
  if (shown) InvalidateRect(w, nullptr, FALSE);
  if (byUser) Notify(w);
}

void DrawFocus(HWND w, HDC dc) {
  if (GetFocus() != w) return;
  RECT r;
  GetClientRect(w, &r);
  DrawFocusRect(dc, &r);
}

void PaintField(HWND field) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(field, &ps);
  if (dc == nullptr) return;
  Hsl chosen = Load(field).hsl;
  SIZE size = ClientSize(field);
  for (int x = 0; x < size.cx; ++x) {
    int hue = std::min(kHueSteps - 1, FromPixel(x, kHueSteps - 1, size.cx, false));
    for (int y = 0; y < size.cy; ++y)
      SetPixel(dc, x, y, FromHsl({hue, FromPixel(y, kHslMax, size.cy, true), kHslMax / 2}));
  }
  int cx = ToPixel(chosen.hue, kHueSteps - 1, size.cx, false);
  int cy = ToPixel(chosen.sat, kHslMax, size.cy, true);
  HBRUSH ink = GetSysColorBrush(COLOR_WINDOWTEXT);
  RECT arms[4] = {{cx - 6, cy - 1, cx - 2, cy + 1},
                  {cx + 2, cy - 1, cx + 6, cy + 1},
                  {cx - 1, cy - 6, cx + 1, cy - 2},
                  {cx - 1, cy + 2, cx + 1, cy + 6}};
  for (const RECT& arm : arms)
    FillRect(dc, &arm, ink);
  DrawFocus(field, dc);
  EndPaint(field, &ps);
}

void PaintBar(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (dc == nullptr) return;
  Hsl chosen = Load(bar).hsl;
  SIZE size = ClientSize(bar);
  int barWidth = BarWidth(bar);
  RECT all{0, 0, size.cx, size.cy};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  for (int y = 0; y < size.cy; ++y) {
    HBRUSH b =
        CreateSolidBrush(FromHsl({chosen.hue, chosen.sat, FromPixel(y, kHslMax, size.cy, true)}));
    RECT row{0, y, barWidth, y + 1};
    FillRect(dc, &row, b);
    DeleteObject(b);
  }
  int at = ToPixel(chosen.lum, kHslMax, size.cy, true);
  HBRUSH ink = GetSysColorBrush(COLOR_WINDOWTEXT);
  for (int i = 0; i < kArrowWidth; ++i) {  // a triangle pointing at the bar
    RECT column{barWidth + 1 + i, at - i, barWidth + 2 + i, at + i + 1};
    FillRect(dc, &column, ink);
  }
  DrawFocus(bar, dc);
  EndPaint(bar, &ps);
}

// The choice at a point of the client area.
Hsl FieldAt(HWND field, LPARAM lp) {
  SIZE size = ClientSize(field);
  Hsl hsl = Load(field).hsl;
  hsl.hue = FromPixel(GET_X_LPARAM(lp), kHueSteps - 1, size.cx, false);
  hsl.sat = FromPixel(GET_Y_LPARAM(lp), kHslMax, size.cy, true);
  return hsl;
}
Hsl BarAt(HWND bar, LPARAM lp) {
  Hsl hsl = Load(bar).hsl;
  hsl.lum = FromPixel(GET_Y_LPARAM(lp), kHslMax, ClientSize(bar).cy, true);
  return hsl;
}

Hsl FieldKey(Hsl hsl, WPARAM vk) {
  if (vk == VK_LEFT) hsl.hue -= kKeyStep;
  if (vk == VK_RIGHT) hsl.hue += kKeyStep;
  if (vk == VK_UP) hsl.sat += kKeyStep;
  if (vk == VK_DOWN) hsl.sat -= kKeyStep;
  return hsl;
}
Hsl BarKey(Hsl hsl, WPARAM vk) {
  if (vk == VK_UP) hsl.lum += kKeyStep;
  if (vk == VK_DOWN) hsl.lum -= kKeyStep;
  return hsl;
}

void SetTracking(HWND w, bool tracking) {
  FieldState s = Load(w);
  s.tracking = tracking;
  user::StoreExtra(w, s);
}

// How the field and the bar differ: how they paint, read a point and a key.
struct Part {
  void (*paint)(HWND);
  Hsl (*at)(HWND, LPARAM);
  Hsl (*key)(Hsl, WPARAM);
  bool showsLum;
};
constexpr Part kField{PaintField, FieldAt, FieldKey, false};
constexpr Part kBar{PaintBar, BarAt, BarKey, true};

LRESULT Common(const Part& part, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: part.paint(w); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(w);
      SetTracking(w, true);
      SetCapture(w);
      Change(w, part.at(w, lParam), true, part.showsLum);
      return 0;
    case WM_MOUSEMOVE:
      if (Load(w).tracking) Change(w, part.at(w, lParam), true, part.showsLum);
      return 0;
    case WM_LBUTTONUP:
      SetTracking(w, false);
      if (GetCapture() == w) ReleaseCapture();
      return 0;
    case WM_CAPTURECHANGED: SetTracking(w, false); return 0;
    case WM_KEYDOWN: Change(w, part.key(Load(w).hsl, wParam), true, part.showsLum); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(w, nullptr, FALSE); return 0;
    case kSetHsl: Change(w, UnpackHsl(lParam), false, part.showsLum); return 0;
    case kChooseHsl: Change(w, UnpackHsl(lParam), true, part.showsLum); return 0;
    case kGetHsl: return PackHsl(Load(w).hsl);
    default: return DefWindowProcW(w, message, wParam, lParam);
  }
}

LRESULT FieldProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return Common(kField, w, message, wParam, lParam);
}
LRESULT BarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return Common(kBar, w, message, wParam, lParam);
}

}  // namespace

void RegisterFieldClasses() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = FieldProc;
  wc.cbWndExtra = sizeof(FieldState);
  wc.lpszClassName = kFieldClass;
  user::RegisterBuiltInClass(wc);
  wc.lpfnWndProc = BarProc;
  wc.lpszClassName = kLumBarClass;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::commdlg
