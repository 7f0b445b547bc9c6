// The taskbar window: its messages, its drawing and its taps.
#include "shell/shell.h"
#include "shell/taskbar_layout.h"
#include "user/tooltip.h"
#include "user/user.h"

namespace kv::shell {

namespace {

constexpr int kButtonPadding = 3;  // between a button's edge and its icon or text
constexpr int kIconTextGap = 3;

void FillLine(HDC dc, int left, int top, int right, int colour) {
  RECT line{left, top, right, top + 1};
  FillRect(dc, &line, GetSysColorBrush(colour));
}

void PaintStrip(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  FillLine(dc, client.left, client.top, client.right, COLOR_BTNHIGHLIGHT);
}

void PaintButton(HDC dc, const TaskbarButton& button, bool pushed) {
  RECT r = button.rect;
  if (r.right <= r.left) return;
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int shift = pushed ? 1 : 0;  // the face moves down and right when pushed in
  int x = r.left + kButtonPadding + shift;
  LRESULT answer = SendMessageW(button.window, WM_GETICON, ICON_SMALL, 0);
  auto icon = reinterpret_cast<HICON>(answer);
  if (icon != nullptr) {
    int y = r.top + (r.bottom - r.top - kSmallIconSize) / 2 + shift;
    DrawIconEx(dc, x, y, icon, kSmallIconSize, kSmallIconSize, 0, nullptr, DI_NORMAL);
    x += kSmallIconSize + kIconTextGap;
  }
  RECT text{x, r.top + shift, r.right - kButtonPadding + shift, r.bottom + shift};
  if (text.right <= text.left) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, button.text.c_str(), static_cast<int>(button.text.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// An entry without an icon, or whose icon its owner has released, keeps its slot empty: it
// still answers taps, so a window hidden in the tray can always be brought back.
void PaintTray(HDC dc, const Rect& tray, const std::vector<TrayIcon>& icons) {
  RECT r{tray.left, tray.top, tray.right, tray.bottom};
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  for (const TrayIcon& icon : icons) {
    if (icon.entry.icon == nullptr) continue;
    DrawIconEx(dc, icon.rect.left, icon.rect.top, icon.entry.icon, kSmallIconSize, kSmallIconSize,
               0, nullptr, DI_NORMAL);
  }
}

bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A window a modal box has disabled hands its tap to the box, as a real task switch would:
// the box is what the user can act on.
HWND EnabledPopupOf(const user::User& u, HWND window) {
  for (int depth = 0; depth < 16 && !IsWindowEnabled(window); ++depth) {
    HWND popup = nullptr;
    for (HWND h : u.Find(u.desktop())->children) {
      const user::Window* w = u.Find(h);
      if (w != nullptr && w->owner == window && u.IsVisible(*w)) {
        popup = h;
        break;
      }
    }
    if (popup == nullptr) break;
    window = popup;
  }
  return window;
}

}  // namespace

HWND Shell::ButtonAt(POINT point) const {
  for (const TaskbarButton& b : buttons_) {
    if (Contains(b.rect, point)) return b.window;
  }
  return nullptr;
}

const TrayIcon* Shell::TrayIconAt(POINT point) const {
  for (const TrayIcon& icon : trayIcons_) {
    if (Contains(icon.rect, point)) return &icon;
  }
  return nullptr;
}

// The tray tells an entry's window of a tap as the mouse messages it was made of, with the
// entry's identifier.
void Shell::PostTrayTap(const TrayEntry& entry, UINT mouseMessage) const {
  if (entry.callbackMessage == 0) return;
  PostMessageW(entry.window, entry.callbackMessage, entry.id, mouseMessage);
}

void Shell::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(taskbar_, &ps);
  if (dc == nullptr) return;
  RECT client;
  GetClientRect(taskbar_, &client);
  PaintStrip(dc, client);
  for (const TaskbarButton& b : buttons_) {
    PaintButton(dc, b, b.active || b.window == pressed_);
  }
  PaintTray(dc, tray_, trayIcons_);
  EndPaint(taskbar_, &ps);
}

// The tip shows after the hold or hover delay, below or above the entry; the window manager
// takes it away when the pointer is released or leaves the entry.
void Shell::ShowTrayTipAt(POINT point) const {
  const TrayIcon* icon = TrayIconAt(point);
  RECT bar;
  if (icon == nullptr || !GetWindowRect(taskbar_, &bar)) return;
  const RECT& r = icon->rect;
  user::ShowTooltip(Rect{r.left, r.top, r.right, r.bottom}.Offset(bar.left, bar.top),
                    icon->entry.tip);
}

void Shell::PressAt(POINT point) {
  if (const TrayIcon* icon = TrayIconAt(point)) {
    pressedTrayWindow_ = icon->entry.window;
    pressedTrayId_ = icon->entry.id;
    SetCapture(taskbar_);
    PostTrayTap(icon->entry, WM_LBUTTONDOWN);
    ShowTrayTipAt(point);
    return;
  }
  HWND window = ButtonAt(point);
  if (window == nullptr) return;
  pressed_ = window;
  SetCapture(taskbar_);
  InvalidateRect(taskbar_, nullptr, TRUE);
}

void Shell::ReleaseAt(POINT point) {
  if (pressedTrayWindow_ != nullptr) {
    const TrayIcon* icon = TrayIconAt(point);
    bool same = icon != nullptr && icon->entry.window == pressedTrayWindow_ &&
                icon->entry.id == pressedTrayId_;
    TrayEntry entry = same ? icon->entry : TrayEntry{};
    pressedTrayWindow_ = nullptr;
    if (GetCapture() == taskbar_) ReleaseCapture();
    if (same) PostTrayTap(entry, WM_LBUTTONUP);
    return;
  }
  HWND window = pressed_;
  if (window == nullptr) return;
  ClearPress();
  if (GetCapture() == taskbar_) ReleaseCapture();
  if (ButtonAt(point) != window) return;
  HWND target = EnabledPopupOf(*platform_.user, window);
  if (target != GetForegroundWindow()) SetForegroundWindow(target);
}

void Shell::ClearPress() {
  pressedTrayWindow_ = nullptr;
  if (pressed_ == nullptr) return;
  pressed_ = nullptr;
  InvalidateRect(taskbar_, nullptr, TRUE);
}

LRESULT Shell::TaskbarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  Shell* shell = Current();
  if (message == WM_CREATE) return shell != nullptr && shell->Attach(bar) ? 0 : -1;
  if (shell == nullptr || bar != shell->taskbar_) {
    return DefWindowProcW(bar, message, wParam, lParam);
  }
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (message) {
    case WM_DESTROY:
      shell->Detach();
      return 0;
    case WM_SIZE:
    case user::User::kShellChanged:
      shell->Refresh();
      return 0;
    case WM_DISPLAYCHANGE:
      shell->FollowScreen(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_PAINT:
      shell->Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      shell->PressAt(at);
      return 0;
    case WM_LBUTTONUP:
      shell->ReleaseAt(at);
      return 0;
    case WM_RBUTTONDOWN:  // a hold: the tip alone
      shell->ShowTrayTipAt(at);
      return 0;
    case WM_MOUSEMOVE:
      if ((wParam & (MK_LBUTTON | MK_RBUTTON)) == 0) shell->ShowTrayTipAt(at);  // hovering
      return 0;
    case WM_CAPTURECHANGED:
      shell->ClearPress();
      return 0;
    case WM_CLOSE:
      return 0;  // the taskbar stays for as long as the device runs
    default:
      return DefWindowProcW(bar, message, wParam, lParam);
  }
}

}  // namespace kv::shell
