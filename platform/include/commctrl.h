// Common controls: the command bar (the list view, tree view and image lists join it later).
#pragma once

#include "windows.h"

// Notification codes shared by all common controls.
#define NM_FIRST 0U
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)

// Command bar.
#define CMDBAR_HEIGHT 25
HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id);
BOOL CommandBar_Show(HWND commandBar, BOOL show);
int CommandBar_Height(HWND commandBar);
#define CommandBar_Destroy(bar) DestroyWindow(bar)
// Toolbar messages the command bar answers.
#define TB_AUTOSIZE (WM_USER + 33)
