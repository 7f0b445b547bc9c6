#include <gtest/gtest.h>

#include <memory>

#include "platform/comctl/control_fixture.h"

namespace kv::comctl {
namespace {

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// A platform with a 640 x 240 screen, its window manager, the common controls, and a framed
// window at (20, 10) to put command bars on.
class CommandBarTest : public ComctlTest {
 protected:
  CommandBarTest() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = u"Frame";
    RegisterClassW(&wc);
    frame_ = CreateWindowExW(0, u"Frame", u"Frame", WS_VISIBLE | WS_CAPTION, 20, 10, 300, 150,
                             nullptr, nullptr, nullptr, nullptr);
    Pump();
  }

  static void Pump() {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      DispatchMessageW(&m);
    }
  }

  static int ClientWidth(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    return r.right;
  }
  static RECT ScreenRect(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return r;
  }
  std::uint32_t ScreenAt(int x, int y) const { return gdi_->screen().Pixel(x, y); }

  HWND frame_ = nullptr;
};

TEST_F(CommandBarTest, IsAStripAlongTheTopOfItsParentShownFromTheStart) {
  HWND bar = CommandBar_Create(nullptr, frame_, 7);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetParent(bar), frame_);
  EXPECT_EQ(GetDlgCtrlID(bar), 7);
  EXPECT_TRUE(IsWindowVisible(bar));
  POINT origin{0, 0};
  ClientToScreen(frame_, &origin);
  RECT r = ScreenRect(bar);
  EXPECT_EQ(r.left, origin.x);
  EXPECT_EQ(r.top, origin.y);
  EXPECT_EQ(r.right - r.left, ClientWidth(frame_));
  EXPECT_EQ(CommandBar_Height(bar), CMDBAR_HEIGHT);
  EXPECT_EQ(CMDBAR_HEIGHT, 25);

  EXPECT_TRUE(CommandBar_Show(bar, FALSE));
  EXPECT_FALSE(IsWindowVisible(bar));
  EXPECT_TRUE(CommandBar_Show(bar, TRUE));
  EXPECT_TRUE(IsWindowVisible(bar));
}

