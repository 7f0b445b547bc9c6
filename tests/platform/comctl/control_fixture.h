// What the common controls' tests share: a platform booted as far as the controls, and on it
// a frame filling the screen that hands its control's notifications to the test, with the
// pointer, the keys and the screen driven and read in the control's client coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/clock.h"
#include "base/platform.h"
#include "comctl/comctl.h"
#include "commctrl.h"
#include "display/display.h"
#include "gdi/gdi.h"
#include "user/user.h"

namespace kv::comctl {

// COLORREF is 0x00BBGGRR, the screen's pixels 0x00RRGGBB.
inline std::uint32_t PixelOf(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
inline std::uint32_t SysPixel(int index) {
  return PixelOf(GetSysColor(index));
}

// A platform with a screen of the given size, the window manager and the common controls,
// current while the test runs.
class ComctlTest : public ::testing::Test {
 public:
  explicit ComctlTest(int width = 640, int height = 240) {
    platform_.clock = &clock_;
    gdi_ = std::make_unique<gdi::Gdi>(platform_, width, height, 16);
    platform_.gdi = gdi_.get();
    user_ = std::make_unique<user::User>(platform_);
    platform_.user = user_.get();
    comctl_ = std::make_unique<Comctl>(platform_);
    platform_.comctl = comctl_.get();
    SetCurrentPlatform(&platform_);
    user_->RegisterPlatformClasses();
    comctl_->Start();
  }
  ~ComctlTest() override { SetCurrentPlatform(nullptr); }
  ComctlTest(const ComctlTest&) = delete;
  ComctlTest& operator=(const ComctlTest&) = delete;

  ManualClock clock_;
  Platform platform_;
  std::unique_ptr<gdi::Gdi> gdi_;
  std::unique_ptr<user::User> user_;
  std::unique_ptr<Comctl> comctl_;
};

// On a 640 x 240 screen, a frame filling it whose children's notifications go to OnNotify;
// Control() names the control the input and screen helpers work on.
class ControlTest : public ComctlTest {
 public:
  ControlTest() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_APPWORKSPACE);
    wc.lpszClassName = u"ControlFrame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, u"ControlFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 240,
                             nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(frame_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  virtual HWND Control() const = 0;
  virtual LRESULT OnNotify(NMHDR&) { return 0; }

  static LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ControlTest*>(GetWindowLongPtrW(window, GWL_USERDATA));
    if (message == WM_NOTIFY && self != nullptr)
      return self->OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static void Pump() {
    MSG m;
    for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i)
      DispatchMessageW(&m);
  }
  POINT ToScreen(POINT client) const {
    ClientToScreen(Control(), &client);
    return client;
  }
  void Pointer(InputEvent::Type type, POINT client, int button = 0) {
    POINT s = ToScreen(client);
    InputEvent e;
    e.type = type;
    e.x = s.x;
    e.y = s.y;
    e.button = button;
    user_->HandleInput(e);
    Pump();
  }
  // A tap, late enough after the last that it is never taken for a double tap.
  void Tap(POINT client, int button = 0) {
    clock_.Advance(1000);
    Pointer(InputEvent::Type::PointerDown, client, button);
    Pointer(InputEvent::Type::PointerUp, client, button);
  }
  void DoubleTap(POINT client) {
    Tap(client);
    clock_.Advance(100);
    Pointer(InputEvent::Type::PointerDown, client);
    Pointer(InputEvent::Type::PointerUp, client);
  }
  void Key(unsigned vk) {
    for (auto type : {InputEvent::Type::KeyDown, InputEvent::Type::KeyUp}) {
      InputEvent e;
      e.type = type;
      e.vk = vk;
      user_->HandleInput(e);
      Pump();
    }
  }
  std::uint32_t At(POINT client) const {
    POINT s = ToScreen(client);
    return gdi_->screen().Pixel(s.x, s.y);
  }
  // How many pixels of a client rectangle have about the colour: text is smoothed, so its
  // strokes come close to the ink without always reaching it.
  int CountNear(RECT client, std::uint32_t pixel) const {
    auto near = [](std::uint32_t a, std::uint32_t b) {
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > 0x30)
          return false;
      }
      return true;
    };
    int n = 0;
    for (int y = client.top; y < client.bottom; ++y) {
      for (int x = client.left; x < client.right; ++x)
        n += near(At({x, y}), pixel) ? 1 : 0;
    }
    return n;
  }
  int FontHeight() const {
    HDC dc = GetDC(Control());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(Control(), dc);
    return tm.tmHeight;
  }
  bool Dirty() const { return GetUpdateRect(Control(), nullptr, FALSE) != FALSE; }

  HWND frame_ = nullptr;
};

}  // namespace kv::comctl
