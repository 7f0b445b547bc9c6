// The message queue and loop, sending, timers and modal loops.
#include <algorithm>

#include "base/clock.h"
#include "gdi/gdi.h"
#include "user/user_impl.h"

namespace kv::user {

namespace {

// Delivers messages to window procedures, either at once through Send or through the queue that
// Fetch reads. Only posted messages are stored in the queue: quit is a flag, while paint and timer
// messages are made up on demand from the state of windows and timers. Fetch looks at these
// sources in a fixed order and, when allowed to wait, presents the screen and sleeps until input
// or the next timer. GetMessageW, PeekMessageW and through them the modal loop all rest on it, and
// DispatchMessageW hands the result on.
constexpr int kMaxSendDepth = 400;
// Shorter periods are raised to this. With a period of 0 a timer would be due again the moment it
// was taken.
constexpr UINT kMinTimerPeriod = 10;

bool InRange(UINT message, UINT min, UINT max) {
  // Both bounds zero means no filter at all.
  if (min == 0 && max == 0) return true;
  return message >= min && message <= max;
}

bool IsKeyMessage(UINT m) {
  return m >= WM_KEYFIRST && m <= WM_KEYLAST;
}

}  // namespace

// Time and cursor position are those of the moment of posting, not of the later retrieval.
void User::Impl::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(Now());
  m.pt = cursor;
  queue.push_back(m);
}

LRESULT User::Impl::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Get(window);
  if (w == nullptr || w->proc == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Procedures that keep sending to each other would otherwise exhaust the stack; at the limit the
  // message is dropped and the result is 0.
  if (sendDepth >= kMaxSendDepth) {
    SetError(ERROR_NOT_ENOUGH_QUOTA);
    return 0;
  }
  ++sendDepth;
  // The procedure may destroy its own window, so w must not be used after this call.
  LRESULT r = w->proc(window, message, wParam, lParam);
  --sendDepth;
  return r;
}

// Reports the first visible window that needs painting, without clearing its update region or
// frame flag. The same window is therefore reported again until something else clears them.
bool User::Impl::NextPaint(MSG& msg, HWND filter) {
  HWND found = nullptr;
  user.ForEachWindow([&](Window& w, int) {
    if (found != nullptr || w.proc == nullptr) return;
    if (filter != nullptr && w.handle != filter) return;
    if ((!w.update.Empty() || w.frameDirty) && user.IsVisible(w)) found = w.handle;
  });
  if (found == nullptr) return false;
  msg = {};
  msg.hwnd = found;
  msg.message = WM_PAINT;
  msg.time = static_cast<DWORD>(Now());
  msg.pt = cursor;
  return true;
}

std::uint64_t User::Impl::NextTimerDue() const {
  std::uint64_t due = Display::kNoDeadline;
  for (const Timer& t : timers)
    due = std::min(due, t.due);
  return due;
}

bool User::Impl::NextTimer(MSG& msg, HWND filter) {
  std::uint64_t now = Now();
  Timer* best = nullptr;
  for (Timer& t : timers) {
    if (filter != nullptr && t.window != filter) continue;
    // Of the timers already due, the one waiting longest goes first.
    if (t.due <= now && (best == nullptr || t.due < best->due)) best = &t;
  }
  if (best == nullptr) return false;
  msg = {};
  msg.hwnd = best->window;
  msg.message = WM_TIMER;
  msg.wParam = best->id;
  msg.lParam = reinterpret_cast<LPARAM>(best->proc);
  msg.time = static_cast<DWORD>(now);
  msg.pt = cursor;
  // A timer that fell behind fires once, not once for every period it missed.
  best->due += best->period;
  // With period 100 and due 1000, a call at 1020 sets 1100 and keeps the rhythm. A call at 1350
  // would leave 1100, already past, so the next due time becomes 1450.
  if (best->due <= now) best->due = now + best->period;
  return true;
}

void User::Impl::KillWindowTimers(HWND window) {
  std::erase_if(timers, [&](const Timer& t) { return t.window == window; });
}

void User::Impl::PresentIfDirty() {
  gdi::Gdi* g = user.platform_.gdi;
  Display* d = user.platform_.display;
  if (g == nullptr || d == nullptr || !g->screen().dirty) return;
  // Fetch gets here just before it waits, so the drawing done for a run of messages reaches the
  // display in one go.
  g->screen().dirty = false;
  d->Present(g->screen().View());
}

// Sources in order: posted messages, quit, paint, timers. With wait false it returns at once when
// none has anything; with wait true it returns only with a message.
bool User::Impl::Fetch(MSG& msg, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  for (;;) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if ((filter == nullptr || it->hwnd == filter) && InRange(it->message, min, max)) {
        msg = *it;
        if (remove) queue.erase(it);
        // Key state changes when a key message is taken, not when it arrives, so it matches what
        // the program has seen so far. A peek that leaves the message must not count it.
        if (remove && IsKeyMessage(msg.message)) TrackKey(msg);
        return true;
      }
    }
    // Quit comes after the matching posted messages and ignores both filters. Without remove the
    // flag stays set, so the next call reports it again.
    if (quitPosted) {
      msg = {};
      msg.message = WM_QUIT;
      msg.wParam = static_cast<WPARAM>(quitCode);
      if (remove) quitPosted = false;
      return true;
    }
    if (InRange(WM_PAINT, min, max) && NextPaint(msg, filter)) return true;
    // A peek that leaves the message in place reports no timer: taking it is what re-arms it.
    if (InRange(WM_TIMER, min, max) && remove && NextTimer(msg, filter)) return true;
    if (!wait) return false;

    PresentIfDirty();
    Display* d = user.platform_.display;
    if (d == nullptr) {
      // Nothing can ever arrive: end the loop rather than hang.
      quitPosted = true;
      continue;
    }
    InputEvent event;
    // Whether an event came or the deadline passed, the loop starts over and checks all the
    // sources again.
    if (d->WaitEvent(event, NextTimerDue())) user.HandleInput(event);
  }
}

