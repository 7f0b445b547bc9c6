// What any Win32 program reads of the real program's windows through the API, as it reads them
// on Windows: the class a dialog has, the open popup's menu and its
// highlighted item, a command bar button's position, where a point of one window is in
// another, and which process a window belongs to.
#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "app/state.h"
#include "harness/program_harness.h"

namespace kv::test {
namespace {

std::u16string ClassOf(HWND window) {
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

HWND Bar(ProgramHarness& h) {
  for (HWND c = GetWindow(h.MainWindow(), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == u"ToolbarWindow32") return c;
  }
  return nullptr;
}

// The items of the open popup's menu that read highlighted.
std::vector<int> Highlighted(HMENU menu) {
  std::vector<int> found;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) &&
        (info.fState & MFS_HILITE) != 0)
      found.push_back(i);
  }
  return found;
}

TEST(Win32Reading, ADialogIsOfTheDialogClass) {
  ProgramHarness h;
  h.Start();
  ASSERT_TRUE(h.driver().Key("alt+/"));  // About
  HWND about = h.FindTopLevel(u"#32770");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(ClassOf(about), u"#32770");
  h.driver().Key("esc");
  EXPECT_EQ(h.FindTopLevel(u"#32770"), nullptr);
}

TEST(Win32Reading, TheOpenPopupGivesItsMenuAndItsHighlightedItem) {
  ProgramHarness h;
  h.Start();
  HWND bar = Bar(h);
  ASSERT_NE(bar, nullptr);
  HMENU titles = CommandBar_GetMenu(bar, 0);
  ASSERT_TRUE(h.driver().Key("alt+p"));
  HWND popup = h.FindTopLevel(u"#32768");
  ASSERT_NE(popup, nullptr);
  auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
  EXPECT_EQ(menu, GetSubMenu(titles, 0));
  EXPECT_EQ(Highlighted(menu), std::vector<int>{0});
  h.driver().Key("down");
  EXPECT_EQ(Highlighted(menu), std::vector<int>{1});
  h.driver().Key("right");
  popup = h.FindTopLevel(u"#32768");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)), GetSubMenu(titles, 1));
  EXPECT_TRUE(Highlighted(menu).empty());  // closed, nothing of it is highlighted
  h.driver().Key("esc");
  h.driver().Key("esc");
  EXPECT_EQ(h.FindTopLevel(u"#32768"), nullptr);
  EXPECT_TRUE(Highlighted(GetSubMenu(titles, 1)).empty());
  EXPECT_EQ(SendMessageW(h.MainWindow(), MN_GETHMENU, 0, 0), 0);  // no popup: no menu
}

TEST(Win32Reading, ACommandGivesItsButtonsPositionOnTheBar) {
  ProgramHarness h;
  h.Start();
  HWND bar = Bar(h);
  const auto index = static_cast<int>(SendMessageW(bar, TB_COMMANDTOINDEX, CmdRefresh, 0));
  ASSERT_GE(index, 0);
  TBBUTTON button{};
  SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
  EXPECT_EQ(button.idCommand, CmdRefresh);
  EXPECT_EQ(SendMessageW(bar, TB_COMMANDTOINDEX, 12345, 0), -1);
}

