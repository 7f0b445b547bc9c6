// The main window procedure: creation, layout, repaint, the timer, the tray message, commands
// and teardown.
#include "app/main_window.h"

#include "app/command_bar.h"
#include "app/settings.h"
#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "dialogs/about_dialog.h"
#include "dialogs/colours_dialog.h"
#include "dialogs/help.h"
#include "dialogs/options_dialog.h"
#include "pages/labels.h"
#include "pages/processes.h"
#include "pages/refresh.h"
#include "tray/battery_tray.h"

HWND CommandBarWindow;
HTREEITEM RootNode;
HTREEITEM CategoryNodes[CategoryCount];
int CurrentPage;
HBRUSH TreeBrush;
int ActiveSizeUnit;

namespace {

constexpr WCHAR WindowTitle[] = TEXT("Velquor Kestrovan");
constexpr int SmallIconSize = 16;

void SetSmallIcon(HWND window) {
  if (SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0) return;
  HANDLE icon = LoadImageW(AppInstance, MAKEINTRESOURCE(IconApplication), IMAGE_ICON, SmallIconSize,
                           SmallIconSize, 0);
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// The tree's images, in image order: the root's, then one per category in page order.
constexpr WORD TreeIcons[] = {106, 112, 133, 108, 111, 107, 126};

// Creation-time names, by page.
constexpr BilingualText CategoryNames[CategoryCount] = {
    {TEXT("Power"), TEXT("Napájení")},
    {TEXT("System"), TEXT("Systém")},
    {TEXT("Memory"), TEXT("Pamět")},
    {TEXT("Storage cards"), TEXT("Paměťová média")},
    {TEXT("Local settings"), TEXT("Místní prostředí")},
    {TEXT("Processes"), TEXT("Procesy")},
};

void LoadTreeImages() {
  MainTree.NewImageList();
  for (WORD id : TreeIcons) {
    HICON icon = LoadIconW(AppInstance, MAKEINTRESOURCE(id));
    ImageList_ReplaceIcon(MainTree.imageList, -1, icon);
    DestroyIcon(icon);
  }
  SendMessageW(MainTree.window, TVM_SETIMAGELIST, TVSIL_NORMAL,
               reinterpret_cast<LPARAM>(MainTree.imageList));
}

void AddTreeNodes() {
  RootNode = MainTree.AddNode(TEXT("PDA"), TVI_ROOT, 0, 0);
  for (int page = 0; page < CategoryCount; ++page) {
    CategoryNodes[page] =
        MainTree.AddNode(CategoryNames[page].In(Settings.language), RootNode, page, page + 1);
  }
}

LRESULT LayOutPanes(LPARAM size) {
  PaneLayout p = ComputePaneLayout(LOWORD(size), HIWORD(size));
  MainList.SetX(p.listX);
  MainList.SetY(p.listY);
  MainList.SetWidth(p.listWidth);
  MainList.SetHeight(p.listHeight);
  MainTree.SetHeight(p.treeHeight);
  MainTree.SetWidth(p.treeWidth);
  SendMessageW(MainList.window, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(p.column0Width, 0));
  SendMessageW(MainList.window, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(p.column1Width, 0));
  return 0;
}

LRESULT OnNotify(const NMHDR* notification) {
  if (CurrentPage != PageProcesses) SetTerminateCommandEnabled(false);
  int action = ActionNone;
  int value = 0;
  if (MainTree.DecodeNotification(notification, action, value)) {
    if (action == ActionSelectionChanged) {
      CurrentPage = static_cast<int>(MainTree.SelectedParam());
      RefreshPage(CurrentPage);
    } else if (action == ActionCustomDraw) {
      return MainTree.CustomDraw(
          reinterpret_cast<NMTVCUSTOMDRAW*>(const_cast<NMHDR*>(notification)), Settings.treeText,
          Settings.treeBackground, TreeBrush);
    }
    return 0;
  }
  if (MainList.DecodeNotification(notification, action, value) &&
      (action == ActionItemActivated || action == ActionItemChanged))
    TrackListSelection();
  return 0;
}

LRESULT OnCreate(HWND window) {
  MainWindow = window;
  SetSmallIcon(window);
  CreateTrayIcon();
  CommandBarWindow = CommandBar_Create(AppInstance, window, CommandBarId);
  MainList.Create(window, AppInstance, 0, 0, LVS_NOSORTHEADER | LVS_SHOWSELALWAYS);
  MainTree.Create(window, AppInstance, 0, 25, TVS_SHOWSELALWAYS);
  LoadSettings();
  ApplyColours();
  LoadTreeImages();
  AddTreeNodes();
  InsertMenuBar(Settings.language);
  // The tree reports this selection at once: the page switch fills page 0 from here.
  SendMessageW(MainTree.window, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(RootNode));
  SendMessageW(MainTree.window, TVM_SELECTITEM, TVGN_CARET,
               reinterpret_cast<LPARAM>(CategoryNodes[PagePower]));
  SetWindowTextW(window, WindowTitle);
  ActiveSizeUnit = Settings.sizeUnit;
  ActiveLanguage = Settings.language;
  LoadLabels(Settings.language);
  CheckMenuItem(MenuHolder, Settings.language == LanguageCzech ? CmdCzech : CmdEnglish, MF_CHECKED);
  AddCommandButtons(Settings.language);
  CurrentPage = PagePower;
  RefreshPage(CurrentPage);
  SetTimer(window, RefreshTimerId, RefreshPeriodMs, nullptr);
  SetCommandTips(Settings.language);
  return 0;
}

LRESULT OnDestroy(HWND window) {
  if (InstanceMutex != nullptr) CloseHandle(InstanceMutex);
  KillTimer(window, RefreshTimerId);
  DeleteObject(TreeBrush);
  RemoveTrayIcon();
  SaveSettings();
  DestroyWindow(CommandBarWindow);
  PostQuitMessage(0);
  return 0;
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT ps;
  BeginPaint(window, &ps);
  RefreshPage(CurrentPage);
  EndPaint(window, &ps);
  return 0;
}

LRESULT OnTimer() {
  BatteryPercent = ReadBatteryPercent();
  UpdateTrayIcon();
  RefreshPage(CurrentPage);
  return 0;
}

LRESULT Refresh(HWND) {
  RefreshPage(CurrentPage);
  return 0;
}

LRESULT OnTrayNotify(HWND window) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  return 0;
}

LRESULT Exit(HWND window) {
  DestroyWindow(window);
  return 0;
}

LRESULT HideInTray(HWND window) {
  ShowWindow(window, SW_HIDE);
  return 0;
}

LRESULT SwitchTo(int language) {
  if (SwitchLanguage(language)) RefreshPage(CurrentPage);
  return 0;
}

LRESULT SwitchToEnglish(HWND) {
  return SwitchTo(LanguageEnglish);
}

LRESULT SwitchToCzech(HWND) {
  return SwitchTo(LanguageCzech);
}

// Refills the page itself when it ends a process: no general refresh follows.
LRESULT TerminateProcessCommand(HWND) {
  TerminateSelectedProcess();
  return 0;
}

LRESULT Help(HWND window) {
  SendMessageW(window, WM_HELP, 0, 0);
  return 0;
}

struct Command {
  WORD id;
  LRESULT (*run)(HWND window);
};

constexpr Command Commands[] = {
    {CmdExit, Exit},
    {CmdRefresh, Refresh},
    {CmdHideInTray, HideInTray},
    {CmdHelp, Help},
    {CmdEnglish, SwitchToEnglish},
    {CmdCzech, SwitchToCzech},
    {CmdTerminateProcess, TerminateProcessCommand},
    {CmdOptions, EditOptions},
    {CmdAbout, ShowAbout},
    {CmdColours, EditColours},
};

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  WORD id = LOWORD(wParam);
  for (const Command& c : Commands) {
    if (c.id == id) return c.run(window);
  }
  return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
}

}  // namespace

PaneLayout ComputePaneLayout(unsigned clientWidth, unsigned clientHeight) {
  const int w = static_cast<int>(clientWidth);
  const int h = static_cast<int>(clientHeight);
  PaneLayout p{};
  p.listX = (w / 100) * 26;
  p.listY = 25;
  p.listWidth = (w / 100) * 81 - 1;
  p.listHeight = h - 26;
  p.treeHeight = h - 26;
  p.treeWidth = (w / 100) * 26;
  p.column0Width = static_cast<WORD>((p.listWidth / 100) * 35);
  p.column1Width = static_cast<WORD>((p.listWidth / 100) * 65);
  return p;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_DESTROY: return OnDestroy(window);
    case WM_SIZE: return LayOutPanes(lParam);
    case WM_PAINT: return OnPaint(window);
    case WM_NOTIFY: return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case WM_HELP: return OpenHelp(window);
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    case WM_TIMER: return OnTimer();
    case WM_TRAY_NOTIFY: return OnTrayNotify(window);
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}
