// The Colours dialog: the text and background colours of the tree and of the list, each
// chosen with the platform's colour picker on a working copy of the settings.
#pragma once

#include <windows.h>

#include "app/settings.h"

// The dialog's working copy of Settings; only OK makes it the settings in force.
extern SettingsRecord ColoursWorkCopy;
// One brush per colour button, in the button's colour of the working copy.
extern HBRUSH ButtonBrushes[4];

INT_PTR CALLBACK ColoursDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Makes the list and the tree use the colours of Settings.
void ApplyColours();

// Command 40025: runs the dialog over the main window and, after OK, takes the working copy
// over and repaints the tree and the list in its colours.
LRESULT EditColours(HWND window);
