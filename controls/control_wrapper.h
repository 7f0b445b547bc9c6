// The base of the two control wrappers: the control's window and the position and size this
// object last asked the platform for (never read back from the platform).
#pragma once

#include <windows.h>

class ControlWrapper {
 public:
  // Each operation moves or sizes the control and remembers the value; while the control does
  // not exist it does nothing and answers false.
  bool SetX(int newX);
  bool SetY(int newY);
  bool SetWidth(int newWidth);
  bool SetHeight(int newHeight);

  HWND window = nullptr;
  HWND parent = nullptr;
  HINSTANCE instance = nullptr;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;

 protected:
  // Creates the control of the class on the parent at (newX, newY), half the parent's client
  // wide and as tall as the client less the strip below it, and remembers where it put it.
  void CreateControl(LPCWSTR className, DWORD style, HWND parentWindow, HINSTANCE moduleInstance,
                     int newX, int newY);
  // The record fields the API declares writable but only reads.
  static LPWSTR Writable(LPCWSTR text) { return const_cast<LPWSTR>(text); }

 private:
  bool Place(int newX, int newY, int newWidth, int newHeight, UINT flags);
};

// What a notification decoder reports to the main window. The list's and the tree's codes
// overlap: each decoder reports only its own.
enum NotifyAction : int {
  ActionNone = 0,
  // The list's.
  ActionItemActivated = 1,
  ActionKeyDown = 2,
  ActionRightClick = 3,
  ActionItemChanged = 5,
  // The tree's.
  ActionSelectionChanged = 1,
  ActionTreeRightClick = 2,
  ActionCustomDraw = 5,
};
