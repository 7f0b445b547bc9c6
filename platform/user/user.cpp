/*
 * Sets up the window manager with the desktop as the root of the window tree, and answers where
 * windows are and what of them shows. Positions are stored relative to the parent's client area,
 * so screen positions, visibility and clipping are worked out by climbing the parent handles on
 * each call. Construction comes first, then the platform context must point at the object, and
 * only then can RegisterPlatformClasses give the desktop its class and procedure.
 */
#include "user/user.h"

#include "base/clock.h"
#include "gdi/gdi.h"
#include "user/dialogs.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

constexpr char16_t kDesktopClass[] = u"DesktopExplorerWindow";

LRESULT DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The desktop never closes: switching the device off closes the program's windows only.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// Null without a platform context or before it has a window manager, so API entry points check the
// result.
User* Current() {
  Platform* p = CurrentPlatform();
  return p != nullptr ? p->user : nullptr;
}

User::User(Platform& platform)
    : platform_(platform),
      windows_(HandleKind::Window, &platform.handles),
      accelerators_(HandleKind::Accelerator, &platform.handles),
      menus_(HandleKind::Menu, &platform.handles),
      impl_(std::make_unique<Impl>(*this)) {
  gdi::Gdi* g = platform.gdi;
  int width = g != nullptr ? g->screen().width() : 640;
  int height = g != nullptr ? g->screen().height() : 240;
  workArea_ = {0, 0, width, height};

  auto desktop = std::make_unique<Window>();
  desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
  desktop->rect = {0, 0, width, height};
  desktop->shellWindow = true;
  desktop->ofDeviceShell = true;
  desktop->frameDirty = false;
  // The whole desktop starts out invalid and due for erasing, so its first paint covers the
  // screen.
  desktop->update.Add({0, 0, width, height});
  desktop->erase = true;
  desktop_ = ToHandle<HWND>(windows_.Add(std::move(desktop)));
  // The handle exists only once the table has taken the window, and the local pointer is empty
  // after the move, so the window is looked up again to store its own handle.
  Window* d = Find(desktop_);
  d->handle = desktop_;

  // The desktop's class is registered once the platform context points at this object; the
  // host calls RegisterPlatformClasses() right after boot. Until then it paints plain.
}

User::~User() = default;

void User::RegisterPlatformClasses() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DesktopProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_BACKGROUND);
  wc.lpszClassName = kDesktopClass;
  RegisterBuiltInClass(wc);
  Window* d = Find(desktop_);
  // The desktop was made before its class existed, so class and procedure are filled in by hand,
  // after the registration that FindClass relies on.
  d->cls = impl_->FindClass(kDesktopClass);
  d->proc = DesktopProc;
  RegisterButtonClass();
  RegisterStaticClass();
  RegisterDialogClass();
  RegisterEditClass();
}

// Recurses with ClientScreenRect up to the desktop, which has no parent. With the parent's client
// origin at (11,39) on the screen, a child at (5,5) lands at (16,44).
Rect User::ScreenRect(const Window& w) const {
  Rect r = w.rect;
  const Window* p = Find(w.parent);
  if (p != nullptr) {
    Rect pc = ClientScreenRect(*p);
    r = r.Offset(pc.left, pc.top);
  }
  return r;
}

Rect User::ClientRect(const Window& w) const {
  int b = impl_->BorderWidth(w);
  int c = impl_->CaptionHeight(w);
  // A window smaller than its own frame gets an empty client area, not a negative one. For 100 x
  // 50 with a border of 1 and a caption of 18 the result is 98 x 30.
  int width = std::max(0, w.rect.Width() - 2 * b);
  int height = std::max(0, w.rect.Height() - 2 * b - c);
  return {0, 0, width, height};
}

Rect User::ClientScreenRect(const Window& w) const {
  Rect s = ScreenRect(w);
  int b = impl_->BorderWidth(w);
  int c = impl_->CaptionHeight(w);
  Rect cr = ClientRect(w);
  return cr.Offset(s.left + b, s.top + b + c);
}

bool User::IsVisible(const Window& w) const {
  const Window* cur = &w;
  while (cur != nullptr) {
    if ((cur->style & WS_VISIBLE) == 0) return false;
    cur = Find(cur->parent);
  }
  return true;
}

HWND User::TopLevelOf(HWND window) const {
  const Window* w = Find(window);
  if (w == nullptr || window == desktop_) return nullptr;
  while (w->parent != desktop_ && w->parent != nullptr) {
    const Window* p = Find(w->parent);
    // With a parent handle that finds nothing, the last window reached counts as the top level.
    if (p == nullptr) break;
    w = p;
  }
  return w->handle;
}

Region User::VisibleClient(const Window& w) const {
  if (!IsVisible(w)) return {};
  Region region(ClientScreenRect(w));
  // Children cover their parent.
  for (HWND c : w.children) {
    const Window* cw = Find(c);
    if (cw != nullptr && (cw->style & WS_VISIBLE) != 0) region.Subtract(ScreenRect(*cw));
  }
  // Each ancestor clips to its client area; siblings above the window or above an ancestor
  // cover it.
  const Window* cur = &w;
  while (cur != nullptr && !region.Empty()) {
    const Window* parent = Find(cur->parent);
    if (parent == nullptr) break;
    region.Intersect(ClientScreenRect(*parent));
    for (HWND s : parent->children) {
      // Siblings from here on lie below and cover nothing.
      if (s == cur->handle) break;
      const Window* sw = Find(s);
      if (sw != nullptr && (sw->style & WS_VISIBLE) != 0) region.Subtract(ScreenRect(*sw));
    }
    cur = parent;
  }
  return region;
}

void User::ForEachWindow(const std::function<void(Window&, int)>& fn) const {
  std::function<void(HWND, int)> walk = [&](HWND h, int depth) {
    // The walk carries handles and looks each up on its turn; one that finds nothing is skipped
    // along with its subtree.
    Window* w = Find(h);
    if (w == nullptr) return;
    fn(*w, depth);
    std::vector<HWND> children = w->children;  // fn may not change the tree, but be safe
    for (HWND c : children)
      walk(c, depth + 1);
  };
  walk(desktop_, 0);
}

void User::SetWorkArea(const Rect& area) {
  // An unchanged area causes no new layout. A changed one is stored before FitDefaultWindows,
  // which is given no area of its own.
  if (area == workArea_) return;
  workArea_ = area;
  impl_->FitDefaultWindows();
}

std::uint64_t User::Impl::Now() const {
  Clock* c = user.platform_.clock;
  // Without a clock, time stands at 0.
  return c != nullptr ? c->NowMs() : 0;
}

}  // namespace kv::user
