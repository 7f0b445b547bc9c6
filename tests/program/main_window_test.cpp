// Start-up, the main window and the message loop of the real program on the emulated device.
#include <gtest/gtest.h>

#include <vector>

#include "app/main_window.h"
#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "harness/controls_reader.h"
#include "harness/program_harness.h"
#include "shell/shell.h"

namespace kv::test {
namespace {

// Records the messages the main window receives, then lets the program handle them.
struct Recorder {
  static inline WNDPROC original = nullptr;
  static inline std::vector<MSG> seen;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    seen.push_back({w, m, wp, lp, 0, {}});
    return CallWindowProcW(original, w, m, wp, lp);
  }
  static void Attach(HWND w) {
    seen.clear();
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder::Proc)));
  }
  static int Count(UINT message, WPARAM wParam) {
    int n = 0;
    for (const MSG& m : seen)
      n += m.message == message && LOWORD(m.wParam) == wParam;
    return n;
  }
};

TEST(MainWindow, StartsAsTheOneWindowTitledVelquorKestrovanFillingTheWorkArea) {
  ProgramHarness h;
  h.Start();
  HWND main = h.MainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(h.Text(main), u"Velquor Kestrovan");  // never the creation title
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  RECT r = h.ScreenRect(main);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 214);  // above the taskbar

  // The command bar: a 25-pixel strip along the top, shown.
  ASSERT_NE(CommandBarWindow, nullptr);
  EXPECT_TRUE(IsWindowVisible(CommandBarWindow));
  RECT bar = h.ScreenRect(CommandBarWindow);
  EXPECT_EQ(bar.top, 0);
  EXPECT_EQ(bar.bottom, 25);
  EXPECT_EQ(bar.right - bar.left, 640);

  // The taskbar shows it by its title, and the window has the program's small icon.
  auto buttons = h.platform().shell->Buttons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].text, u"Velquor Kestrovan");
  EXPECT_TRUE(buttons[0].active);
  EXPECT_NE(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(h.Finish(), 0);
}

TEST(MainWindow, ASecondCopyShowsTheAlreadyRunningMessageAndEndsWithZero) {
  ProgramHarness h;
  h.Boot();
  // Another copy holds the guard.
  HANDLE other = CreateMutexW(nullptr, TRUE, u"VelquorKestrovanMutex");
  ASSERT_NE(other, nullptr);
  h.Start();
  EXPECT_EQ(h.MainWindow(), nullptr);
  HWND box = h.FindTopLevel(WC_DIALOG);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(h.Text(box), u"Error");  // the platform's caption for a box without one
  // Its text is drawn inside it and its one button answers with Enter.
  h.driver().Key("enter");
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(h.display().exitCode(), 0);
  EXPECT_EQ(h.MainWindow(), nullptr);
  CloseHandle(other);
}

TEST(MainWindow, AltF4DoesNotCloseButAltSlashReachesAboutWhereverTheFocusIs) {
  ProgramHarness h;
  h.Start();
  HWND main = h.MainWindow();
  Recorder::Attach(main);
  h.driver().Key("alt+f4");
  EXPECT_TRUE(IsWindow(main));
  EXPECT_EQ(Recorder::Count(WM_COMMAND, CmdNothing), 1);

  h.driver().Key("alt+/");
  EXPECT_EQ(Recorder::Count(WM_COMMAND, CmdAbout), 1);
  // It opened the About box, which Escape closes.
  ASSERT_NE(h.FindTopLevel(WC_DIALOG), nullptr);
  h.driver().Key("escape");
  EXPECT_EQ(h.FindTopLevel(WC_DIALOG), nullptr);
  // With a child control holding the focus the command still reaches the main window.
  SetFocus(CommandBarWindow);
  ASSERT_EQ(GetFocus(), CommandBarWindow);
  h.driver().Key("alt+/");
  EXPECT_EQ(Recorder::Count(WM_COMMAND, CmdAbout), 2);
  h.driver().Key("escape");
  // "/" without Alt is no accelerator.
  h.driver().Key("/");
  EXPECT_EQ(Recorder::Count(WM_COMMAND, CmdAbout), 2);
  EXPECT_EQ(h.Finish(), 0);
}

TEST(MainWindow, TheRefreshTimerTicksEverySixtySecondsAlsoWhileHidden) {
  ProgramHarness h;
  h.Start();
  HWND main = h.MainWindow();
  Recorder::Attach(main);
  h.driver().Wait(59999);
  EXPECT_EQ(Recorder::Count(WM_TIMER, RefreshTimerId), 0);
  h.driver().Wait(1);
  EXPECT_EQ(Recorder::Count(WM_TIMER, RefreshTimerId), 1);

  // Hide in tray: the window goes, the timer keeps running, the tray message brings it back.
  SendMessageW(main, WM_COMMAND, CmdHideInTray, 0);
  h.driver().Wait(120000);
  EXPECT_FALSE(IsWindowVisible(main));
  EXPECT_TRUE(h.platform().shell->Buttons().empty());
  EXPECT_EQ(Recorder::Count(WM_TIMER, RefreshTimerId), 3);
  PostMessageW(main, WM_TRAY_NOTIFY, 0, 0);
  h.display().Resume();
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(h.Finish(), 0);
}

