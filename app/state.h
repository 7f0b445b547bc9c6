// The program's process-wide state. Everything lives in zero-initialised static storage for
// the life of the process, on the one GUI thread.
#pragma once

#include <windows.h>

#include <commctrl.h>

// Interface language: 1 English, 2 Czech.
enum UiLanguage : int { LanguageEnglish = 1, LanguageCzech = 2 };
// A text in both interface languages; every language but English reads the Czech one.
struct BilingualText {
  LPCWSTR english;
  LPCWSTR czech;
  LPCWSTR In(int language) const { return language == LanguageEnglish ? english : czech; }
};
// Display unit of memory and disk sizes.
enum SizeUnit : int { UnitBytes = 0, UnitKilobytes = 1, UnitMegabytes = 2 };
// Pages of the list; also the parameters of the tree's category nodes.
enum PageId : int {
  PagePower = 0,
  PageSystem = 1,
  PageMemory = 2,
  PageStorageCards = 3,
  PageLocalSettings = 4,
  PageProcesses = 5,
};

// Command identifiers shared by the menus, the command-bar buttons and the command table.
enum CommandId : WORD {
  CmdNothing = 40002,  // Alt+F4: nothing reacts to it
  CmdAbout = 40003,
  CmdEnglish = 40004,
  CmdCzech = 40005,
  CmdOptions = 40006,
  CmdExit = 40007,
  CmdRefresh = 40008,
  CmdHideInTray = 40009,
  CmdHelp = 40022,
  CmdTerminateProcess = 40024,
  CmdColours = 40025,
};

// Resource numbers.
enum ResourceId : WORD {
  StringCreationTitle = 1,
  StringClassName = 3,
  AcceleratorTable = 3,
  IconApplication = 101,
};

// The tray entry's callback message.
constexpr UINT WM_TRAY_NOTIFY = WM_APP + 1;
// The command bar's control identifier, and the one timer of the main window.
constexpr int CommandBarId = 1;
constexpr UINT_PTR RefreshTimerId = 1;
constexpr UINT RefreshPeriodMs = 60000;

constexpr int CategoryCount = 6;

extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HANDLE InstanceMutex;
extern HWND CommandBarWindow;
extern int CurrentPage;
extern HBRUSH TreeBrush;
// The tree's root and its category nodes, by page.
extern HTREEITEM RootNode;
extern HTREEITEM CategoryNodes[CategoryCount];
extern int ActiveLanguage;
extern int ActiveSizeUnit;
