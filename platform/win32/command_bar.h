// The command bar over desktop Win32: a flat toolbar along the top of its parent, as wide as
// the parent's client area, whose menu bar is one item of the toolbar (a gap the bar paints
// the menu's titles into) and whose titles open the menu's popups with TrackPopupMenuEx.
// Everything the bar knows lives in one BarState per bar, handed to its subclass procedures;
// the popup's message hook, which Windows gives no data of its own, reaches the state of the
// one popup a thread can have open through a thread-local pointer.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace kv::win32 {

struct MenuTitle {
  std::basic_string<WCHAR> text;  // as the menu gives it, with its & mnemonic
  RECT rect;                      // in the bar's client coordinates
};

struct BarState {
  HWND bar = nullptr;
  HWND parent = nullptr;
  HMENU menu = nullptr;
  std::vector<MenuTitle> titles;
  HFONT font = nullptr;
  int imageCount = 0;
  const LPCWSTR* tips = nullptr;
  UINT tipCount = 0;
  int hotTitle = -1;         // the title shown pressed, its popup open or the keyboard on it
  int nextTitle = -1;        // the title to open once the open popup has closed
  bool keyboard = false;     // the popup was opened from the keyboard
  bool backToBar = false;    // the popup closed on Esc, giving the keyboard back to the bar
  bool altAlone = false;     // Alt is down with no other key since
  bool selectFirst = false;  // the open popup is still to show its first item chosen
  HHOOK keyHook = nullptr;   // the thread's messages, watched for the menu keys
};

// The state of a command bar, or null for any other window.
BarState* BarStateOf(HWND window);

// The toolbar item holding the menu bar, or -1.
int MenuBarItem(HWND bar);

// Lays the titles out in the menu bar's item and sizes that item to them.
void LayOutTitles(BarState& s);

// Shows the title pressed (its popup open, or not yet with the keyboard on the bar) and keeps
// the user moving between titles until the menus are left.
void TrackTitles(BarState& s, int title, bool open, bool keyboard);

// Once the popup of a title opened from the keyboard waits for input: chooses its first item
// unless the desktop's menu has chosen one itself.
void SelectFirstItem(BarState& s);

// The title whose mnemonic is the character, or -1.
int TitleWithMnemonic(const BarState& s, WCHAR key);

}  // namespace kv::win32