// Refresh fills the current page again and moves neither the page nor the tree's selection.
TEST(MainWindow, TheRefreshCommandRefillsTheCurrentPage) {
  ProgramHarness h;
  h.Start();
  TapTreeNode(h, MainTree.window, CategoryNodes[PageMemory]);
  MainList.Clear();
  ASSERT_EQ(ListRowCount(MainList.window), 0);
  PostMessageW(h.MainWindow(), WM_COMMAND, CmdRefresh, 0);
  h.display().Resume();
  EXPECT_EQ(ListRowCount(MainList.window), 3);
  EXPECT_EQ(ListColumnCount(MainList.window), 5);  // four and the zero-width placeholder
  EXPECT_EQ(ListCell(MainList.window, 2, 0), u"Storage memory");
  EXPECT_EQ(CurrentPage, PageMemory);
  EXPECT_EQ(
      reinterpret_cast<HTREEITEM>(SendMessageW(MainTree.window, TVM_GETNEXTITEM, TVGN_CARET, 0)),
      CategoryNodes[PageMemory]);
  EXPECT_EQ(h.Finish(), 0);
}

// The list's colours come from the settings file: its text in the list text colour, its rows
// and the space below them in the list background.
TEST(MainWindow, TheListShowsTheSettingsColours) {
  ProgramHarness h;
  std::vector<std::uint8_t> settings(84, 0);
  settings[0] = 1;
  settings[8] = settings[9] = settings[10] = 0xFF;  // tree background white
  settings[12] = 0xFF;                              // list text red (0x000000FF)
  settings[16] = settings[17] = 0xFF;               // list background yellow (0x0000FFFF)
  h.WriteDeviceFile("\\Windows\\Kestrovan.cfg", settings);
  h.Start();
  TapTreeNode(h, MainTree.window, CategoryNodes[PageMemory]);
  RECT list = h.ScreenRect(MainList.window);
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(MainList.window, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  POINT top{0, row.top};
  ClientToScreen(MainList.window, &top);
  int red = 0, yellow = 0, black = 0;
  for (int y = top.y; y < list.bottom - 2; ++y) {
    for (int x = list.left + 2; x < list.right - 2; ++x) {
      const std::uint32_t p = h.Pixel(x, y);
      red += p == 0xFF0000u;
      yellow += p == 0xFFFF00u;
      black += p == 0x000000u;
    }
  }
  EXPECT_GT(red, 20);
  EXPECT_GT(yellow, (list.right - list.left) * 20);
  EXPECT_EQ(black, 0);
  EXPECT_EQ(h.Pixel((list.left + list.right) / 2, list.bottom - 6), 0xFFFF00u);
  EXPECT_EQ(h.Finish(), 0);
}

TEST(MainWindow, ExitSavesTheSettingsAndLeavesNothingBehind) {
  ProgramHarness h;
  h.Boot();
  std::size_t brushes = h.Live(HandleKind::Brush);
  std::size_t windows = h.Live(HandleKind::Window);
  h.Start();
  EXPECT_GT(h.Live(HandleKind::Window), windows);
  PostMessageW(h.MainWindow(), WM_COMMAND, CmdExit, 0);
  h.display().Resume();
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(h.display().exitCode(), 0);
  EXPECT_EQ(
      h.ReadDeviceFile("\\Windows\\Kestrovan.cfg").value_or(std::vector<std::uint8_t>{}).size(),
      84u);
  // The brush, windows, files and mutex of the run are all gone.
  EXPECT_EQ(h.Live(HandleKind::Brush), brushes);
  EXPECT_EQ(h.Live(HandleKind::Window), windows);
  EXPECT_EQ(h.Live(HandleKind::File), 0u);
  EXPECT_EQ(h.Live(HandleKind::Mutex), 0u);
  EXPECT_EQ(h.Live(HandleKind::Dc), 0u);
}

TEST(MainWindow, AResizedScreenRefitsTheWindowAndItsCommandBar) {
  ProgramHarness h;
  h.Start();
  h.driver().Resize(800, 480);
  RECT r = h.ScreenRect(h.MainWindow());
  EXPECT_EQ(r.right, 800);
  EXPECT_EQ(r.bottom, 480 - 26);
  RECT bar = h.ScreenRect(CommandBarWindow);
  EXPECT_EQ(bar.right - bar.left, 800);
  EXPECT_EQ(h.Finish(), 0);
}

TEST(PaneLayout, SplitsTheClientWidthByHundredths) {
  struct Case {
    unsigned w, h;
    int listX, listWidth, treeWidth, height;
    WORD c0, c1;
  };
  for (const Case& c :
       {Case{640, 214, 156, 485, 156, 188, 140, 260}, Case{599, 214, 130, 404, 130, 188, 140, 260},
        Case{99, 30, 0, -1, 0, 4, 0, 0}}) {
    PaneLayout p = ComputePaneLayout(c.w, c.h);
    EXPECT_EQ(p.listX, c.listX) << c.w;
    EXPECT_EQ(p.listY, 25);
    EXPECT_EQ(p.listWidth, c.listWidth) << c.w;
    EXPECT_EQ(p.treeWidth, c.treeWidth) << c.w;
    EXPECT_EQ(p.listHeight, c.height);
    EXPECT_EQ(p.treeHeight, c.height);
    EXPECT_EQ(p.column0Width, c.c0) << c.w;
    EXPECT_EQ(p.column1Width, c.c1) << c.w;
  }
}

}  // namespace
}  // namespace kv::test