TEST_F(CommandBarTest, DrawsAGreyStripWithALightTopAndAShadowAlongItsBottom) {
  HWND bar = CommandBar_Create(nullptr, frame_, 1);
  CommandBar_Show(bar, TRUE);
  Pump();
  RECT r = ScreenRect(bar);
  for (int x : {r.left, (r.left + r.right) / 2, r.right - 1}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(ScreenAt(x, r.top), SysPixel(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ScreenAt(x, r.top + 12), SysPixel(COLOR_BTNFACE));
    EXPECT_EQ(ScreenAt(x, r.bottom - 1), SysPixel(COLOR_BTNSHADOW));
    EXPECT_EQ(ScreenAt(x, r.bottom), SysPixel(COLOR_WINDOW)) << "the parent's client below it";
  }
}

TEST_F(CommandBarTest, CatchesUpWithItsParentsWidth) {
  HWND bar = CommandBar_Create(nullptr, frame_, 1);
  CommandBar_Show(bar, TRUE);
  Pump();

  // A parent that grows or shrinks repaints the bar, which takes the new width then.
  for (int width : {400, 200}) {
    MoveWindow(frame_, 20, 10, width, 150, TRUE);
    Pump();
    RECT r = ScreenRect(bar);
    EXPECT_EQ(r.right - r.left, ClientWidth(frame_)) << width;
    EXPECT_EQ(ScreenAt(r.right - 1, r.top + 12), SysPixel(COLOR_BTNFACE)) << width;
  }

  // Hidden, it paints nothing; it catches up when shown again, or when told to.
  CommandBar_Show(bar, FALSE);
  MoveWindow(frame_, 20, 10, 350, 150, TRUE);
  Pump();
  CommandBar_Show(bar, TRUE);
  RECT r = ScreenRect(bar);
  EXPECT_EQ(r.right - r.left, ClientWidth(frame_));
  MoveWindow(frame_, 20, 10, 250, 150, FALSE);
  SendMessageW(bar, TB_AUTOSIZE, 0, 0);
  r = ScreenRect(bar);
  EXPECT_EQ(r.right - r.left, ClientWidth(frame_));
  EXPECT_EQ(r.bottom - r.top, CMDBAR_HEIGHT);
}

TEST_F(CommandBarTest, DiesWithItsParent) {
  HWND bar = CommandBar_Create(nullptr, frame_, 1);
  DestroyWindow(frame_);
  EXPECT_FALSE(IsWindow(bar));
}

TEST_F(CommandBarTest, RefusesWhatIsNotAWindowOrNotABar) {
  HWND stale = CommandBar_Create(nullptr, frame_, 1);
  DestroyWindow(stale);
  for (HWND parent : {static_cast<HWND>(nullptr), stale}) {
    SetLastError(0);
    EXPECT_EQ(CommandBar_Create(nullptr, parent, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
  for (HWND notABar : {static_cast<HWND>(nullptr), stale, frame_}) {
    SetLastError(0);
    EXPECT_FALSE(CommandBar_Show(notABar, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(CommandBar_Height(notABar), 0);
  }
  EXPECT_TRUE(IsWindowVisible(frame_));
}

TBBUTTON Button(int command, BYTE style = TBSTYLE_BUTTON) {
  TBBUTTON b{};
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  return b;
}

LRESULT Insert(HWND bar, INT_PTR position, const TBBUTTON& b) {
  return SendMessageW(bar, TB_INSERTBUTTON, static_cast<WPARAM>(position),
                      reinterpret_cast<LPARAM>(&b));
}

TEST_F(CommandBarTest, BadPositionsCommandsAndResourcesFailAsTheRealCallsDo) {
  HWND bar = CommandBar_Create(nullptr, frame_, 1);
  EXPECT_FALSE(Insert(bar, -2, Button(5)));
  EXPECT_TRUE(Insert(bar, 99, Button(5)));  // past the end appends
  EXPECT_TRUE(Insert(bar, -1, Button(-1, TBSTYLE_SEP)));
  EXPECT_FALSE(SendMessageW(bar, TB_INSERTBUTTON, 0, 0));
  EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);

  EXPECT_FALSE(SendMessageW(bar, TB_ENABLEBUTTON, 77, MAKELONG(FALSE, 0)));
  EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, 5, MAKELONG(FALSE, 0)));
  EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, 5, 0));

  EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, 120, 1, 16, 16), -1);  // no such bitmap
  EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, 120, 0, 16, 16), -1);
  EXPECT_EQ(CommandBar_GetMenu(bar, 0), nullptr);  // a button, no menu bar
  EXPECT_EQ(CommandBar_GetMenu(bar, 40), nullptr);
  EXPECT_FALSE(CommandBar_DrawMenuBar(bar, 0));
  EXPECT_FALSE(SendMessageW(bar, TB_SETTOOLTIPS, 3, 0));

  DestroyWindow(bar);
  EXPECT_FALSE(CommandBar_InsertMenubar(bar, nullptr, 102, 0));
  EXPECT_EQ(CommandBar_GetMenu(bar, 0), nullptr);
  EXPECT_EQ(CommandBar_AddBitmap(bar, nullptr, 120, 1, 16, 16), -1);
  EXPECT_FALSE(CommandBar_DrawMenuBar(bar, 0));
  EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 0);
}

TEST_F(CommandBarTest, AButtonPastTheEndOfItsTooltipTableHasNoTip) {
  HWND bar = CommandBar_Create(nullptr, frame_, 1);
  Insert(bar, -1, Button(1));
  Insert(bar, -1, Button(-1, TBSTYLE_SEP));
  Insert(bar, -1, Button(2));
  static LPCWSTR tips[] = {u"first"};
  SendMessageW(bar, TB_SETTOOLTIPS, 1, reinterpret_cast<LPARAM>(tips));
  Pump();
  auto holdOn = [&](int item) {
    RECT r;
    SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    InputEvent down;
    down.type = InputEvent::Type::PointerDown;
    down.x = p.x;
    down.y = p.y;
    down.button = 1;
    user_->HandleInput(down);
    Pump();
    clock_.Advance(600);
    Pump();
    HWND tip = FindWindowW(u"tooltips_class32", nullptr);
    return tip != nullptr && IsWindowVisible(tip);
  };
  EXPECT_FALSE(holdOn(2));  // the table's second entry would be its tip
  EXPECT_TRUE(holdOn(0));
  DestroyWindow(bar);
  EXPECT_EQ(FindWindowW(u"tooltips_class32", nullptr), nullptr);  // gone with the bar
}

}  // namespace
}  // namespace kv::comctl
