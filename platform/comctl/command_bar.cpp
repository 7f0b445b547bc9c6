// The command bar: a strip as wide as its parent's client area along its top.
//
// The parent's WM_SIZE goes to the parent, not to the bar, so the bar keeps its own width
// right: it takes its parent's client width when it is created, whenever it is shown, on
// TB_AUTOSIZE, and at the start of every paint. A parent that changes size repaints, and so
// repaints the bar, which then catches up.
#include "base/text.h"
#include "comctl/comctl.h"
#include "commctrl.h"
#include "user/user.h"

namespace kv::comctl {

namespace {

constexpr char16_t kCommandBarClass[] = u"ToolbarWindow32";

bool IsCommandBar(HWND window) {
  WCHAR name[32];
  int n = GetClassNameW(window, name, 32);
  return n > 0 &&
         EqualsNoCase(std::u16string_view(name, static_cast<std::size_t>(n)), kCommandBarClass);
}

void FitToParent(HWND bar) {
  RECT parent, own;
  if (!GetClientRect(GetParent(bar), &parent) || !GetClientRect(bar, &own)) return;
  if (own.right == parent.right && own.bottom == CMDBAR_HEIGHT) return;
  MoveWindow(bar, 0, 0, parent.right, CMDBAR_HEIGHT, TRUE);
}

void FillLine(HDC dc, int left, int top, int right, int colour) {
  RECT line{left, top, right, top + 1};
  FillRect(dc, &line, GetSysColorBrush(colour));
}

// The bar's face; its items are drawn over it from the left.
void PaintStrip(HDC dc, const RECT& r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  FillLine(dc, r.left, r.top, r.right, COLOR_BTNHIGHLIGHT);
  FillLine(dc, r.left, r.bottom - 1, r.right, COLOR_BTNSHADOW);
}

void Paint(HWND bar) {
  FitToParent(bar);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(bar, &r);
  PaintStrip(dc, r);
  EndPaint(bar, &ps);
}

LRESULT CommandBarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(bar);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SHOWWINDOW:
      if (wParam != FALSE) FitToParent(bar);
      return 0;
    case TB_AUTOSIZE:
      FitToParent(bar);
      return 0;
    default:
      return DefWindowProcW(bar, message, wParam, lParam);
  }
}

}  // namespace

void RegisterCommandBarClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CommandBarProc;
  wc.lpszClassName = kCommandBarClass;
  user::RegisterBuiltInClass(wc);
}

}  // namespace kv::comctl

HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id) {
  RECT client;
  if (!GetClientRect(parent, &client)) return nullptr;
  auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
  return CreateWindowExW(0, kv::comctl::kCommandBarClass, nullptr, WS_CHILD, 0, 0, client.right,
                         CMDBAR_HEIGHT, parent, menu, instance, nullptr);
}

BOOL CommandBar_Show(HWND commandBar, BOOL show) {
  if (!kv::comctl::IsCommandBar(commandBar)) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ShowWindow(commandBar, show ? SW_SHOW : SW_HIDE);
  return TRUE;
}

int CommandBar_Height(HWND commandBar) {
  RECT r;
  if (!kv::comctl::IsCommandBar(commandBar) || !GetWindowRect(commandBar, &r)) {
    kv::SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return r.bottom - r.top;
}
