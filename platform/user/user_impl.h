// The window manager's private state and the helpers its .cpp files share.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/access.h"
#include "user/user.h"

namespace kv::user {

struct Timer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
};

struct User::Impl {
  explicit Impl(User& u) : user(u) {}
  User& user;

  std::vector<std::unique_ptr<WindowClass>> classes;

  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  int sendDepth = 0;
  MSG current{};  // the message last returned by GetMessageW / PeekMessageW

  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 0x7000;

  HWND capture = nullptr;
  int captureButton = -1;
  POINT cursor{};
  unsigned modifiers = 0;
  bool buttonDown[2] = {false, false};
  // Key state as of the last key message taken from the queue, as GetKeyState reports it.
  bool keyDown[256] = {};
  void TrackKey(const MSG& msg);
  // Alt went down and nothing else since: its release puts the keyboard on the menu bar.
  bool altAlone = false;
  // The menu loop that runs, if any (menu_loop.cpp).
  struct MenuLoop* menuLoop = nullptr;
  // The tooltip's window, shown or waiting for its delay, and what it belongs to (tooltip.cpp).
  HWND tooltip = nullptr;
  Rect tooltipAnchor;
  // Double taps: the window, time and place of the last pointer down.
  HWND lastDownWindow = nullptr;
  std::uint64_t lastDownTime = 0;
  POINT lastDownPoint{};
  bool lastDownWasDouble = false;

  int modalDepth = 0;
  // A caption being dragged: the window and where on it the pointer holds it.
  HWND dragWindow = nullptr;
  POINT dragGrab{};
  std::uint64_t nextSerial = 1;

  // --- helpers shared by the .cpp files ---
  std::uint64_t Now() const;
  const WindowClass* FindClass(std::u16string_view name) const;
  Window* Get(HWND h) const { return user.Find(h); }
  Window& Desktop() const { return *user.Find(user.desktop_); }

  // Invalidates whatever shows in the given screen area, in every window.
  void InvalidateScreenArea(const Rect& area);
  void InvalidateScreenArea(const Region& area);
  // Invalidates a window's whole area, frame included.
  void InvalidateWhole(Window& w);
  void NotifyShell(HWND window);
  void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Non-client metrics of a window: the thickness of its frame and caption.
  int BorderWidth(const Window& w) const;
  int CaptionHeight(const Window& w) const;
  // Where WM_MOVE says the window is: its client area's origin in the parent's coordinates.
  Rect ClientOrigin(const Window& w) const;
  void PaintFrame(Window& w);

  // Activation and focus.
  void Activate(HWND topLevel);
  void ActivateNextAfter(HWND leaving);
  void SetFocusTo(HWND window);
  void BringToTop(Window& w);

  // Z-order among siblings: topmost windows stay above the rest.
  void InsertChild(Window& parent, HWND child, HWND after);
  void RemoveChild(Window& parent, HWND child);

  // Places the default-placement top-level windows in the work area.
  void FitDefaultWindows();
  bool Move(Window& w, const Rect& rect, bool repaint);

  // The message loop's picks.
  // The first window (of filter, when given) that needs painting, and the first due timer.
  bool NextPaint(MSG& msg, HWND filter);
  bool NextTimer(MSG& msg, HWND filter);
  std::uint64_t NextTimerDue() const;
  void KillWindowTimers(HWND window);
  bool Fetch(MSG& msg, HWND filter, UINT min, UINT max, bool remove, bool wait);
  void PresentIfDirty();
};

// What of a window's whole rectangle (frame included) shows on the screen: what it uncovers
// when it goes.
Region VisibleWindow(const User& u, const Window& w);
// The caption's close box on the screen; empty when the window has none.
Rect CloseBoxRect(const User& u, const Window& w);
// The caption's OK box (WS_EX_CAPTIONOKBTN) and the whole caption bar on the screen.
Rect OkBoxRect(const User& u, const Window& w);
Rect CaptionRect(const User& u, const Window& w);
// Pointer input on a caption (caption.cpp): its boxes, and moving the window by dragging it.
// Each returns true when the caption took the event.
bool CaptionPointerDown(User& u, Window& top, POINT pt);
bool CaptionPointerMove(User& u, POINT pt);
bool CaptionPointerUp(User& u, POINT pt);
// The deepest shown window at a screen point; disabled children answer for their parent.
HWND HitTest(const User& u, POINT pt, bool skipDisabled);

}  // namespace kv::user
