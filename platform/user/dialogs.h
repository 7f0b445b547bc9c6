// The dialog manager: modal dialogs made from templates. A dialog is a window of the
// "Dialog" class whose procedure runs the program's dialog procedure first and does the
// default handling of dialogs when that declines; its state lives on the stack frame of
// DialogBoxIndirectParamW for the dialog's life. dialog_keys.cpp gives it the keyboard.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "windows.h"

namespace kv::user {

struct DialogState {
  DLGPROC proc = nullptr;
  INT_PTR result = 0;
  bool done = false;
  int baseX = 0;  // dialog base units: average character width and height of the font
  int baseY = 0;
  HFONT font = nullptr;      // the template's font, handed to every control
  std::vector<HICON> icons;  // loaded for SS_ICON items, released with the dialog
};

// The state of a live dialog window; null for any other window.
DialogState* DialogOf(HWND window);

// The "System" font of templates at 8 points is our sans at this pixel height, the size
// 8 points are at 96 dots per inch; other point sizes scale with it.
int DialogFontPixels(int pointSize);

// The dialog keys (Tab, arrows, Enter, Escape) for a message bound for the dialog or one of
// its controls; true when the message was used up.
bool DialogKey(HWND dialog, const MSG& msg);

// The group and tab rules over a dialog's controls (in template order).
HWND NextGroupItem(HWND dialog, HWND from, bool previous);
HWND NextTabItem(HWND dialog, HWND from, bool previous);

// DialogBoxIndirectParamW over a template the platform holds itself, bounded by its bytes (a
// template given by pointer is bounded by the resource it lies in).
INT_PTR RunDialog(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND owner, DLGPROC proc,
                  LPARAM param);

void RegisterDialogClass();

}  // namespace kv::user
