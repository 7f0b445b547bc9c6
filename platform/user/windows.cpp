// Windows: creation and destruction, the tree and its z-order, showing, moving, activation.
#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "device/device.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

// Keeps the tree of windows and carries out the Win32 calls that create, destroy, show, move,
// order and look up its members. A parent's `children` list is also its z-order, front first, so
// painting, hit testing and activation depend on where InsertChild puts a handle. The API
// functions turn a handle into a Window record, change it through the Impl methods, mark the
// uncovered or changed areas for repainting, and send the messages that tell the window. A window
// procedure runs inside Send and may destroy or reorder windows, so code that goes on after a Send
// looks the handle up again or works on a copied list.
constexpr int kCaptionHeight = 18;
constexpr std::size_t kMaxTextLength = 32767;

bool IsTopmost(const Window& w) {
  return (w.exStyle & WS_EX_TOPMOST) != 0;
}

}  // namespace

// WS_CAPTION is made of the WS_BORDER and WS_DLGFRAME bits, so a captioned window still gets 1
// here, not 2. With WS_EX_CLIENTEDGE as well it gets 1 + 2 = 3.
int User::Impl::BorderWidth(const Window& w) const {
  int b = (w.style & (WS_BORDER | WS_DLGFRAME)) != 0 ? 1 : 0;
  if ((w.exStyle & WS_EX_CLIENTEDGE) != 0) b += 2;
  return b;
}

// Gives only a point, in the same coordinates as `w.rect`; right and bottom stay 0. A captioned
// window at (10, 20) without a client edge has its client area at (11, 39), from 20 + 1 + 18.
Rect User::Impl::ClientOrigin(const Window& w) const {
  int b = BorderWidth(w);
  return {w.rect.left + b, w.rect.top + b + CaptionHeight(w), 0, 0};
}

// Both bits of WS_CAPTION must be set, which is why the result is compared with the mask: a window
// with WS_BORDER alone has no caption.
int User::Impl::CaptionHeight(const Window& w) const {
  return (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
}

// Takes the child out of the list before putting it in, so a second call reorders and never leaves
// a duplicate. The child must already be in the window table, because its topmost style decides
// its place.
void User::Impl::InsertChild(Window& parent, HWND child, HWND after) {
  auto& list = parent.children;
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
  Window* c = Get(child);
  // Finds the end of the topmost windows at the front. A handle that no longer resolves ends that
  // run too.
  auto firstNonTopmost = [&] {
    return std::find_if(list.begin(), list.end(), [&](HWND h) {
      const Window* w = Get(h);
      return w == nullptr || !IsTopmost(*w);
    });
  };
  if (after == HWND_BOTTOM) {
    list.push_back(child);
  } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST ||
             Get(after) == nullptr) {
    // A topmost window goes to the very front, another one just behind the topmost run: with T
    // topmost, putting C on top of [T, A, B] gives [T, C, A, B]. A value of `after` that is no
    // live window is treated like HWND_TOP.
    list.insert(IsTopmost(*c) ? list.begin() : firstNonTopmost(), child);
  } else {
    // `after` is a live window here, but it may belong to another parent; then the child goes to
    // the back.
    auto it = std::find(list.begin(), list.end(), after);
    list.insert(it == list.end() ? list.end() : it + 1, child);
  }
}

void User::Impl::RemoveChild(Window& parent, HWND child) {
  auto& list = parent.children;
  list.erase(std::remove(list.begin(), list.end(), child), list.end());
}

// Replaces the update region with the whole client area instead of adding to it, and does the same
// for all descendants. Neither visibility nor covering windows are considered here, unlike in
// InvalidateScreenArea.
void User::Impl::InvalidateWhole(Window& w) {
  ReportAccess(AccessChange::Look, w.handle);
  w.frameDirty = BorderWidth(w) > 0 || CaptionHeight(w) > 0;
  w.update = Region(user.ClientRect(w));
  w.erase = true;
  for (HWND c : w.children) {
    if (Window* cw = Get(c)) InvalidateWhole(*cw);
  }
}

// Hands an area of the screen to the windows that show part of it. Each gets only the part inside
// its own visible client area, so windows hidden behind others are not repainted for nothing.
void User::Impl::InvalidateScreenArea(const Rect& area) {
  if (area.Empty()) return;
  user.ForEachWindow([&](Window& w, int) {
    if (!user.IsVisible(w)) return;
    Region vis = user.VisibleClient(w);
    vis.Intersect(area);
    if (!vis.Empty()) {
      Rect origin = user.ClientScreenRect(w);
      // The visible region is in screen coordinates and the update region in client ones. With the
      // client area at (11, 39), a rectangle starting at (20, 50) is stored starting at (9, 11).
      for (Rect r : vis.rects())
        w.update.Add(r.Offset(-origin.left, -origin.top));
      w.erase = true;
    }
    // The frame is tested against the whole window rectangle, so an area that touches only the
    // client part also marks the frame for drawing.
    if ((BorderWidth(w) > 0 || CaptionHeight(w) > 0) &&
        !user.ScreenRect(w).Intersect(area).Empty()) {
      w.frameDirty = true;
    }
  });
}

