#include "user/tooltip.h"

#include <algorithm>
#include <string>

#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr char16_t kTooltipClass[] = u"tooltips_class32";
constexpr UINT_PTR kDelayTimer = 1;
constexpr int kPadding = 3;  // between the frame and the text
constexpr int kGap = 2;      // between the anchor and the box

LRESULT TooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      KillTimer(window, kDelayTimer);
      ShowWindow(window, SW_SHOWNOACTIVATE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      if (dc != nullptr) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
        WCHAR text[256] = {};
        int n = GetWindowTextW(window, text, 256);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        DrawTextW(dc, text, n, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_CLOSE: return 0;       // it goes with its anchor, not on request
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

void EnsureClass(User& u) {
  if (u.impl().FindClass(kTooltipClass) != nullptr) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = TooltipProc;
  wc.lpszClassName = kTooltipClass;
  RegisterBuiltInClass(wc);
}

// The box for the text below the anchor, or above it without room below, on the screen.
Rect PlaceBox(const Rect& anchor, std::u16string_view text) {
  HDC dc = GetDC(nullptr);
  RECT measure{0, 0, 0, 0};
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &measure,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ReleaseDC(nullptr, dc);
  int width = measure.right + 2 * kPadding + 2;
  int height = measure.bottom + 2 * kPadding + 2;
  int screenW = GetSystemMetrics(SM_CXSCREEN);
  int screenH = GetSystemMetrics(SM_CYSCREEN);
  int x = std::clamp(anchor.left, 0, std::max(0, screenW - width));
  int y = anchor.bottom + kGap;
  if (y + height > screenH) y = std::max(0, anchor.top - kGap - height);
  return {x, y, x + width, y + height};
}

bool SameTip(User& u, const Rect& anchor, std::u16string_view text) {
  Window* w = u.Find(u.impl().tooltip);
  return w != nullptr && u.impl().tooltipAnchor == anchor && w->text == text;
}

}  // namespace

void ShowTooltip(const Rect& anchor, std::u16string_view text, UINT delayMs) {
  User* u = Current();
  if (u == nullptr || text.empty() || SameTip(*u, anchor, text)) return;
  HideTooltip();
  EnsureClass(*u);
  constexpr std::size_t kLongest = 255;
  std::u16string line(text.substr(0, std::min(text.size(), kLongest)));
  Rect box = PlaceBox(anchor, line);
  HWND window =
      CreateWindowExW(WS_EX_TOPMOST, kTooltipClass, line.c_str(), WS_POPUP | WS_BORDER, box.left,
                      box.top, box.Width(), box.Height(), nullptr, nullptr, nullptr, nullptr);
  Window* w = u->Find(window);
  if (w == nullptr) return;
  w->shellWindow = true;
  u->impl().tooltip = window;
  u->impl().tooltipAnchor = anchor;
  if (delayMs == 0) {
    ShowWindow(window, SW_SHOWNOACTIVATE);
  } else {
    SetTimer(window, kDelayTimer, delayMs, nullptr);
  }
}

void HideTooltip() {
  User* u = Current();
  if (u == nullptr) return;
  HWND window = u->impl().tooltip;
  u->impl().tooltip = nullptr;
  if (IsWindow(window)) DestroyWindow(window);
}

void TooltipPointer(InputEvent::Type type, int x, int y) {
  User* u = Current();
  if (u == nullptr || u->impl().tooltip == nullptr) return;
  bool off = type == InputEvent::Type::PointerMove && !u->impl().tooltipAnchor.Contains(x, y);
  if (off || type == InputEvent::Type::PointerDown || type == InputEvent::Type::PointerUp ||
      type == InputEvent::Type::KeyDown)
    HideTooltip();
}

}  // namespace kv::user
