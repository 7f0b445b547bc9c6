// The desktop toolchain's commctrl.h, and CE's command bar: a band along the top of a window
// holding a menu bar (the menu's titles) and image buttons, made by platform/win32 from the
// desktop's toolbar and popup menus.
#pragma once

#include_next <commctrl.h>

#define CMDBAR_HEIGHT 25
HWND CommandBar_Create(HINSTANCE instance, HWND parent, int id);
BOOL CommandBar_Show(HWND commandBar, BOOL show);
int CommandBar_Height(HWND commandBar);
#define CommandBar_Destroy(bar) DestroyWindow(bar)
// Adds numImages images of cx x cy from bitmap resource idBitmap, side by side in it; the
// index of the first, or -1.
int CommandBar_AddBitmap(HWND commandBar, HINSTANCE instance, int idBitmap, int numImages, int cx,
                         int cy);
// The menu's titles become one item of the bar, at position button.
BOOL CommandBar_InsertMenubar(HWND commandBar, HINSTANCE instance, WORD idMenu, WORD button);
HMENU CommandBar_GetMenu(HWND commandBar, WORD button);
BOOL CommandBar_DrawMenuBar(HWND commandBar, WORD button);
// The bar refers to the table, which must outlive it: entry k is the tip of the k-th item that
// is no separator, the menu bar counting as one.
BOOL CommandBar_AddToolTips(HWND commandBar, UINT count, const LPCWSTR* tips);