void User::Impl::InvalidateScreenArea(const Region& area) {
  for (const Rect& r : area.rects())
    InvalidateScreenArea(r);
}

// The message carries no details, so one waiting in the queue stands for several changes and the
// observer has to read the current state when it arrives. Changes to the observer's own window are
// not reported to it.
void User::Impl::NotifyShell(HWND window) {
  HWND observer = user.shellObserver_;
  if (Get(observer) == nullptr || window == observer) return;
  for (const MSG& m : queue) {
    if (m.hwnd == observer && m.message == kShellChanged) return;
  }
  Post(observer, kShellChanged, 0, 0);
}

// Returns whether the rectangle changed, not whether the window still exists: WM_MOVE and WM_SIZE
// may have destroyed it, so a caller has to look the handle up before using the window again.
bool User::Impl::Move(Window& w, const Rect& rect, bool repaint) {
  if (w.rect == rect) return false;
  Rect old = w.rect;
  bool visible = user.IsVisible(w);
  // The region the window shows has to be taken before `rect` changes; afterwards it could not
  // tell which part of the screen was uncovered.
  Region oldShown = VisibleWindow(user, w);
  w.rect = rect;
  if (visible && repaint) {
    InvalidateScreenArea(oldShown);
    InvalidateWhole(w);
  }
  // From here on only the handle and the local rectangles are used, since `w` may be gone once
  // WM_MOVE has been handled.
  HWND h = w.handle;
  if (old.left != rect.left || old.top != rect.top) {
    Rect c = ClientOrigin(w);
    Send(h, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
  }
  Window* again = Get(h);
  if (again != nullptr && (old.Width() != rect.Width() || old.Height() != rect.Height())) {
    Rect c = user.ClientRect(*again);
    Send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
  }
  return true;
}

// The list is copied because Move sends messages whose handlers may create, destroy or reorder
// windows. Calling Move directly leaves `defaultPlacement` set, so these windows follow the next
// change of the work area too; SetWindowPos would clear it.
void User::Impl::FitDefaultWindows() {
  std::vector<HWND> tops = Desktop().children;
  for (HWND h : tops) {
    Window* w = Get(h);
    if (w != nullptr && w->defaultPlacement) Move(*w, user.workArea_, true);
  }
}

// Puts the window on top and then the windows it owns above it. If W owns O, [X, W, O] becomes [W,
// X, O] and then [O, W, X].
void User::Impl::BringToTop(Window& w) {
  Window* parent = Get(w.parent);
  if (parent == nullptr) return;
  std::vector<HWND> before = parent->children;
  InsertChild(*parent, w.handle, HWND_TOP);
  // Owned windows stay above their owner.
  for (HWND h : before) {
    Window* o = Get(h);
    if (o != nullptr && o->owner == w.handle) InsertChild(*parent, h, HWND_TOP);
  }
  // Comparing with the earlier order avoids a repaint when nothing moved: [O, W, X] passes through
  // [W, O, X] and ends as it began. Otherwise the windows from the front down to this one are
  // repainted, as those behind it gained nothing to show.
  if (parent->children != before) {
    for (HWND h : parent->children) {
      Window* c = Get(h);
      if (c != nullptr && user.IsVisible(*c)) InvalidateScreenArea(user.ScreenRect(*c));
      if (h == w.handle) break;
    }
  }
}

// Passing null takes the focus away from all windows. `focus_` changes before any message goes
// out, so a handler that asks for the focus sees the new one.
void User::Impl::SetFocusTo(HWND window) {
  HWND old = user.focus_;
  if (old == window) return;
  user.focus_ = window;
  ReportAccess(AccessChange::Focus, window);
  // Activate reads this to give the focus back to the same control when its top-level window
  // becomes active again.
  if (Window* top = Get(user.TopLevelOf(window))) top->lastFocus = window;
  if (Get(old) != nullptr) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have destroyed the new window or moved the focus elsewhere. In
  // the second case the nested call has sent its own messages, and WM_SETFOCUS here would
  // contradict it.
  if (Get(window) != nullptr && user.focus_ == window) {
    Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
}

// Raises the window even if it is already active; the WM_ACTIVATE pair and the shell's notice are
// sent only on a change. Shell windows are refused before anything changes.
void User::Impl::Activate(HWND topLevel) {
  Window* w = Get(topLevel);
  if (w == nullptr || w->shellWindow) return;
  BringToTop(*w);
  HWND old = user.active_;
  if (old != topLevel) {
    user.active_ = topLevel;
    if (Get(old) != nullptr)
      Send(old, WM_ACTIVATE, 0 /* WA_INACTIVE */, reinterpret_cast<LPARAM>(topLevel));
    if (Get(topLevel) != nullptr)
      Send(topLevel, WM_ACTIVATE, 1 /* WA_ACTIVE */, reinterpret_cast<LPARAM>(old));
    NotifyShell(topLevel);
  }
  // The WM_ACTIVATE handlers may have destroyed this window or activated another, and then the
  // focus is no longer this call's to set.
  w = Get(topLevel);
  if (w == nullptr || user.active_ != topLevel) return;
  // The remembered control counts only if it still exists and still lies in this window; otherwise
  // the top-level window itself takes the focus.
  HWND want = w->lastFocus;
  if (Get(want) == nullptr || user.TopLevelOf(want) != topLevel) want = topLevel;
  // A focus already inside the window stays, so a WM_ACTIVATE handler that chose a control is not
  // overruled.
  if (user.TopLevelOf(user.focus_) != topLevel) SetFocusTo(want);
}

// Prefers the owner of the leaving window, so closing a dialog returns to the window it came from.
// Failing that, it takes the frontmost visible, enabled window that is neither a shell window nor
// being destroyed.
void User::Impl::ActivateNextAfter(HWND leaving) {
  const Window* l = Get(leaving);
  HWND next = nullptr;
  if (l != nullptr) {
    const Window* owner = Get(l->owner);
    if (owner != nullptr && user.IsVisible(*owner) && !owner->destroying) next = l->owner;
  }
  if (next == nullptr) {
    for (HWND h : Desktop().children) {
      const Window* w = Get(h);
      if (h != leaving && w != nullptr && !w->shellWindow && !w->destroying && user.IsVisible(*w) &&
          (w->style & WS_DISABLED) == 0) {
        next = h;
        break;
      }
    }
  }
  if (next != nullptr) {
    Activate(next);
    return;
  }
  // Nothing can take over, so there is no active window and no focus. The window that is leaving
  // gets no WM_ACTIVATE from here.
  HWND old = user.active_;
  user.active_ = nullptr;
  SetFocusTo(nullptr);
  if (Get(old) != nullptr && old != leaving) Send(old, WM_ACTIVATE, 0, 0);
  NotifyShell(old);
}

namespace {

// Follows parent links, not owner links: a window counts as inside itself, but a dialog is not
// inside its owner. A null or dead handle gives false.
bool InSubtree(const User& u, HWND window, HWND root) {
  const Window* w = u.Find(window);
  while (w != nullptr) {
    if (w->handle == root) return true;
    w = u.Find(w->parent);
  }
  return false;
}

// Changes WS_VISIBLE together with what depends on it: repainting, focus, activation and the
// shell's notice. WM_SHOWWINDOW goes out before the style changes, and its handler may destroy the
// window, hence the lookup after each Send.
void ShowInternal(User& u, Window& w, bool show, bool activate) {
  auto& impl = u.impl();
  HWND h = w.handle;
  bool isTop = w.parent == u.desktop();
  if (!show) {
    if ((w.style & WS_VISIBLE) == 0) return;
    impl.Send(h, WM_SHOWWINDOW, FALSE, 0);
    Window* again = u.Find(h);
    if (again == nullptr) return;
    // Visibility and area are read while the style bit is still set, but the area is invalidated
    // after it is cleared, so that the windows behind are the ones asked to fill it.
    bool wasVisible = u.IsVisible(*again);
    Region area = VisibleWindow(u, *again);
    again->style &= ~static_cast<DWORD>(WS_VISIBLE);
    ReportAccess(AccessChange::Shown, h);
    if (wasVisible) impl.InvalidateScreenArea(area);
    // The focus may not stay in a hidden window. A child passes it to its parent; a top-level
    // window drops it, and ActivateNextAfter may then set it in the next window.
    if (InSubtree(u, u.focus(), h)) impl.SetFocusTo(isTop ? nullptr : again->parent);
    if (isTop && u.active() == h) impl.ActivateNextAfter(h);
    if (isTop) impl.NotifyShell(h);
    return;
  }
  if ((w.style & WS_VISIBLE) == 0) {
    impl.Send(h, WM_SHOWWINDOW, TRUE, 0);
    Window* again = u.Find(h);
    if (again == nullptr) return;
    again->style |= WS_VISIBLE;
    ReportAccess(AccessChange::Shown, h);
    impl.InvalidateWhole(*again);
    if (isTop) impl.NotifyShell(h);
  }
  // Reached for a window that was already visible too, so showing it again can still activate it.
  // Children and disabled windows are never activated here.
  Window* again = u.Find(h);
  if (again != nullptr && isTop && activate && (again->style & WS_DISABLED) == 0) impl.Activate(h);
}

const WindowClass* ClassFor(User& u, LPCWSTR className) {
  if (className == nullptr) return nullptr;
  auto& classes = u.impl().classes;
  if (IS_INTRESOURCE(className)) {
    // Class atoms start at 0xC001 for the first registered class. With three classes, 0xC001 to
    // 0xC003 are valid and 0xC004 fails, since 4 is more than 3.
    auto atom = static_cast<std::size_t>(reinterpret_cast<ULONG_PTR>(className));
    if (atom <= 0xC000 || atom - 0xC000 > classes.size()) return nullptr;
    return classes[atom - 0xC001].get();
  }
  return u.impl().FindClass(std::u16string_view(className, BoundedLength(className, 257)));
}

// CW_USEDEFAULT in `x` also replaces `y`, and in `width` also replaces `height`. For a child the
// default is 0; for a top-level window it is the work area. Negative sizes become 0, so the
// rectangle is never inverted.
Rect PlaceWindow(const User& u, bool child, int x, int y, int width, int height,
                 bool& defaultPlacement) {
  Rect work = u.workArea();
  defaultPlacement = false;
  if (child) {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  } else {
    if (x == CW_USEDEFAULT) {
      x = work.left;
      y = work.top;
    }
    if (width == CW_USEDEFAULT) {
      width = work.Width();
      height = work.Height();
      // Marks the window for FitDefaultWindows, which resizes it when the work area changes. Only
      // a defaulted width sets it, not a defaulted position.
      defaultPlacement = true;
    }
  }
  return {x, y, x + std::max(0, width), y + std::max(0, height)};
}

// One of the window's rectangles, as GetClientRect and GetWindowRect give them out.
BOOL CopyWindowRect(HWND window, LPRECT rect, Rect (User::*which)(const Window&) const) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  if (rect == nullptr) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *rect = ToRECT((u->*which)(*w));
  return TRUE;
}

}  // namespace

// Also fails with the invalid handle error when there is no current User. A window that is not
// null implies a User that is not null, so callers need to test only the window.
FoundWindow FindWindowOrFail(HWND window) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr) SetError(ERROR_INVALID_WINDOW_HANDLE);
  return {u, w};
}

}  // namespace kv::user