void User::Impl::TrackKey(const MSG& msg) {
  // The mask keeps the index within 0 to 255. Character messages also pass through here, but they
  // are neither down nor up and change nothing.
  auto vk = static_cast<std::size_t>(msg.wParam & 0xFF);
  bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
  // Bit 30 is set on auto-repeat, so only a first press counts. Alt sets the flag and any other
  // key pressed after it clears it, which tells Alt tapped alone from Alt used with a key.
  if (down && (msg.lParam & (LPARAM{1} << 30)) == 0) altAlone = vk == VK_MENU;
  if (down) keyDown[vk] = true;
  if (up) keyDown[vk] = false;
}

int User::modalDepth() const {
  return impl_->modalDepth;
}

// Runs a nested message loop until done returns true, which is checked before each message. A
// message for which filter returns true is not dispatched.
void User::RunModalLoop(HWND owner, const std::function<bool()>& done,
                        const std::function<bool(const MSG&)>& filter) {
  // Only an owner that was enabled on entry is enabled again at the end, so a nested loop on the
  // same owner leaves it disabled for the outer one.
  bool reenable = owner != nullptr && IsWindowEnabled(owner);
  if (reenable) EnableWindow(owner, FALSE);
  ++impl_->modalDepth;
  MSG m;
  while (!done()) {
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      // The quit message belongs to the outer loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (filter && filter(m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  --impl_->modalDepth;
  // The owner may have been destroyed by a message handled in the loop.
  if (reenable && IsWindow(owner)) EnableWindow(owner, TRUE);
}

}  // namespace kv::user

using kv::SetError;
using kv::user::Current;
using kv::user::User;

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  User* u = Current();
  return u != nullptr ? u->impl().Send(window, message, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  User* u = Current();
  if (u == nullptr) return FALSE;
  // A null window is allowed: the message is queued, but DispatchMessageW delivers it to no
  // procedure.
  if (window != nullptr && u->Find(window) == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  u->impl().Post(window, message, wParam, lParam);
  return TRUE;
}

// Sets a flag instead of queuing a message, so posted messages are still handed out first. A
// second call before delivery replaces the exit code.
void PostQuitMessage(int exitCode) {
  User* u = Current();
  if (u == nullptr) return;
  u->impl().quitPosted = true;
  u->impl().quitCode = exitCode;
}

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
  User* u = Current();
  // Errors give -1, which is not FALSE: a loop that tests only for zero does not stop on it.
  if (u == nullptr || msg == nullptr) return -1;
  if (window != nullptr && u->Find(window) == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  u->impl().Fetch(*msg, window, filterMin, filterMax, true, true);
  u->impl().current = *msg;
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  User* u = Current();
  if (u == nullptr || msg == nullptr) return FALSE;
  bool got =
      u->impl().Fetch(*msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false);
  // A message merely looked at does not become the current one, which GetMessagePos and
  // GetMessageTime report on.
  if (got && (removeFlags & PM_REMOVE) != 0) u->impl().current = *msg;
  return got ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  User* u = Current();
  if (u == nullptr || msg == nullptr) return 0;
  // A timer killed between retrieval and dispatch no longer runs its procedure. Timers without one
  // go to the window procedure like other messages.
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only procedures of live timers are called: a posted message cannot name any address.
    bool live = std::any_of(
        u->impl().timers.begin(), u->impl().timers.end(),
        [&](const kv::user::Timer& t) { return t.proc == proc && t.id == msg->wParam; });
    if (live) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  return u->impl().Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

DWORD GetMessagePos() {
  User* u = Current();
  if (u == nullptr) return 0;
  const MSG& m = u->impl().current;
  // x is in the low word and y in the high word: (300, 200) gives 0x00C8012C.
  return static_cast<DWORD>(MAKELONG(m.pt.x, m.pt.y));
}

LONG GetMessageTime() {
  User* u = Current();
  return u != nullptr ? static_cast<LONG>(u->impl().current.time) : 0;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  User* u = Current();
  if (u == nullptr) return 0;
  if (window != nullptr && u->Find(window) == nullptr) {
    SetError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto& impl = u->impl();
  UINT period = std::max(elapse, kv::user::kMinTimerPeriod);
  // Without a window the caller's identifier is ignored and a fresh one is returned, which
  // KillTimer then needs.
  if (window == nullptr) id = ++impl.nextTimerId;
  for (auto& t : impl.timers) {
    // Setting a timer that already exists replaces its period and procedure and restarts its
    // countdown.
    if (t.window == window && t.id == id) {
      t.period = period;
      t.proc = proc;
      t.due = impl.Now() + period;
      return window == nullptr ? id : (id != 0 ? id : 1);
    }
  }
  impl.timers.push_back({window, id, period, proc, impl.Now() + period});
  // 0 would mean failure, so a window timer with identifier 0 returns 1. It is still stored as 0,
  // and that is the value its WM_TIMER carries and KillTimer matches.
  return window == nullptr ? id : (id != 0 ? id : 1);
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  User* u = Current();
  if (u == nullptr) return FALSE;
  auto& timers = u->impl().timers;
  auto before = timers.size();
  std::erase_if(timers, [&](const kv::user::Timer& t) { return t.window == window && t.id == id; });
  if (timers.size() == before) {
    SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}
