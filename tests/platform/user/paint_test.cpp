// Update regions and painting: what a window's DC may touch, erasing, and what is repainted
// when a window uncovers others.
#include <gtest/gtest.h>

#include "tests/platform/user/user_fixture.h"

namespace kv::user::testing {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

using PaintTest = UserTest;

TEST_F(PaintTest, PaintingReachesOnlyTheUpdateRegion) {
  HWND w = Create(WS_POPUP | WS_VISIBLE, {100, 50, 300, 150});
  fill_[w] = kBlue;
  Pump();
  ASSERT_EQ(At(100, 50), kBlue);
  ASSERT_EQ(At(299, 149), kBlue);

  fill_[w] = kRed;
  RECT first{10, 10, 30, 20};
  RECT second{100, 60, 110, 70};
  InvalidateRect(w, &first, FALSE);
  InvalidateRect(w, &second, FALSE);
  calls_.clear();
  Pump();
  EXPECT_EQ(Got(w, {WM_PAINT}).size(), 1u);
  EXPECT_EQ(R(painted_[w]), (Rect{10, 10, 110, 70}));
  struct Probe {
    int x, y;  // in the window
    COLORREF colour;
  };
  const Probe probes[] = {{10, 10, kRed},   {29, 19, kRed},  {30, 10, kBlue}, {10, 20, kBlue},
                          {9, 10, kBlue},   {50, 40, kBlue}, {100, 60, kRed}, {109, 69, kRed},
                          {110, 69, kBlue}, {105, 59, kBlue}};
  for (const Probe& p : probes) {
    SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
    EXPECT_EQ(At(100 + p.x, 50 + p.y), p.colour);
  }

  // UpdateWindow paints at once; a validated window does not paint at all.
  InvalidateRect(w, nullptr, FALSE);
  calls_.clear();
  UpdateWindow(w);
  EXPECT_EQ(Got(w, {WM_PAINT}).size(), 1u);
  InvalidateRect(w, nullptr, FALSE);
  ValidateRect(w, nullptr);
  calls_.clear();
  Pump();
  EXPECT_TRUE(Got(w, {WM_PAINT}).empty());
}

TEST_F(PaintTest, ADcLeavesWhatCoversTheWindowAlone) {
  HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 400, 200});
  // b, made first, is the sibling above a.
  HWND b = Create(WS_CHILD | WS_VISIBLE, {60, 60, 160, 160}, parent);
  HWND a = Create(WS_CHILD | WS_VISIBLE, {10, 10, 110, 110}, parent);
  HWND over = Create(WS_POPUP | WS_VISIBLE, {0, 0, 40, 40});  // a window above all
  fill_ = {{parent, kWhite}, {a, kBlue}, {b, kYellow}, {over, kMagenta}};
  Pump();
  ASSERT_EQ(At(50, 50), kBlue);
  ASSERT_EQ(At(70, 70), kYellow);
  ASSERT_EQ(At(20, 20), kMagenta);
  ASSERT_EQ(At(300, 150), kWhite);

  fill_[a] = kRed;
  InvalidateRect(a, nullptr, FALSE);
  fill_[parent] = kBlue;
  InvalidateRect(parent, nullptr, FALSE);  // children are not the parent's to paint over
  Pump();
  EXPECT_EQ(At(50, 50), kRed);
  EXPECT_EQ(At(20, 50), kRed);
  EXPECT_EQ(At(70, 70), kYellow);
  EXPECT_EQ(At(20, 20), kMagenta);
  EXPECT_EQ(At(39, 39), kMagenta);
  EXPECT_EQ(At(300, 150), kBlue);

  HDC dc = GetDC(b);
  ASSERT_NE(dc, nullptr);
  RECT huge{-500, -500, 1000, 1000};
  HBRUSH white = CreateSolidBrush(kWhite);
  FillRect(dc, &huge, white);
  DeleteObject(white);
  EXPECT_EQ(ReleaseDC(b, dc), 1);
  EXPECT_EQ(At(70, 70), kWhite);
  EXPECT_EQ(At(159, 159), kWhite);
  EXPECT_EQ(At(160, 160), kBlue);  // the parent, beyond b
  EXPECT_EQ(At(50, 50), kRed);     // a, below b
}