using kv::Rect;
using kv::Region;
using kv::SetError;
using kv::user::Current;
using kv::user::FindWindowOrFail;
using kv::user::User;
using kv::user::Window;

// Checks the arguments, stores and links the record, then sends WM_CREATE, WM_SIZE and WM_MOVE
// before showing the window. The handle works from WM_CREATE on, so the procedure can already
// create children or destroy the window.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  User* u = Current();
  if (u == nullptr) return nullptr;
  auto& impl = u->impl();
  const kv::user::WindowClass* cls = kv::user::ClassFor(*u, className);
  if (cls == nullptr) {
    SetError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  Window* parentWindow = u->Find(parent);
  if (child && parentWindow == nullptr) {
    SetError(parent == nullptr ? ERROR_TLW_WITH_WSCHILD : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // For a window without WS_CHILD, `parent` names the owner. Null is allowed then, but a dead
  // handle is an error.
  if (!child && parent != nullptr && parentWindow == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }

  auto w = std::make_unique<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->text =
      windowName != nullptr
          ? std::u16string(windowName, kv::BoundedLength(windowName, kv::user::kMaxTextLength))
          : u"";
  // The window starts hidden even if WS_VISIBLE was asked for. ShowInternal sets the bit at the
  // end, and would skip WM_SHOWWINDOW and the first repaint if it found it set already.
  w->style = style & ~static_cast<DWORD>(WS_VISIBLE);
  w->exStyle = exStyle;
  w->parent = child ? parent : u->desktop();
  // A child passed as the owner is replaced by its top-level window, so owners are top-level
  // windows.
  w->owner = child ? nullptr : u->TopLevelOf(parent);
  w->ofDeviceShell = child && parentWindow->ofDeviceShell;
  // The menu argument doubles as the control's id for a child, which is what GetDlgItem looks for.
  w->id = child ? static_cast<int>(reinterpret_cast<INT_PTR>(menu)) : 0;
  w->instance = instance;
  w->serial = impl.nextSerial++;
  w->extra.assign(static_cast<std::size_t>(cls->wndExtra), 0);
  w->rect = kv::user::PlaceWindow(*u, child, x, y, width, height, w->defaultPlacement);
  // The table takes ownership with Add and only then gives out the handle, so a plain pointer is
  // kept to write the handle into the record.
  Window* raw = w.get();
  HWND h = kv::ToHandle<HWND>(u->windowsTable().Add(std::move(w)));
  if (h == nullptr) {
    SetError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  raw->handle = h;
  // A new top-level window comes in above the others; a new child below its siblings, so that
  // walking a window's children meets them in the order they were made.
  impl.InsertChild(*u->Find(raw->parent), h, child ? HWND_BOTTOM : HWND_TOP);
  kv::ReportAccess(kv::AccessChange::Structure, raw->parent);

  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  // These are the values PlaceWindow worked out, so WM_CREATE sees real coordinates and not
  // CW_USEDEFAULT. `style` below is the caller's, with WS_VISIBLE if it was given.
  cs.x = raw->rect.left;
  cs.y = raw->rect.top;
  cs.cx = raw->rect.Width();
  cs.cy = raw->rect.Height();
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = cls->name.c_str();
  cs.dwExStyle = exStyle;
  // A procedure that answers -1 refuses the creation. The window is already linked into the tree,
  // so it has to go through the full DestroyWindow.
  if (impl.Send(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(h);
    return nullptr;
  }
  Window* created = u->Find(h);
  if (created == nullptr) return nullptr;  // destroyed itself while being created
  Rect client = u->ClientRect(*created);
  impl.Send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  if ((created = u->Find(h)) == nullptr) return nullptr;
  Rect origin = impl.ClientOrigin(*created);
  impl.Send(h, WM_MOVE, 0, MAKELPARAM(origin.left, origin.top));
  if ((created = u->Find(h)) == nullptr) return nullptr;
  if ((style & WS_VISIBLE) != 0) kv::user::ShowInternal(*u, *created, true, true);
  if (!child) impl.NotifyShell(h);
  return h;
}

// Works from the outside in: owned windows, visibility, focus, capture and activation first, then
// WM_DESTROY, the children, and last the record itself. Until that last step the handle resolves,
// so handlers can still query the window.
BOOL DestroyWindow(HWND window) {
  User* u = Current();
  if (u == nullptr) return FALSE;
  auto& impl = u->impl();
  Window* w = u->Find(window);
  if (w == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window == u->desktop()) {
    SetError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A handler that destroys the same window again ends here, leaving the removal to the outer
  // call. That keeps `w` valid across the messages below; the flag also stops ActivateNextAfter
  // from picking this window.
  if (w->destroying) return TRUE;
  w->destroying = true;
  bool isTop = w->parent == u->desktop();

  // Windows this one owns go first.
  if (isTop) {
    // Each nested DestroyWindow takes its handle out of the desktop's list, so the loop runs over
    // a copy and looks each handle up again.
    std::vector<HWND> tops = impl.Desktop().children;
    for (HWND t : tops) {
      Window* tw = u->Find(t);
      if (tw != nullptr && tw->owner == window) DestroyWindow(t);
    }
  }
  if (u->IsVisible(*w)) {
    Region area = kv::user::VisibleWindow(*u, *w);
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    impl.InvalidateScreenArea(area);
  } else {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  }
  if (kv::user::InSubtree(*u, u->focus(), window)) {
    impl.SetFocusTo(isTop ? nullptr : w->parent);
  }
  if (kv::user::InSubtree(*u, impl.capture, window)) impl.capture = nullptr;
  if (isTop && u->active() == window) impl.ActivateNextAfter(window);

  // Sent while the children still exist, so the handler can read its controls. The list is copied
  // afterwards, which includes children the handler created and leaves out those it destroyed.
  impl.Send(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    DestroyWindow(c);

  impl.KillWindowTimers(window);
  if (Window* parent = u->Find(w->parent)) impl.RemoveChild(*parent, window);
  kv::ReportAccess(kv::AccessChange::Structure, w->parent);
  // Messages still queued for the window are dropped, so none is delivered to a handle that no
  // longer exists.
  std::erase_if(impl.queue, [&](const MSG& m) { return m.hwnd == window; });
  // Gives up the record, so `w` must not be used after this; the shell's notice needs only the
  // handle and `isTop`.
  u->windowsTable().Remove(kv::FromHandle(window));
  if (isTop) impl.NotifyShell(window);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  User* u = Current();
  return u != nullptr && u->Find(window) != nullptr;
}

BOOL IsWindowVisible(HWND window) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  return w != nullptr && u->IsVisible(*w);
}

// Looks only at the window's own bit; a control inside a disabled parent still counts as enabled.
BOOL IsWindowEnabled(HWND window) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  return w != nullptr && (w->style & WS_DISABLED) == 0;
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
  // `!enable` turns any nonzero value into 0. Enabling an enabled window compares 0 with 0 and
  // returns without a message or a repaint.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable) {
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  } else {
    w->style |= WS_DISABLED;
    // A disabled window may not keep the keyboard or the mouse, and neither may its descendants.
    // The focus goes to no window, not to the parent.
    if (kv::user::InSubtree(*u, u->focus(), window)) u->impl().SetFocusTo(nullptr);
    if (kv::user::InSubtree(*u, u->impl().capture, window)) u->impl().capture = nullptr;
  }
  kv::ReportAccess(kv::AccessChange::Look, window);
  u->impl().Send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
  // A control draws its state (greyed text, a dimmed face) and is repainted; a top-level window
  // shows none, and a repaint would make a modal box's owner rebuild what it shows each time
  // the box disables and enables it.
  if (Window* again = u->Find(window);
      again != nullptr && (again->style & WS_CHILD) != 0 && u->IsVisible(*again)) {
    u->impl().InvalidateWhole(*again);
  }
  return wasDisabled;
}

// SW_MINIMIZE hides the window and the remaining commands just show it, without changing its size.
// The result is the window's own WS_VISIBLE bit, which can be set even when a hidden parent keeps
// it off the screen.
BOOL ShowWindow(HWND window, int command) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return FALSE;
  BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
  bool show = command != SW_HIDE && command != SW_MINIMIZE;
  bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
  kv::user::ShowInternal(*u, *w, show, activate);
  return wasVisible;
}

// Applies z-order, rectangle, visibility and activation in that order. Unless SWP_NOACTIVATE is
// given, a visible top-level window is activated even by a plain move.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || window == u->desktop()) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto& impl = u->impl();
  bool isTop = w->parent == u->desktop();
  if ((flags & SWP_NOZORDER) == 0) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    // At the bottom a window is below the others, so it can no longer stay above them.
    if (insertAfter == HWND_NOTOPMOST || insertAfter == HWND_BOTTOM) {
      w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    Window* parent = u->Find(w->parent);
    std::vector<HWND> before = parent->children;
    // Has to be taken before InsertChild, because the new order changes what the window shows.
    Region shownBefore = kv::user::VisibleWindow(*u, *w);
    impl.InsertChild(*parent, window, insertAfter);
    // Lowered, it uncovers what it showed of itself; raised, it shows more of itself.
    if (parent->children != before) {
      impl.InvalidateScreenArea(shownBefore);
      impl.InvalidateScreenArea(kv::user::VisibleWindow(*u, *w));
    }
  }
  Rect r = w->rect;
  // Position first, then size from the new corner. For (10, 10, 50, 40), moving to (100, 20) gives
  // (100, 20, 140, 50), and a size of 60 by 30 then gives (100, 20, 160, 50).
  if ((flags & SWP_NOMOVE) == 0) r = {x, y, x + r.Width(), y + r.Height()};
  if ((flags & SWP_NOSIZE) == 0)
    r = {r.left, r.top, r.left + std::max(0, cx), r.top + std::max(0, cy)};
  // Once a caller sets a position or a size, the window stops following the work area. A call that
  // changes only order or visibility keeps the flag.
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) w->defaultPlacement = false;
  impl.Move(*w, r, (flags & SWP_NOREDRAW) == 0);
  if ((w = u->Find(window)) == nullptr) return TRUE;
  if ((flags & SWP_HIDEWINDOW) != 0) kv::user::ShowInternal(*u, *w, false, false);
  if ((flags & SWP_SHOWWINDOW) != 0) {
    kv::user::ShowInternal(*u, *w, true, (flags & SWP_NOACTIVATE) == 0);
  } else if (isTop && (flags & SWP_NOACTIVATE) == 0 && u->IsVisible(*w)) {
    impl.Activate(window);
  }
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  return kv::user::CopyWindowRect(window, rect, &User::ClientRect);
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  return kv::user::CopyWindowRect(window, rect, &User::ScreenRect);
}

