// The main window: its procedure, the pane layout and the program's entry points.
#pragma once

#include <windows.h>

#include <commctrl.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int RunProgram(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
bool CreateMainWindow(HINSTANCE instance, int showCommand);
void RegisterMainClass(HINSTANCE instance, LPCWSTR className);

// Where the two panes go for a client area of the given size (the list's column widths from
// the list width just computed). Every division truncates and
// is done before its multiplication; the list's factor of 81 makes the panes together cover
// 107 hundredths of the width, so the list reaches past the right edge.
struct PaneLayout {
  int listX, listY, listWidth, listHeight;
  int treeWidth, treeHeight;
  WORD column0Width, column1Width;
};
PaneLayout ComputePaneLayout(unsigned clientWidth, unsigned clientHeight);
