// Windows: creation, destruction and stale handles, placement, the client area, z-order and
// the relations between windows, showing and hiding.
#include <gtest/gtest.h>

#include "tests/platform/user/user_fixture.h"

namespace kv::user::testing {
namespace {

using WindowsTest = UserTest;

TEST_F(WindowsTest, CreationSendsCreateThenSizeThenMove) {
  CREATESTRUCTW seen{};
  int param = 0;
  answer_ = [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
    if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTW*>(lp);
    return std::nullopt;
  };
  HWND w = CreateWindowExW(0, kProbeClass, u"title", WS_POPUP | WS_CAPTION, 10, 20, 200, 100,
                           nullptr, nullptr, nullptr, &param);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Got(w, {WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}),
            (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ((Rect{seen.x, seen.y, seen.x + seen.cx, seen.y + seen.cy}), (Rect{10, 20, 210, 120}));
  // WM_SIZE reports the client area.
  LPARAM size = CallsOf(WM_SIZE).front().lParam;
  EXPECT_EQ(LOWORD(size), 198);
  EXPECT_EQ(HIWORD(size), 80);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
}

TEST_F(WindowsTest, CreateAnsweringMinusOneLeavesNothingLive) {
  HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND refused = nullptr;
  answer_ = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_CREATE) return std::nullopt;
    refused = w;
    return -1;
  };
  for (DWORD style : {DWORD{WS_POPUP | WS_VISIBLE}, DWORD{WS_CHILD | WS_VISIBLE}}) {
    SCOPED_TRACE(style);
    calls_.clear();
    EXPECT_EQ(Create(style, {0, 0, 50, 50}, parent), nullptr);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(IsWindow(refused));
    EXPECT_TRUE(Got(refused, {WM_SIZE, WM_MOVE, WM_SHOWWINDOW}).empty());
    EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
  }
  EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
  EXPECT_EQ(GetWindow(parent, GW_HWNDFIRST), parent);  // the refused popup left the desktop
}

TEST_F(WindowsTest, CreationErrors) {
  HWND gone = Create(WS_POPUP, {0, 0, 10, 10});
  DestroyWindow(gone);
  struct Case {
    const char16_t* cls;
    DWORD style;
    HWND parent;
    DWORD error;
  };
  const Case cases[] = {
      {u"NoSuchClass", WS_POPUP, nullptr, ERROR_CANNOT_FIND_WND_CLASS},
      {kProbeClass, WS_CHILD, nullptr, ERROR_TLW_WITH_WSCHILD},
      {kProbeClass, WS_CHILD, gone, ERROR_INVALID_WINDOW_HANDLE},
      {kProbeClass, WS_POPUP, gone, ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << std::hex << c.style);
    EXPECT_EQ(
        CreateWindowExW(0, c.cls, u"", c.style, 0, 0, 10, 10, c.parent, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(LiveWindows(), baseWindows_);
}

TEST_F(WindowsTest, DefaultPlacementFillsAndFollowsTheWorkArea) {
  user_->SetWorkArea({0, 0, kScreenWidth, 214});
  HWND main =
      CreateWindowExW(0, kProbeClass, u"", WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  HWND placed = CreateWindowExW(0, kProbeClass, u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(WindowRectOf(main), (Rect{0, 0, kScreenWidth, 214}));
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(R(work), (Rect{0, 0, kScreenWidth, 214}));

  // A window placed by the program stops following.
  SetWindowPos(placed, nullptr, 5, 5, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  calls_.clear();
  user_->SetWorkArea({0, 20, kScreenWidth, 200});
  EXPECT_EQ(WindowRectOf(main), (Rect{0, 20, kScreenWidth, 200}));
  EXPECT_EQ(Got(main, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  EXPECT_EQ(WindowRectOf(placed), (Rect{5, 5, 105, 105}));
}

TEST_F(WindowsTest, DefaultPlacementFollowsTheScreenSize) {
  HWND main =
      CreateWindowExW(0, kProbeClass, u"", WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(WindowRectOf(main), (Rect{0, 0, kScreenWidth, kScreenHeight}));
  calls_.clear();
  user_->ResizeScreen(800, 300);
  EXPECT_EQ(WindowRectOf(main), (Rect{0, 0, 800, 300}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  std::vector<Call> changes = CallsOf(WM_DISPLAYCHANGE);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(LOWORD(changes[0].lParam), 800);
  EXPECT_EQ(HIWORD(changes[0].lParam), 300);
}

TEST_F(WindowsTest, DestroySendsDestroyParentFirstAndFreesEverything) {
  HWND top = Create(WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
  HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 100, 100}, top, 1);
  HWND grandchild = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, child, 2);
  HWND owned = Create(WS_POPUP | WS_VISIBLE, {50, 50, 100, 100}, top);
  HWND unrelated = Create(WS_POPUP, {0, 0, 10, 10});
  ASSERT_EQ(GetWindow(owned, GW_OWNER), top);
  SetFocus(grandchild);
  SetCapture(child);
  SetTimer(child, 1, 100, nullptr);
  PostMessageW(grandchild, WM_USER, 0, 0);
  calls_.clear();

  ASSERT_TRUE(DestroyWindow(top));
  std::vector<HWND> order;
  for (const Call& c : CallsOf(WM_DESTROY))
    order.push_back(c.window);
  EXPECT_EQ(order, (std::vector<HWND>{owned, top, child, grandchild}));
  for (HWND w : {top, child, grandchild, owned})
    EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(LiveWindows(), baseWindows_ + 1);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(IsWindow(unrelated));

  // Nothing of them is left to deliver.
  calls_.clear();
  clock_.Advance(1000);
  Pump();
  for (HWND w : {top, child, grandchild, owned})
    EXPECT_TRUE(Got(w, {WM_USER, WM_TIMER}).empty());
  EXPECT_FALSE(KillTimer(child, 1));
}

TEST_F(WindowsTest, AStaleHandleFailsEveryCallEvenAfterItsSlotIsReused) {
  HWND old = Create(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  ASSERT_TRUE(DestroyWindow(old));
  HWND reuse = Create(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  ASSERT_NE(reuse, old);
  ASSERT_EQ(FromHandle(reuse) & HandleValue::kSlotMask, FromHandle(old) & HandleValue::kSlotMask);
  HBRUSH notAWindow = CreateSolidBrush(RGB(1, 2, 3));

  for (HWND bad : {old, reinterpret_cast<HWND>(notAWindow), reinterpret_cast<HWND>(0x1234)}) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(bad));
    calls_.clear();
    RECT r{};
    SetLastError(0);
    EXPECT_FALSE(IsWindow(bad));
    EXPECT_EQ(SendMessageW(bad, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(SetWindowTextW(bad, u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(bad, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_FALSE(ShowWindow(bad, SW_HIDE));
    EXPECT_FALSE(SetWindowPos(bad, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
    EXPECT_FALSE(GetWindowRect(bad, &r));
    EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
    EXPECT_EQ(SetTimer(bad, 1, 10, nullptr), 0u);
    EXPECT_EQ(SetFocus(bad), nullptr);
    EXPECT_EQ(GetParent(bad), nullptr);
    EXPECT_EQ(GetWindowLongW(bad, GWL_STYLE), 0);
    EXPECT_TRUE(calls_.empty());
  }
  EXPECT_TRUE(IsWindowVisible(reuse));
  DeleteObject(notAWindow);
}

TEST_F(WindowsTest, ClientAreaLeavesOutTheFrame) {
  struct Case {
    DWORD style, exStyle;
    Rect client;  // on the screen, for a window at (10, 20) of 100 x 80
  };
  const Case cases[] = {
      {WS_POPUP, 0, {10, 20, 110, 100}},
      {WS_POPUP | WS_BORDER, 0, {11, 21, 109, 99}},
      {WS_POPUP | WS_CAPTION, 0, {11, 21 + 18, 109, 99}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CLIENTEDGE, {13, 23 + 18, 107, 97}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.style << " " << c.exStyle);
    HWND w = Create(c.style, {10, 20, 110, 100}, nullptr, 0, c.exStyle);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    Rect client = ClientRectOf(w);
    EXPECT_EQ(client, (Rect{0, 0, c.client.Width(), c.client.Height()}));
    EXPECT_EQ(client.Offset(origin.x, origin.y), c.client);
    EXPECT_EQ(WindowRectOf(w), (Rect{10, 20, 110, 100}));
    DestroyWindow(w);
  }
}

TEST_F(WindowsTest, SetWindowPosMovesOrSizesAsAsked) {
  struct Case {
    UINT flags;
    Rect result;
    std::vector<UINT> messages;
  };
  const Case cases[] = {
      {SWP_NOSIZE, {30, 40, 130, 90}, {WM_MOVE}},
      {SWP_NOMOVE, {10, 20, 70, 90}, {WM_SIZE}},
      {0, {30, 40, 90, 110}, {WM_MOVE, WM_SIZE}},
      {SWP_NOMOVE | SWP_NOSIZE, {10, 20, 110, 70}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND w = Create(WS_CHILD | WS_VISIBLE, {10, 20, 110, 70}, parent);
    calls_.clear();
    ASSERT_TRUE(SetWindowPos(w, nullptr, 30, 40, 60, 70, c.flags | SWP_NOZORDER));
    EXPECT_EQ(WindowRectOf(w), c.result);
    EXPECT_EQ(Got(w, {WM_MOVE, WM_SIZE}), c.messages);
    DestroyWindow(parent);
  }
}

TEST_F(WindowsTest, ZOrderAndRelations) {
  HWND parent = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND a = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent, 1);
  HWND b = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent, 2);
  HWND c = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent, 3);
  auto order = [&] {
    std::vector<HWND> out;
    for (HWND h = GetWindow(parent, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
      out.push_back(h);
    return out;
  };
  using Order = std::vector<HWND>;
  EXPECT_EQ(order(), (Order{a, b, c}));  // each new child below those made before it
  EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), a);
  EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
  EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), nullptr);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
  EXPECT_EQ(GetParent(a), parent);
  EXPECT_EQ(GetDlgItem(parent, 2), b);
  EXPECT_EQ(GetDlgCtrlID(c), 3);
  // The first child made is on top where they overlap.
  EXPECT_EQ(WindowFromPoint({20, 20}), a);

  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (Order{c, a, b}));
  SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (Order{a, b, c}));
  SetWindowPos(a, c, 0, 0, 0, 0, keep);  // right below c
  EXPECT_EQ(order(), (Order{b, c, a}));

  // Topmost windows stay above the rest; sent to the bottom, a window stops being topmost.
  SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (Order{a, b, c}));
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (Order{a, c, b}));
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (Order{c, b, a}));
  EXPECT_EQ(GetWindowLongW(a, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, keep);
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, keep);
  EXPECT_EQ(order(), (Order{a, b, c}));

  // A new top-level window, though, comes in above the others.
  HWND second = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  EXPECT_EQ(GetWindow(parent, GW_HWNDPREV), second);
}

TEST_F(WindowsTest, ActivationKeepsTopmostAndOwnedWindowsAbove) {
  HWND topmost = Create(WS_POPUP | WS_VISIBLE, {0, 200, 640, 240}, nullptr, 0, WS_EX_TOPMOST);
  HWND first = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND owned = Create(WS_POPUP | WS_VISIBLE, {50, 50, 100, 100}, first);
  HWND second = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND desktop = GetDesktopWindow();
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetWindow(desktop, GW_CHILD), topmost);

  ASSERT_TRUE(SetForegroundWindow(first));
  EXPECT_EQ(GetActiveWindow(), first);
  std::vector<HWND> order;
  for (HWND h = GetWindow(desktop, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
    order.push_back(h);
  EXPECT_EQ(order, (std::vector<HWND>{topmost, owned, first, second}));
  std::vector<Call> activations = CallsOf(WM_ACTIVATE);
  ASSERT_GE(activations.size(), 2u);
  Call lost = activations[activations.size() - 2];
  Call won = activations.back();
  EXPECT_EQ(lost.window, second);
  EXPECT_EQ(LOWORD(lost.wParam), 0 /* inactive */);
  EXPECT_EQ(won.window, first);
  EXPECT_NE(LOWORD(won.wParam), 0 /* inactive */);
  EXPECT_EQ(reinterpret_cast<HWND>(won.lParam), second);
}

TEST_F(WindowsTest, ShowWindowGivesThePreviousStateAndMovesActivationAndFocus) {
  HWND below = Create(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
  HWND w = Create(WS_POPUP, {0, 0, 200, 100});
  HWND child = Create(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, w);
  calls_.clear();
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(ShowWindow(w, SW_SHOW));
  EXPECT_EQ(Got(w, {WM_SHOWWINDOW}).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_TRUE(IsWindowVisible(child));

  SetFocus(child);
  EXPECT_EQ(GetFocus(), child);
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_EQ(GetFocus(), w);  // the focus goes back to the parent
  EXPECT_FALSE(ShowWindow(child, SW_HIDE));
  ShowWindow(child, SW_SHOW);
  SetFocus(child);

  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_EQ(GetActiveWindow(), below);
  EXPECT_EQ(GetFocus(), below);
  EXPECT_FALSE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(ShowWindow(w, SW_SHOWNA));
  EXPECT_EQ(GetActiveWindow(), below);
}

}  // namespace
}  // namespace kv::user::testing