// Gives the owner only for WS_POPUP windows. An owned window with neither style gets null here,
// while GetWindow with GW_OWNER still finds its owner.
HWND GetParent(HWND window) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return nullptr;
  if ((w->style & WS_CHILD) != 0) return w->parent;
  return (w->style & WS_POPUP) != 0 ? w->owner : nullptr;
}

HWND GetWindow(HWND window, UINT relation) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return nullptr;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (relation == GW_OWNER) return w->owner;
  // The remaining relations are between siblings, so they need the parent's list; GW_HWNDNEXT goes
  // towards the back of the z-order and GW_HWNDPREV towards the front.
  Window* parent = u->Find(w->parent);
  if (parent == nullptr) return nullptr;
  const auto& list = parent->children;
  auto it = std::find(list.begin(), list.end(), window);
  switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == list.begin() || it == list.end()) ? nullptr : *(it - 1);
    default: SetError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

// Searches direct children only, front to back. New children are added at the back, so of two with
// the same id the earlier one is found unless they were reordered.
HWND GetDlgItem(HWND dialog, int id) {
  auto [u, w] = FindWindowOrFail(dialog);
  if (w == nullptr) return nullptr;
  for (HWND c : w->children) {
    Window* cw = u->Find(c);
    if (cw != nullptr && cw->id == id) return c;
  }
  SetError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  return w != nullptr ? w->id : 0;
}

