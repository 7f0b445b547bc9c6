// Sending and posting, the loop's end, and timers on the manual clock.
#include <gtest/gtest.h>

#include "tests/platform/user/user_fixture.h"

namespace kv::user::testing {
namespace {

using MessagesTest = UserTest;

TEST_F(MessagesTest, SendIsReentrant) {
  HWND a = Create(WS_POPUP, {0, 0, 10, 10});
  HWND b = Create(WS_POPUP, {0, 0, 10, 10});
  answer_ = [&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
    if (w == a && m == WM_USER) return SendMessageW(b, WM_USER + 1, wp + 1, 0) * 10;
    if (w == b && m == WM_USER + 1) return SendMessageW(a, WM_USER + 2, wp + 1, 0) + 1;
    if (w == a && m == WM_USER + 2) return static_cast<LRESULT>(wp);
    return std::nullopt;
  };
  calls_.clear();
  EXPECT_EQ(SendMessageW(a, WM_USER, 1, 0), 40);  // ((1 + 1 + 1) + 1) * 10
  ASSERT_EQ(calls_.size(), 3u);
  EXPECT_EQ(calls_[1].window, b);
  EXPECT_EQ(calls_[2].window, a);
  EXPECT_EQ(calls_[2].message, static_cast<UINT>(WM_USER + 2));
}

TEST_F(MessagesTest, PostedMessagesComeInOrderAndTheQuitAfterThem) {
  HWND a = Create(WS_POPUP, {0, 0, 10, 10});
  HWND b = Create(WS_POPUP, {0, 0, 10, 10});
  HWND dies = Create(WS_POPUP, {0, 0, 10, 10});
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(dies, WM_USER, 2, 0);
  PostMessageW(b, WM_USER, 3, 0);
  PostQuitMessage(7);
  PostMessageW(nullptr, WM_USER, 4, 0);  // a message for the thread, after the quit
  PostMessageW(a, WM_USER + 1, 5, 0);
  DestroyWindow(dies);

  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 5u);
  std::vector<WPARAM> order;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    if (m.message == WM_USER || m.message == WM_USER + 1) order.push_back(m.wParam);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 3, 4, 5}));
  // With no presenter nothing can ever arrive, so the loop ends instead of waiting.
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
}

TEST_F(MessagesTest, TimersFallDueOnTheClock) {
  HWND w = Create(WS_POPUP, {0, 0, 10, 10});
  HWND other = Create(WS_POPUP, {0, 0, 10, 10});
  ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
  ASSERT_EQ(SetTimer(other, 6, 30, nullptr), 6u);
  auto firedAt = [&](std::uint64_t now) {
    clock_.Set(now);
    calls_.clear();
    Pump();
    std::vector<std::pair<HWND, WPARAM>> out;
    for (const Call& c : CallsOf(WM_TIMER))
      out.emplace_back(c.window, c.wParam);
    return out;
  };
  using Fired = std::vector<std::pair<HWND, WPARAM>>;
  EXPECT_EQ(firedAt(29), Fired{});
  EXPECT_EQ(firedAt(30), (Fired{{other, 6}}));
  EXPECT_TRUE(KillTimer(other, 6));
  EXPECT_FALSE(KillTimer(other, 6));
  EXPECT_EQ(firedAt(99), Fired{});
  EXPECT_EQ(firedAt(100), (Fired{{w, 5}}));
  EXPECT_EQ(firedAt(199), Fired{});
  // A timer that fell behind fires once and then keeps its period from now.
  EXPECT_EQ(firedAt(1000), (Fired{{w, 5}}));
  EXPECT_EQ(firedAt(1099), Fired{});
  EXPECT_EQ(firedAt(1100), (Fired{{w, 5}}));
  // Setting it again starts its period anew.
  clock_.Set(1150);
  SetTimer(w, 5, 100, nullptr);
  EXPECT_EQ(firedAt(1200), Fired{});
  EXPECT_EQ(firedAt(1250), (Fired{{w, 5}}));
  // It dies with its window.
  DestroyWindow(w);
  EXPECT_EQ(firedAt(5000), Fired{});
  EXPECT_FALSE(KillTimer(w, 5));
}

TEST_F(MessagesTest, TheLoopWaitsForTheNextTimerAndCallsItsProcedure) {
  ScriptedDisplay display(clock_);
  platform_.display = &display;
  static std::vector<std::pair<UINT_PTR, DWORD>> fired;
  fired.clear();
  TIMERPROC proc = [](HWND, UINT, UINT_PTR id, DWORD time) { fired.emplace_back(id, time); };
  UINT_PTR id = SetTimer(nullptr, 0, 250, proc);
  ASSERT_NE(id, 0u);
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(clock_.NowMs(), 250u);
  DispatchMessageW(&m);
  EXPECT_EQ(fired, (std::vector<std::pair<UINT_PTR, DWORD>>{{id, 250}}));
  KillTimer(nullptr, id);

  // A posted WM_TIMER names no procedure the program did not set.
  PostMessageW(nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(proc));
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  DispatchMessageW(&m);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(kOutOfScript));
  platform_.display = nullptr;
}

}  // namespace
}  // namespace kv::user::testing
