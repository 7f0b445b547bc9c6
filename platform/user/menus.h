// Menus: the objects behind HMENU, read from MENU resources or built by calls, and the menu
// loop that shows a menu bar's popups as drop-down windows and turns taps and keys into a
// chosen command.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/handles.h"
#include "windows.h"

namespace kv::user {

struct MenuLoop;  // menu_loop.cpp

struct MenuItem {
  UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_CHECKED
  bool separator = false;
  UINT id = 0;
  HMENU popup = nullptr;  // owned by the item: destroyed with its menu
  std::u16string text;    // with its '&' mnemonic mark

  bool Greyed() const { return (state & (MF_GRAYED | MF_DISABLED)) != 0; }
  bool Choosable() const { return !separator && !Greyed(); }
};

struct Menu {
  std::vector<MenuItem> items;
  HMENU parent = nullptr;  // the menu whose item holds this one as its popup
};

// One item of a MENU resource, as the template spells it.
struct MenuTemplateItem {
  WORD flags = 0;  // MF_POPUP, MF_GRAYED, MF_CHECKED, ... without MF_END
  WORD id = 0;
  std::u16string text;
  std::vector<MenuTemplateItem> children;
};

// Parses a normal (version 0) MENU resource: a header, then the items of each level, the last
// one of a level marked with MF_END, a popup's items following it. Every read is checked
// against the data; nesting deeper than kMaxMenuDepth or more than kMaxMenuItems items in all
// is refused. False for anything malformed, truncated or of another version.
inline constexpr int kMaxMenuDepth = 8;
inline constexpr std::size_t kMaxMenuItems = 4096;
bool ParseMenuTemplate(std::span<const std::uint8_t> data, std::vector<MenuTemplateItem>& out);

// The character after a single '&' in a menu text, lower-cased; 0 when it has none.
char16_t MenuMnemonic(std::u16string_view text);

// A menu bar as its host window shows it: one title rectangle on the screen per item of menu.
// The loop tells the host which title to show pressed (-1 for none).
struct MenuBarView {
  HMENU menu = nullptr;
  std::vector<Rect> titles;
  std::function<void(int title)> showHot;
};

// What the UI dump shows of an open popup.
struct OpenMenu {
  HMENU menu = nullptr;
  HWND window = nullptr;
  int highlighted = -1;
  std::vector<Rect> rows;  // the items' rectangles on the screen
};

// The menu loop of the window manager: nested and modal (timers and posted messages keep
// being dispatched), the owner not disabled. Starts on the bar's title (opening its popup
// when open is true), runs until the menus close, and posts WM_COMMAND with the chosen item's
// identifier to owner. keyboard: started from the keyboard (Alt, F10, Alt+letter), so Esc on
// a popup goes back to the bar instead of ending. A change of the screen size closes the menus.
void TrackMenuBar(HWND owner, const MenuBarView& bar, int title, bool open, bool keyboard);
// Repaints the open popup after its menu changed (menus.cpp calls it).
class User;
void RedrawOpenMenu(User& u);
// The open popup, if a menu loop runs.
bool CurrentOpenMenu(OpenMenu& out);
// Ends the menu loop that runs as choosing an item with this command does: the menus close and
// the command goes to the loop's owner. False when no loop runs.
bool ChooseInMenuLoop(UINT command);

// The keys default processing turns into the menu: Alt pressed and released alone, F10, and
// Alt with a character. They reach the top-level window as WM_SYSCOMMAND SC_KEYMENU, whose
// default processing offers them to the window's children with kMenuKeyMessage.
LRESULT DefaultMenuKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefaultKeyMenuCommand(HWND window, LPARAM character);
// Platform-private: wParam the mnemonic character (0: put the keyboard on the bar). A child
// that hosts a menu bar runs its menu loop and answers 1.
inline constexpr UINT kMenuKeyMessage = 0x7F02;

}  // namespace kv::user
