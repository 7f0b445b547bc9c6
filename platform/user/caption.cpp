// Pointer input on a window's caption: the close box asks the window to close, the OK box of
// WS_EX_CAPTIONOKBTN sends command IDOK, and the rest of the bar moves the window while the
// pointer is held on it, as a handheld's windows move.
#include <algorithm>

#include "user/user_impl.h"

namespace kv::user {

bool CaptionPointerDown(User& u, Window& top, POINT pt) {
  User::Impl& impl = u.impl();
  if (CloseBoxRect(u, top).Contains(pt.x, pt.y)) {
    impl.Post(top.handle, WM_SYSCOMMAND, 0xF060 /* SC_CLOSE */, 0);
    return true;
  }
  if (OkBoxRect(u, top).Contains(pt.x, pt.y)) {
    impl.Post(top.handle, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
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

}  // namespace kv::user
