// A platform with a 640 x 240 screen, its window manager and the shell started on it, with a
// plain window class for the windows a test opens and the hands to tap the taskbar.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/platform.h"
#include "gdi/gdi.h"
#include "shell/shell.h"
#include "user/user.h"

// RECT lives in the global namespace, so its comparison does too for gtest to find it.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace kv::shell {

// COLORREF is 0x00BBGGRR, the screen's pixels 0x00RRGGBB.
inline std::uint32_t Pixel(int colourIndex) {
  COLORREF c = GetSysColor(colourIndex);
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

inline LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

class TaskbarTest : public ::testing::Test {
 protected:
  TaskbarTest() {
    platform_.clock = &clock_;
    gdi_ = std::make_unique<gdi::Gdi>(platform_, 640, 240, 16);
    platform_.gdi = gdi_.get();
    user_ = std::make_unique<user::User>(platform_);
    platform_.user = user_.get();
    shell_ = std::make_unique<Shell>(platform_);
    platform_.shell = shell_.get();
    SetCurrentPlatform(&platform_);
    user_->RegisterPlatformClasses();
    shell_->Start();
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"Frame";
    RegisterClassW(&wc);
    Pump();
  }
  ~TaskbarTest() override { SetCurrentPlatform(nullptr); }

  static void Pump() {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      DispatchMessageW(&m);
    }
  }

  static HWND Open(const char16_t* title, DWORD style = WS_VISIBLE | WS_CAPTION) {
    return CreateWindowExW(0, u"Frame", title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }

  std::vector<std::u16string> Titles() const {
    std::vector<std::u16string> titles;
    for (const TaskbarButton& b : shell_->Buttons())
      titles.push_back(b.text);
    return titles;
  }

  // A tap on a point of the taskbar, given in its client coordinates.
  void Tap(POINT at) { TapOnScreen({at.x, at.y + TaskbarTop()}); }
  void TapOnScreen(POINT at) {
    user_->HandleInput({InputEvent::Type::PointerDown, at.x, at.y});
    user_->HandleInput({InputEvent::Type::PointerUp, at.x, at.y});
    Pump();
  }
  int TaskbarTop() const {
    RECT r;
    GetWindowRect(shell_->taskbar(), &r);
    return r.top;
  }
  static POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

  std::uint32_t ScreenAt(int x, int y) const { return gdi_->screen().Pixel(x, y); }

  ManualClock clock_;
  Platform platform_;
  std::unique_ptr<gdi::Gdi> gdi_;
  std::unique_ptr<user::User> user_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace kv::shell
