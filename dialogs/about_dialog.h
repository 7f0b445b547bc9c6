// The About box: the product, its version and device, and where to write and look.
#pragma once

#include <windows.h>

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Command 40003: runs the About box over the main window; nothing is refreshed after it.
LRESULT ShowAbout(HWND window);