TEST_F(PaintTest, ErasingUsesTheClassBrush) {
  HWND w = Create(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  Pump();
  EXPECT_EQ(At(50, 50), kClassColour);

  auto paintRed = [&] {
    HDC dc = GetDC(w);
    RECT all{0, 0, 100, 100};
    HBRUSH red = CreateSolidBrush(kRed);
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(w, dc);
  };
  paintRed();
  RECT part{0, 0, 50, 50};
  InvalidateRect(w, &part, FALSE);
  Pump();
  EXPECT_EQ(At(10, 10), kRed);

  InvalidateRect(w, &part, TRUE);
  Pump();
  EXPECT_EQ(At(10, 10), kClassColour);
  EXPECT_EQ(At(60, 60), kRed);

  // A procedure that leaves the background to WM_PAINT hears so through fErase.
  BOOL fErase = FALSE;
  answer_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_ERASEBKGND) return 0;
    if (m != WM_PAINT) return std::nullopt;
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    fErase = ps.fErase;
    EndPaint(h, &ps);
    return 0;
  };
  paintRed();
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_TRUE(fErase);
  EXPECT_EQ(At(10, 10), kRed);
}

// A control shows whether it is enabled (greyed text, a dimmed face), so enabling or disabling
// it repaints it; a top-level window shows no such state, so a modal box that disables and
// enables its owner repaints nothing of the owner (whose repaint may rebuild what it shows).
TEST_F(PaintTest, EnablingRepaintsAControlButNoTopLevelWindow) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, {0, 0, 400, 200});
  HWND control = Create(WS_CHILD | WS_VISIBLE, {10, 10, 60, 30}, top);
  Pump();
  calls_.clear();
  EnableWindow(top, FALSE);
  Pump();
  EnableWindow(top, TRUE);
  Pump();
  EXPECT_TRUE(Got(top, {WM_PAINT}).empty());
  EXPECT_TRUE(Got(control, {WM_PAINT}).empty());

  EnableWindow(control, FALSE);
  Pump();
  EXPECT_EQ(Got(control, {WM_PAINT}).size(), 1u);
  EXPECT_TRUE(Got(top, {WM_PAINT}).empty());
}

TEST_F(PaintTest, WhatAWindowUncoversIsRepaintedAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(HWND)> uncover;
  };
  const Case cases[] = {
      {"hide", [](HWND w) { ShowWindow(w, SW_HIDE); }},
      {"move", [](HWND w) { MoveWindow(w, 300, 150, 100, 60, TRUE); }},
      {"destroy", [](HWND w) { DestroyWindow(w); }},
      {"lower",
       [](HWND w) {
         SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND below = Create(WS_POPUP | WS_VISIBLE, {0, 0, 400, 200});
    HWND top = Create(WS_POPUP | WS_VISIBLE, {50, 40, 150, 100});
    HWND above = Create(WS_POPUP | WS_VISIBLE, {140, 90, 200, 150});  // over a corner of top
    fill_ = {{below, kBlue}, {top, kRed}, {above, kYellow}};
    Pump();
    ASSERT_EQ(At(60, 50), kRed);
    calls_.clear();
    painted_.clear();

    c.uncover(top);
    RECT desktopUpdate{};
    EXPECT_FALSE(GetUpdateRect(GetDesktopWindow(), &desktopUpdate, FALSE));
    Pump();
    EXPECT_EQ(Got(below, {WM_PAINT}).size(), 1u);
    EXPECT_EQ(R(painted_[below]), (Rect{50, 40, 150, 100}));
    EXPECT_TRUE(Got(above, {WM_PAINT}).empty());
    EXPECT_EQ(At(60, 50), kBlue);
    EXPECT_EQ(At(145, 95), kYellow);
    for (HWND w : {below, top, above})
      DestroyWindow(w);
    Pump();
  }
}

TEST_F(PaintTest, ARaisedWindowPaintsWhatItNowShows) {
  struct Case {
    const char* name;
    std::function<void(HWND)> raise;
  };
  const Case cases[] = {
      {"z-order",
       [](HWND w) {
         SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
       }},
      {"activation", [](HWND w) { SetForegroundWindow(w); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND low = Create(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
    HWND high = Create(WS_POPUP | WS_VISIBLE, {100, 50, 300, 150});
    fill_ = {{low, kBlue}, {high, kRed}};
    Pump();
    ASSERT_EQ(At(150, 75), kRed);
    calls_.clear();
    c.raise(low);
    Pump();
    EXPECT_EQ(At(150, 75), kBlue);
    EXPECT_EQ(At(250, 125), kRed);
    EXPECT_TRUE(Got(high, {WM_PAINT}).empty());
    DestroyWindow(low);
    DestroyWindow(high);
    Pump();
  }
}

}  // namespace
}  // namespace kv::user::testing
