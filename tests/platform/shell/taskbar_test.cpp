#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/shell_fixture.h"
#include "shell/taskbar_layout.h"

namespace kv::shell {
namespace {

TEST(LayOutTaskbar, KeepsButtonsLeftOfTheTrayAtMost120Wide) {
  const struct {
    int width;
    std::size_t buttons;
    int trayIcons;
  } cases[] = {{640, 0, 0}, {640, 1, 0}, {640, 5, 0},  {640, 12, 0},
               {640, 3, 6}, {320, 7, 2}, {100, 40, 1}, {2000, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.buttons << " buttons, "
                                    << c.trayIcons << " tray icons");
    TaskbarLayout layout = LayOutTaskbar(c.width, c.buttons, c.trayIcons);
    ASSERT_EQ(layout.buttons.size(), c.buttons);
    EXPECT_EQ(layout.tray.right, c.width - 2);
    EXPECT_GE(layout.tray.Width(), std::max(1, c.trayIcons) * kSmallIconSize + 4);
    EXPECT_GE(layout.tray.Height(), kSmallIconSize + 2);
    int right = 0;
    for (const Rect& b : layout.buttons) {
      EXPECT_EQ(b.Width(), layout.buttons.front().Width()) << "buttons share the room evenly";
      EXPECT_LE(b.Width(), 120);
      EXPECT_GE(b.left, right);
      EXPECT_EQ(b.top, layout.tray.top);
      EXPECT_EQ(b.bottom, layout.tray.bottom);
      if (!b.Empty()) right = b.right;
    }
    EXPECT_LT(right, layout.tray.left);
    // The tray's icons sit in a row inside the box, the last one against its right side.
    ASSERT_EQ(layout.trayIcons.size(), static_cast<std::size_t>(c.trayIcons));
    for (std::size_t i = 0; i < layout.trayIcons.size(); ++i) {
      const Rect& icon = layout.trayIcons[i];
      EXPECT_EQ(icon.Width(), kSmallIconSize);
      EXPECT_EQ(icon.Height(), kSmallIconSize);
      EXPECT_GT(icon.left, layout.tray.left);
      EXPECT_GT(icon.top, layout.tray.top);
      EXPECT_LT(icon.bottom, layout.tray.bottom);
      if (i > 0) {
        EXPECT_GT(icon.left, layout.trayIcons[i - 1].right);
      }
    }
    if (c.trayIcons > 0) {
      EXPECT_EQ(layout.trayIcons.back().right, layout.tray.right - 4);
    }
  }
}

TEST(LayOutTaskbar, ButtonsShrinkOnlyWhenTheyMustAndTheTrayGrowsWithItsIcons) {
  EXPECT_EQ(LayOutTaskbar(640, 4, 0).buttons[0].Width(), 120);
  EXPECT_LT(LayOutTaskbar(640, 6, 0).buttons[0].Width(), 120);
  EXPECT_EQ(LayOutTaskbar(640, 0, 0).tray, LayOutTaskbar(640, 0, 1).tray);
  EXPECT_EQ(LayOutTaskbar(640, 0, 3).tray.Width() - LayOutTaskbar(640, 0, 1).tray.Width(),
            2 * (kSmallIconSize + 2));
}

TEST_F(TaskbarTest, SitsAlongTheBottomAndLeavesTheRestAsTheWorkArea) {
  HWND bar = shell_->taskbar();
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r, (RECT{0, 214, 640, 240}));
  EXPECT_TRUE(IsWindowVisible(bar));
  EXPECT_NE(GetWindowLongW(bar, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_TRUE(user_->Find(bar)->shellWindow);
  EXPECT_NE(GetForegroundWindow(), bar) << "the taskbar never takes the activation";
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (RECT{0, 0, 640, 214}));

  HWND main = Open(u"Main");
  GetWindowRect(main, &r);
  EXPECT_EQ(r, (RECT{0, 0, 640, 214}));
}

TEST_F(TaskbarTest, StartingTwiceOrASecondTaskbarWindowChangesNothing) {
  HWND bar = shell_->taskbar();
  shell_->Start();
  EXPECT_EQ(shell_->taskbar(), bar);
  EXPECT_EQ(CreateWindowExW(0, Shell::kTaskbarClass, u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                            nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(shell_->taskbar(), bar);
  EXPECT_EQ(FindWindowW(Shell::kTaskbarClass, nullptr), bar);
}

TEST_F(TaskbarTest, ButtonsFollowTheVisibleWindowsInCreationOrder) {
  EXPECT_TRUE(shell_->Buttons().empty());
  HWND later = Open(u"Later", WS_CAPTION);  // hidden for now
  HWND main = Open(u"Main");
  HWND second = Open(u"Second");
  Pump();
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Main", u"Second"}));
  EXPECT_EQ(shell_->Buttons()[1].window, second);
  EXPECT_TRUE(shell_->Buttons()[1].active);
  EXPECT_FALSE(shell_->Buttons()[0].active);

  ShowWindow(later, SW_SHOW);
  Pump();
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Later", u"Main", u"Second"}));

  ShowWindow(second, SW_HIDE);
  SetWindowTextW(main, u"Main, renamed");
  Pump();
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{u"Later", u"Main, renamed"}));

  DestroyWindow(later);
  Pump();
  ASSERT_EQ(shell_->Buttons().size(), 1u);
  EXPECT_EQ(shell_->Buttons()[0].window, main);
  EXPECT_EQ(shell_->Buttons()[0].rect, (RECT{2, 3, 122, 24})) << "the first button moves left";
}

TEST_F(TaskbarTest, NothingNewToShowPaintsNothing) {
  Open(u"Main");
  Pump();
  ValidateRect(shell_->taskbar(), nullptr);
  SendMessageW(shell_->taskbar(), user::User::kShellChanged, 0, 0);
  EXPECT_FALSE(GetUpdateRect(shell_->taskbar(), nullptr, FALSE));
}

TEST_F(TaskbarTest, FollowsAScreenResize) {
  HWND main = Open(u"Main");
  Pump();
  user_->HandleInput({.type = InputEvent::Type::ScreenResize, .width = 800, .height = 480});
  Pump();
  RECT r;
  GetWindowRect(shell_->taskbar(), &r);
  EXPECT_EQ(r, (RECT{0, 454, 800, 480}));
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, (RECT{0, 0, 800, 454}));
  GetWindowRect(main, &r);
  EXPECT_EQ(r, (RECT{0, 0, 800, 454}));
  EXPECT_EQ(shell_->TrayRect().right, 798);
  EXPECT_EQ(ScreenAt(400, 454), Pixel(COLOR_BTNHIGHLIGHT)) << "repainted at its new place";
}

TEST_F(TaskbarTest, ATapOnAButtonActivatesItsWindow) {
  HWND first = Open(u"First");
  HWND second = Open(u"Second");
  Pump();
  ASSERT_EQ(GetForegroundWindow(), second);
  Tap(Centre(shell_->Buttons()[0].rect));
  EXPECT_EQ(GetForegroundWindow(), first);
  EXPECT_TRUE(shell_->Buttons()[0].active);
  EXPECT_FALSE(shell_->Buttons()[1].active);

  // The active one's button, the tray and the gaps do nothing.
  Tap(Centre(shell_->Buttons()[0].rect));
  Tap(Centre(shell_->TrayRect()));
  Tap({shell_->Buttons()[0].rect.right, 12});
  EXPECT_EQ(GetForegroundWindow(), first);
}

TEST_F(TaskbarTest, APressReleasedOffItsButtonActivatesNothing) {
  Open(u"First");
  HWND second = Open(u"Second");
  Pump();
  POINT down = Centre(shell_->Buttons()[0].rect);
  POINT up = Centre(shell_->Buttons()[1].rect);
  int top = TaskbarTop();
  user_->HandleInput({InputEvent::Type::PointerDown, down.x, down.y + top});
  user_->HandleInput({InputEvent::Type::PointerUp, up.x, up.y + top});
  Pump();
  EXPECT_EQ(GetForegroundWindow(), second);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(TaskbarTest, ATapOnAWindowHeldByAModalBoxActivatesTheBox) {
  HWND main = Open(u"Main");
  HWND box = CreateWindowExW(0, u"Frame", u"Box", WS_POPUP | WS_CAPTION, 100, 50, 200, 100, main,
                             nullptr, nullptr, nullptr);
  HWND other = Open(u"Other");
  ShowWindow(box, SW_SHOW);
  EnableWindow(main, FALSE);
  SetForegroundWindow(other);
  Pump();
  Tap(Centre(shell_->Buttons()[0].rect));
  EXPECT_EQ(GetForegroundWindow(), box);
}

TEST_F(TaskbarTest, DrawsARaisedStripWithButtonsAndASunkenTray) {
  HWND first = Open(u"First");
  Open(u"Second");
  Pump();
  int top = TaskbarTop();
  RECT inactive = shell_->Buttons()[0].rect;
  RECT active = shell_->Buttons()[1].rect;
  RECT tray = shell_->TrayRect();
  EXPECT_EQ(ScreenAt(300, top), Pixel(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(ScreenAt(300, top + 12), Pixel(COLOR_BTNFACE));
  EXPECT_EQ(ScreenAt(inactive.left + 1, top + inactive.top + 1), Pixel(COLOR_BTNHIGHLIGHT))
      << "a raised button";
  EXPECT_EQ(ScreenAt(inactive.right - 1, top + inactive.bottom - 1), Pixel(COLOR_3DDKSHADOW));
  EXPECT_EQ(ScreenAt(active.left, top + active.top), Pixel(COLOR_BTNSHADOW))
      << "the active window's button is pushed in";
  EXPECT_EQ(ScreenAt(active.left + 1, top + active.top + 1), Pixel(COLOR_3DDKSHADOW));
  EXPECT_EQ(ScreenAt(tray.left, top + tray.top), Pixel(COLOR_BTNSHADOW)) << "a sunken tray";
  EXPECT_EQ(ScreenAt(tray.right - 1, top + tray.bottom - 1), Pixel(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(ScreenAt(tray.left + 5, top + tray.top + 5), Pixel(COLOR_BTNFACE));

  bool text = false;
  for (int x = inactive.left + 3; x < inactive.right - 3; ++x) {
    for (int y = inactive.top + 3; y < inactive.bottom - 3; ++y) {
      text = text || ScreenAt(x, top + y) == Pixel(COLOR_BTNTEXT);
    }
  }
  EXPECT_TRUE(text) << "the title is written on the button";

  // A small icon goes at the button's left; a long title stays inside the button.
  gdi::Image red{16, 16, std::vector<std::uint32_t>(256, 0xFFFF0000)};
  HICON icon = gdi_->CreateIconFromImage(red);
  SendMessageW(first, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SetWindowTextW(first, u"A title far too long to fit on one taskbar button at all");
  Pump();
  EXPECT_EQ(ScreenAt(inactive.left + 8, top + 13), 0xFF0000u);
  for (int y = inactive.top; y < inactive.bottom; ++y) {
    EXPECT_EQ(ScreenAt(inactive.right, top + y), Pixel(COLOR_BTNFACE)) << "row " << y;
  }
}

TEST_F(TaskbarTest, SurvivesTheSwitchOffThatClosesTheProgram) {
  HWND main = Open(u"Main");
  user_->HandleInput({.type = InputEvent::Type::CloseAll});
  Pump();
  EXPECT_FALSE(IsWindow(main));
  EXPECT_TRUE(IsWindowVisible(shell_->taskbar()));
  EXPECT_TRUE(shell_->Buttons().empty());
}

}  // namespace
}  // namespace kv::shell
