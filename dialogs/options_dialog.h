// The Options dialog: the unit of the sizes on the Memory and Storage cards pages.
#pragma once

#include <windows.h>

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Command 40006: runs the dialog over the main window, then fills the page on show again
// after either button, so it appears in the unit now in force.
LRESULT EditOptions(HWND window);