TEST(Win32Reading, PointsMapFromWindowToWindowAndTheScreen) {
  ProgramHarness h;
  h.Start();
  HWND main = h.MainWindow();
  HWND list = nullptr;
  for (HWND c = GetWindow(main, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == WC_LISTVIEWW) list = c;
  }
  ASSERT_NE(list, nullptr);
  POINT client{0, 0};
  ClientToScreen(list, &client);
  const RECT onScreen{client.x, client.y, 0, 0};  // where the list's client area starts
  ASSERT_GT(onScreen.left, 0);
  ASSERT_GT(onScreen.top, 0);
  POINT points[2] = {{1, 2}, {3, 4}};
  const int shift = MapWindowPoints(list, nullptr, points, 2);
  EXPECT_EQ(points[0].x, onScreen.left + 1);
  EXPECT_EQ(points[1].y, onScreen.top + 4);
  EXPECT_EQ(static_cast<short>(LOWORD(shift)), onScreen.left);
  EXPECT_EQ(static_cast<short>(HIWORD(shift)), onScreen.top);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  MapWindowPoints(nullptr, main, points, 2);
  EXPECT_EQ(points[0].x, onScreen.left - origin.x + 1);
  EXPECT_EQ(points[0].y, onScreen.top - origin.y + 2);
  EXPECT_EQ(MapWindowPoints(main, main, points, 0), 0);

  HWND gone =
      CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 1, 1, main, nullptr, nullptr, nullptr);
  DestroyWindow(gone);
  POINT p{5, 6};
  EXPECT_EQ(MapWindowPoints(gone, nullptr, &p, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(p.x, 5);
}

TEST(Win32Reading, EveryWindowOfTheProgramIsOfItsProcess) {
  ProgramHarness h;
  h.Start();
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  DWORD process = 0;
  EXPECT_NE(GetWindowThreadProcessId(h.MainWindow(), &process), 0u);
  EXPECT_EQ(process, GetCurrentProcessId());
  EXPECT_NE(GetWindowThreadProcessId(Bar(h), nullptr), 0u);
  HWND gone = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 1, 1, h.MainWindow(), nullptr,
                              nullptr, nullptr);
  DestroyWindow(gone);
  process = 7;
  EXPECT_EQ(GetWindowThreadProcessId(gone, &process), 0u);
  EXPECT_EQ(process, 7u);
}

// The top-level windows of a process, as a program walking the desktop's children finds them.
std::vector<HWND> WindowsOf(DWORD process) {
  std::vector<HWND> found;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w != nullptr;
       w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD of = 0;
    GetWindowThreadProcessId(w, &of);
    if (of == process) found.push_back(w);
  }
  return found;
}

std::vector<DWORD> ListedProcesses() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more != FALSE;
       more = Process32Next(snapshot, &entry))
    ids.push_back(entry.th32ProcessID);
  CloseToolhelp32Snapshot(snapshot);
  return ids;
}

// The desktop and the taskbar are the device shell's, as on CE: a program walking the windows
// of its own process never meets them. Their process is the shell's where the device lists one,
// and a number none of its processes has where it lists none (the host's are Linux's).
TEST(Win32Reading, TheShellsWindowsAreOfTheDevicesShellNotOfTheProgram) {
  struct Case {
    const char* name;
    const char* processes;
    bool host;
    std::optional<DWORD> shell;  // its number, where the test can know it
    bool listed;                 // among the device's processes
  };
  const Case cases[] = {
      {"a shell listed",
       R"([{"id": 11, "name": "gwes.exe"}, {"id": 22, "name": "explorer.exe", "shell": true}])",
       false, 22, true},
      // The number a device without a shell gives, taken: the next one.
      {"none listed", R"([{"id": 4194304, "name": "busy.exe"}, {"id": 7, "name": "calc.exe"}])",
       false, 4194305, false},
      {"the host", "[]", true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    StartOptions options;
    options.profileJson =
        std::string(R"({"screen": {"width": 640, "height": 240}, "processes": )") + c.processes +
        "}";
    options.hostDevice = c.host;
    h.Start(options);
    HWND taskbar = h.FindTopLevel(u"HHTaskBar");
    ASSERT_NE(taskbar, nullptr);
    DWORD shell = 0, desktop = 0;
    EXPECT_EQ(GetWindowThreadProcessId(taskbar, &shell), shell) << "its thread, numbered as it is";
    GetWindowThreadProcessId(GetDesktopWindow(), &desktop);
    EXPECT_EQ(desktop, shell);
    EXPECT_NE(shell, GetCurrentProcessId());
    if (c.shell) {
      EXPECT_EQ(shell, *c.shell);
    }
    std::vector<DWORD> listed = ListedProcesses();
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), shell), c.listed ? 1 : 0);
    EXPECT_EQ(WindowsOf(GetCurrentProcessId()), std::vector<HWND>{h.MainWindow()});
    EXPECT_EQ(WindowsOf(shell), std::vector<HWND>{taskbar});
    h.Finish();
  }
}

}  // namespace
}  // namespace kv::test