HWND GetDesktopWindow() {
  User* u = Current();
  return u != nullptr ? u->desktop() : nullptr;
}

// Searches top-level windows from the front, so the frontmost match wins. A null argument matches
// anything, a class given as an atom matches nothing, and the title must match exactly, including
// case.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  User* u = Current();
  if (u == nullptr) return nullptr;
  for (HWND h : u->Find(u->desktop())->children) {
    Window* w = u->Find(h);
    if (w == nullptr) continue;
    bool classOk = className == nullptr ||
                   (!IS_INTRESOURCE(className) && kv::EqualsNoCase(w->cls->name, className));
    bool nameOk = windowName == nullptr || w->text == windowName;
    if (classOk && nameOk) return h;
  }
  return nullptr;
}

// Goes through WM_SETTEXT instead of writing the stored text, so the window's procedure decides
// what its text is. GetWindowTextW and GetWindowTextLengthW ask by message in the same way.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsWindow(window)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextW(HWND window, LPWSTR text, int capacity) {
  if (!IsWindow(window) || text == nullptr || capacity <= 0) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                       reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window) {
  if (!IsWindow(window)) return 0;
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

int GetClassNameW(HWND window, LPWSTR className, int capacity) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || className == nullptr || capacity <= 0 || w->cls == nullptr) return 0;
  // The capacity includes the terminating null: "Button" with a capacity of 5 is cut to "Butt" and
  // 4 is returned.
  int n = std::min(static_cast<int>(w->cls->name.size()), capacity - 1);
  std::copy_n(w->cls->name.data(), n, className);
  className[n] = 0;
  return n;
}

