// Pointer input on a window's caption: the close box asks the window to close, the OK box of
// WS_EX_CAPTIONOKBTN sends command IDOK, and the rest of the bar moves the window while the
// pointer is held on it, as a handheld's windows move. The boxes are pressed the same way
// from outside the pointer too, for assistive technology.
#include <algorithm>

#include "user/user_impl.h"

namespace kv::user {

namespace {

// Each box: where it shows and what a tap on it posts to its window.
struct BoxPress {
  CaptionBox box;
  Rect (*rect)(const User&, const Window&);
  UINT message;
  WPARAM wParam;
};
const BoxPress kBoxPresses[] = {
    {CaptionBox::Close, CloseBoxRect, WM_SYSCOMMAND, 0xF060 /* SC_CLOSE */},
    {CaptionBox::Ok, OkBoxRect, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)},
};

const BoxPress& PressOf(CaptionBox box) {
  return *std::find_if(std::begin(kBoxPresses), std::end(kBoxPresses),
                       [box](const BoxPress& b) { return b.box == box; });
}

void Press(User& u, HWND top, const BoxPress& box) {
  u.impl().Post(top, box.message, box.wParam, 0);
}

// The top-level window behind a handle; null for any other.
Window* TopLevel(User& u, HWND window) {
  Window* w = u.Find(window);
  return w != nullptr && w->parent == u.desktop() ? w : nullptr;
}

}  // namespace

bool CaptionPointerDown(User& u, Window& top, POINT pt) {
  User::Impl& impl = u.impl();
  for (const BoxPress& box : kBoxPresses) {
    if (box.rect(u, top).Contains(pt.x, pt.y)) {
      Press(u, top.handle, box);
      return true;
    }
  }
  // Windows that fill the work area stay where the shell puts them.
  if (top.defaultPlacement || !CaptionRect(u, top).Contains(pt.x, pt.y)) return false;
  impl.dragWindow = top.handle;
  impl.dragGrab = {pt.x - top.rect.left, pt.y - top.rect.top};
  return true;
}

bool CaptionPointerMove(User& u, POINT pt) {
  User::Impl& impl = u.impl();
  Window* w = u.Find(impl.dragWindow);
  if (w == nullptr) {
    impl.dragWindow = nullptr;
    return false;
  }
  // The caption stays on the screen, so the window can always be dragged back.
  Rect work = u.workArea();
  int x = pt.x - impl.dragGrab.x;
  int y = std::clamp(pt.y - impl.dragGrab.y, work.top, std::max(work.top, work.bottom - 8));
  x = std::clamp(x, work.left - w->rect.Width() + 16, std::max(work.left, work.right - 16));
  SetWindowPos(w->handle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

bool CaptionPointerUp(User& u, POINT pt) {
  User::Impl& impl = u.impl();
  if (impl.dragWindow == nullptr) return false;
  CaptionPointerMove(u, pt);
  impl.dragWindow = nullptr;
  return true;
}

Rect CaptionBoxRect(HWND window, CaptionBox box) {
  User* u = Current();
  const Window* top = u != nullptr ? TopLevel(*u, window) : nullptr;
  return top != nullptr ? PressOf(box).rect(*u, *top) : Rect{};
}

bool PressCaptionBox(HWND window, CaptionBox box) {
  User* u = Current();
  Window* top = u != nullptr ? TopLevel(*u, window) : nullptr;
  const BoxPress& press = PressOf(box);
  if (top == nullptr || (top->style & WS_DISABLED) != 0 || press.rect(*u, *top).Empty())
    return false;
  if (u->active() != window) u->impl().Activate(window);
  Press(*u, window, press);
  return true;
}

}  // namespace kv::user
