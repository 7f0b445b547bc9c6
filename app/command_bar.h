// The command bar's content (its menu bar, buttons and tooltips) and the switch of the
// interface language at run time, which rebuilds the bar from the other language's menu.
#pragma once

#include <windows.h>

// The button operations on the current bar.
struct CommandStrip {
  HWND window;
  // Inserts one separator at the position; true when the bar accepted it.
  bool InsertSeparator(int position);
};

constexpr int CommandTipCount = 6;

// The menu of the current bar's menu bar; null while there is none.
extern HMENU MenuHolder;
extern CommandStrip MainStrip;
// Handed to the bar, which refers to it for as long as it lives.
extern LPCWSTR CommandTips[CommandTipCount];

void InsertMenuBar(int language);
void AddCommandButtons(int language);
void SetCommandTips(int language);
bool SwitchLanguage(int target);