namespace {

// The whole value must fit in the extra bytes: with 8 bytes and a width of 4, indexes 0 to 4 are
// valid and 5 is not. An index need not be aligned, so callers copy with memcpy.
bool ExtraSlot(Window& w, int index, std::size_t width, std::uint8_t*& at) {
  if (index < 0 || static_cast<std::size_t>(index) + width > w.extra.size()) return false;
  at = w.extra.data() + index;
  return true;
}

// The named GWL_ indexes are negative and select fields of the record; others are byte offsets
// into the extra bytes. 0 may be a stored value or a failure, and only the error code tells them
// apart.
LONG_PTR GetLong(HWND window, int index, std::size_t width) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return w->id;
    case GWL_USERDATA: return w->userData;
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    default: break;
  }
  std::uint8_t* at = nullptr;
  if (!ExtraSlot(*w, index, width, at)) {
    SetError(ERROR_INVALID_INDEX);
    return 0;
  }
  if (width == sizeof(LONG)) {
    LONG v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  LONG_PTR v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Returns the previous value, read through GetLong before anything changes. `width` matters only
// for the extra bytes, where it sets how many are written.
LONG_PTR SetLong(HWND window, int index, LONG_PTR value, std::size_t width) {
  auto [u, w] = FindWindowOrFail(window);
  if (w == nullptr) return 0;
  LONG_PTR old = GetLong(window, index, width);
  switch (index) {
    case GWL_STYLE: {
      // Visibility changes only through ShowWindow, so the update regions stay right.
      DWORD keep = w->style & WS_VISIBLE;
      w->style = (static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE)) | keep;
      // A new style can add or remove the border or caption, which shifts the client area, so the
      // whole window is drawn again.
      if (u->IsVisible(*w)) u->impl().InvalidateWhole(*w);
      return old;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWL_ID: w->id = static_cast<int>(value); return old;
    case GWL_USERDATA: w->userData = value; return old;
    case GWL_WNDPROC:
      if (value == 0) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    case GWL_HINSTANCE:
    case GWL_HWNDPARENT: SetError(ERROR_INVALID_INDEX); return 0;
    default: break;
  }
  std::uint8_t* at = nullptr;
  if (!ExtraSlot(*w, index, width, at)) {
    SetError(ERROR_INVALID_INDEX);
    return 0;
  }
  // Writes just the four bytes of a LONG, so values stored next to it in the extra bytes are left
  // alone.
  if (width == sizeof(LONG)) {
    auto v = static_cast<LONG>(value);
    std::memcpy(at, &v, sizeof v);
  } else {
    std::memcpy(at, &value, sizeof value);
  }
  return old;
}

}  // namespace

