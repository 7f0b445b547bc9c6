// The command bar's state: its items from the left (a menu bar, buttons, separators), the
// images of its buttons and the tooltip table it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "comctl/comctl.h"
#include "commctrl.h"

namespace kv::comctl {

inline constexpr char16_t kCommandBarClass[] = u"ToolbarWindow32";
inline constexpr int kBarButtonWidth = 25;
// Chosen with the title padding so that, on a 640-pixel screen, the English bar's 48
// separators and the Czech bar's 41 (its titles are wider) both bring the last button to the
// right end.
inline constexpr int kBarSeparatorWidth = 7;
inline constexpr int kBarImageSize = 16;

struct BarItem {
  enum class Kind { MenuBar, Button, Separator };
  Kind kind = Kind::Button;
  int image = 0;
  int command = 0;
  BYTE state = TBSTATE_ENABLED;
  HMENU menu = nullptr;                    // a menu bar's menu, destroyed with the bar
  std::vector<Rect> titles;                // a menu bar's titles, in the bar's client coordinates
  std::vector<std::u16string> titleTexts;  // the text each title was laid out for
  Rect rect;                               // in the bar's client coordinates
  bool Enabled() const { return (state & TBSTATE_ENABLED) != 0; }
};

struct CommandBar : ControlState {
  explicit CommandBar(HWND w) : window(w) {}
  HWND window;
  std::vector<BarItem> items;
  std::vector<std::vector<std::uint32_t>> images;  // kBarImageSize squares, 0xAARRGGBB
  const LPCWSTR* tips = nullptr;                   // the caller's table, referred to, never copied
  int tipCount = 0;
  int pressed = -1;  // the button held down
  bool pressedInside = false;
  int hotTitle = -1;      // the menu bar title the menu loop shows pressed
  bool tipShown = false;  // it has asked for a tooltip, which must not outlive it

  void LayOut();
  // The item under a point of the client area, or -1.
  int ItemAt(int x, int y) const;
  // The tooltip text of a button: entry k of the table for the k-th item that is no separator;
  // null for the menu bar and the separators.
  LPCWSTR TipOf(int item) const;
};

// The bar's state, or null when window is no live command bar.
std::shared_ptr<CommandBar> BarOf(HWND window);

}  // namespace kv::comctl
