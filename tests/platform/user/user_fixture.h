// A window manager on a 640 x 240 screen with a manual clock, and a window class whose procedure
// records every message it gets and lets a test answer any of them, for the window manager's
// tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

#include "base/clock.h"
#include "base/platform.h"
#include "display/display.h"
#include "gdi/gdi.h"
#include "user/user.h"
#include "windows.h"

namespace kv::user::testing {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 240;
constexpr char16_t kProbeClass[] = u"Probe";
constexpr COLORREF kClassColour = RGB(0, 128, 0);  // the probe class's background brush
// The exit code with which a scripted presenter ends a loop that waits with nothing left to do.
constexpr int kOutOfScript = 0x5C;

struct Call {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A presenter that plays a script: each time the message loop waits, the next step runs (it may
// look at the windows, or act itself) and the events it gives are delivered one per wait, as a
// user's would.
// With no step left it moves the manual clock to the next timer deadline, and without one it
// ends the loop with PostQuitMessage(kOutOfScript), so a test can never hang.
class ScriptedDisplay final : public Display {
 public:
  using Step = std::function<std::vector<InputEvent>()>;
  explicit ScriptedDisplay(ManualClock& clock) : clock_(clock) {}

  void Then(Step step) { steps_.push_back(std::move(step)); }
  std::size_t stepsLeft() const { return steps_.size(); }

  void Present(const FrameView&) override {}
  bool WaitEvent(InputEvent& event, std::uint64_t deadlineMs) override {
    if (pending_.empty() && !steps_.empty()) {
      Step step = std::move(steps_.front());
      steps_.pop_front();
      for (const InputEvent& e : step())
        pending_.push_back(e);
      if (pending_.empty()) return false;  // the step acted itself: let the loop look again
    }
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.pop_front();
      return true;
    }
    if (deadlineMs != kNoDeadline) {
      clock_.Set(deadlineMs);
      return false;
    }
    PostQuitMessage(kOutOfScript);
    return false;
  }

 private:
  ManualClock& clock_;
  std::deque<Step> steps_;
  std::deque<InputEvent> pending_;
};

inline InputEvent Pointer(InputEvent::Type type, int x, int y) {
  InputEvent e;
  e.type = type;
  e.x = x;
  e.y = y;
  return e;
}

inline InputEvent Key(InputEvent::Type type, unsigned vk, unsigned modifiers = 0) {
  InputEvent e;
  e.type = type;
  e.vk = vk;
  e.modifiers = modifiers;
  return e;
}

struct Modifier {
  unsigned flag, vk;
};
constexpr Modifier kModifiers[] = {{InputEvent::kShift, VK_SHIFT},
                                   {InputEvent::kControl, VK_CONTROL},
                                   {InputEvent::kAlt, VK_MENU}};

// A key pressed and released with its modifiers held around it, as a keyboard reports them.
inline std::vector<InputEvent> Press(unsigned vk, unsigned modifiers = 0) {
  std::vector<InputEvent> events;
  unsigned held = 0;
  for (const Modifier& m : kModifiers) {
    if ((modifiers & m.flag) == 0) continue;
    held |= m.flag;
    events.push_back(Key(InputEvent::Type::KeyDown, m.vk, held));
  }
  events.push_back(Key(InputEvent::Type::KeyDown, vk, modifiers));
  events.push_back(Key(InputEvent::Type::KeyUp, vk, modifiers));
  for (const Modifier& m : kModifiers) {
    if ((modifiers & m.flag) == 0) continue;
    held &= ~m.flag;
    events.push_back(Key(InputEvent::Type::KeyUp, m.vk, held));
  }
  return events;
}

// A tap in the middle of a window.
inline std::vector<InputEvent> TapOn(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  int x = (r.left + r.right) / 2;
  int y = (r.top + r.bottom) / 2;
  return {Pointer(InputEvent::Type::PointerDown, x, y), Pointer(InputEvent::Type::PointerUp, x, y)};
}

class UserTest : public ::testing::Test {
 protected:
  UserTest() {
    platform_.clock = &clock_;
    SetCurrentPlatform(&platform_);
    gdi_.emplace(platform_, kScreenWidth, kScreenHeight, 16);
    platform_.gdi = &*gdi_;
    user_.emplace(platform_);
    platform_.user = &*user_;
    user_->RegisterPlatformClasses();
    brush_ = CreateSolidBrush(kClassColour);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hbrBackground = brush_;
    wc.lpszClassName = kProbeClass;
    RegisterClassW(&wc);
    current_ = this;
    Pump();  // the desktop's first paint
    baseWindows_ = LiveWindows();
  }
  ~UserTest() override {
    current_ = nullptr;
    platform_.user = nullptr;
    user_.reset();
    DeleteObject(brush_);
    platform_.gdi = nullptr;
    gdi_.reset();
    SetCurrentPlatform(nullptr);
  }

  HWND Create(DWORD style, RECT r, HWND parent = nullptr, int id = 0, DWORD exStyle = 0) {
    return CreateWindowExW(exStyle, kProbeClass, u"probe", style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  // The messages a window got, in order, among those listed.
  std::vector<UINT> Got(HWND window, std::initializer_list<UINT> only) const {
    std::vector<UINT> out;
    for (const Call& c : calls_) {
      if (c.window == window && std::find(only.begin(), only.end(), c.message) != only.end())
        out.push_back(c.message);
    }
    return out;
  }
  std::vector<Call> CallsOf(UINT message) const {
    std::vector<Call> out;
    for (const Call& c : calls_) {
      if (c.message == message) out.push_back(c);
    }
    return out;
  }

  // Dispatches until nothing is queued and every window has painted.
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        return;
      }
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  // Hands the events to the window manager one by one, dispatching after each.
  void Input(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
      user_->HandleInput(e);
      Pump();
    }
  }

  COLORREF At(int x, int y) {
    std::uint32_t p = gdi_->screen().Pixel(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  std::size_t LiveWindows() const { return platform_.handles.Live(HandleKind::Window); }

  Platform platform_;
  ManualClock clock_;
  std::optional<gdi::Gdi> gdi_;
  std::optional<User> user_;
  HBRUSH brush_ = nullptr;
  std::size_t baseWindows_ = 0;  // the desktop's

  std::vector<Call> calls_;
  // Sees each message the probe procedure gets first; a value it gives is the answer.
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer_;
  // Windows that fill their whole client area with a colour when they paint.
  std::map<HWND, COLORREF> fill_;
  // The rcPaint of each probe window's last WM_PAINT.
  std::map<HWND, RECT> painted_;

 private:
  static LRESULT Proc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    UserTest* t = current_;
    t->calls_.push_back({w, message, wParam, lParam});
    if (t->answer_) {
      if (std::optional<LRESULT> r = t->answer_(w, message, wParam, lParam)) return *r;
    }
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      t->painted_[w] = ps.rcPaint;
      if (auto it = t->fill_.find(w); it != t->fill_.end() && dc != nullptr) {
        RECT all;
        GetClientRect(w, &all);
        HBRUSH b = CreateSolidBrush(it->second);
        FillRect(dc, &all, b);
        DeleteObject(b);
      }
      EndPaint(w, &ps);
      return 0;
    }
    return DefWindowProcW(w, message, wParam, lParam);
  }

  static inline UserTest* current_ = nullptr;
};

// RECTs compared and printed as the platform's rectangles.
inline Rect R(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}
inline Rect WindowRectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return R(r);
}
inline Rect ClientRectOf(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return R(r);
}

}  // namespace kv::user::testing

namespace kv {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace kv