LONG GetWindowLongW(HWND window, int index) {
  return static_cast<LONG>(GetLong(window, index, sizeof(LONG)));
}
LONG SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetLong(window, index, value, sizeof(LONG)));
}
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  return GetLong(window, index, sizeof(LONG_PTR));
}
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return SetLong(window, index, value, sizeof(LONG_PTR));
}

// Accepts a child as well and activates the top-level window that contains it.
BOOL SetForegroundWindow(HWND window) {
  User* u = Current();
  if (u == nullptr) return FALSE;
  HWND top = u->TopLevelOf(window);
  Window* w = u->Find(top);
  if (w == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  u->impl().Activate(top);
  return TRUE;
}

HWND GetForegroundWindow() {
  User* u = Current();
  return u != nullptr ? u->active() : nullptr;
}
HWND GetActiveWindow() {
  return GetForegroundWindow();
}
// Null can mean failure or that no window was active before.
HWND SetActiveWindow(HWND window) {
  HWND old = GetForegroundWindow();
  return SetForegroundWindow(window) ? old : nullptr;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || point == nullptr) return FALSE;
  Rect c = u->ClientScreenRect(*w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  User* u = Current();
  Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr || point == nullptr) return FALSE;
  Rect c = u->ClientScreenRect(*w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

// Shifts the points by the difference of the two client origins. From an origin of (11, 39) to one
// of (5, 20) the shift is (6, 19), so (1, 1) becomes (7, 20).
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  User* u = Current();
  if (u == nullptr) return 0;
  // The origin of a window's client area on the screen; the screen's own is 0, 0.
  const auto origin = [u](HWND window, POINT& at) {
    at = {0, 0};
    if (window == nullptr) return true;
    Window* w = u->Find(window);
    if (w == nullptr) return false;
    Rect c = u->ClientScreenRect(*w);
    at = {c.left, c.top};
    return true;
  };
  POINT a, b;
  if (!origin(from, a) || !origin(to, b) || (points == nullptr && count != 0)) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const LONG dx = a.x - b.x;
  const LONG dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A shift of (0, 0) makes the result 0, just like a failure. Clearing the error lets a caller
  // tell the two apart.
  SetError(ERROR_SUCCESS);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Each process has one thread for its windows, numbered as the process is (as Linux numbers a
// process's first thread). The shell's windows are of the device's shell, as on CE, so that a
// program finds only its own among the windows of its process.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  User* u = Current();
  const Window* w = u != nullptr ? u->Find(window) : nullptr;
  if (w == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const kv::Device* device = u->platform().device;
  const DWORD process = !w->ofDeviceShell   ? GetCurrentProcessId()
                        : device != nullptr ? device->ShellProcess()
                                            : kv::kShellWithoutProcess;
  if (processId != nullptr) *processId = process;
  return process;
}

namespace kv::user {

// The deepest shown window at a screen point; disabled children answer for their parent.
HWND HitTest(const User& u, POINT pt, bool skipDisabled) {
  HWND found = nullptr;
  HWND parent = u.desktop();
  // Each pass goes one level down, taking the first visible child from the front that contains the
  // point. The desktop is the answer when no window does.
  for (;;) {
    const Window* p = u.Find(parent);
    HWND next = nullptr;
    for (HWND c : p->children) {
      const Window* w = u.Find(c);
      if (w == nullptr || (w->style & WS_VISIBLE) == 0) continue;
      if (!u.ScreenRect(*w).Contains(pt.x, pt.y)) continue;
      // The scan stops here instead of going on to siblings behind the disabled child, so the
      // parent gets the point. A disabled top-level window has no WS_CHILD and is still found.
      if (skipDisabled && (w->style & WS_DISABLED) != 0 && (w->style & WS_CHILD) != 0) break;
      next = c;
      break;
    }
    if (next == nullptr) return found != nullptr ? found : parent;
    found = next;
    const Window* nw = u.Find(next);
    // Children lie within the client area, so a point on the border or caption belongs to this
    // window itself.
    if (!u.ClientScreenRect(*nw).Contains(pt.x, pt.y)) return found;
    parent = next;
  }
}

}  // namespace kv::user

HWND WindowFromPoint(POINT point) {
  User* u = Current();
  return u != nullptr ? kv::user::HitTest(*u, point, true) : nullptr;
}

// The point is in the parent's client coordinates and only direct children are tested, hidden and
// disabled ones included. A point outside the client area gives null; one that hits no child gives
// the parent.
HWND ChildWindowFromPoint(HWND parent, POINT point) {
  User* u = Current();
  Window* p = u != nullptr ? u->Find(parent) : nullptr;
  if (p == nullptr) return nullptr;
  Rect c = u->ClientRect(*p);
  if (!c.Contains(point.x, point.y)) return nullptr;
  for (HWND h : p->children) {
    Window* w = u->Find(h);
    if (w != nullptr && w->rect.Contains(point.x, point.y)) return h;
  }
  return parent;
}
