// Tooltips: a small framed box with one line of text near an anchor, over everything else,
// for a control's parts (command-bar buttons, tray icons). One shows at a time. It goes when
// the pointer is released or leaves the anchor, on a key, or when its owner hides it.
#pragma once

#include <string_view>

#include "base/geometry.h"
#include "display/display.h"
#include "windows.h"

namespace kv::user {

inline constexpr UINT kTooltipDelayMs = 500;

// Shows text below anchor (a rectangle on the screen; above it when there is no room below)
// once delayMs have passed, unless it is hidden first. Asking again for the tip already
// shown or waiting changes nothing, so a caller may ask on every pointer move.
void ShowTooltip(const Rect& anchor, std::u16string_view text, UINT delayMs = kTooltipDelayMs);
void HideTooltip();
// The input the window manager hands out: a release, a press, a move off the anchor or a key
// hides the tip (a key may open the menus or hide the anchor's window under it).
void TooltipPointer(InputEvent::Type type, int x, int y);

}  // namespace kv::user
