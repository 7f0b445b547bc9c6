// The shell's API as the program sees it: the taskbar's notification area (the tray).
#pragma once

#include "windef.h"

// Shell_NotifyIcon operations.
#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002

// Which fields of NOTIFYICONDATA an operation reads.
#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004

// One tray entry, named by its window and identifier. cbSize is sizeof(NOTIFYICONDATA); the
// tip is cut to the 63 characters before its zero.
struct NOTIFYICONDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[64];
};
using NOTIFYICONDATAW = NOTIFYICONDATA;
using PNOTIFYICONDATA = NOTIFYICONDATA*;
using PNOTIFYICONDATAW = NOTIFYICONDATA*;

// Adds, changes or removes a tray entry. FALSE (see GetLastError) for a record of the wrong
// size, a window that does not exist, an entry added twice or one that is not there. The icon
// stays the caller's: the tray draws it while it lives and never releases it.
BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATA data);
#define Shell_NotifyIconW Shell_NotifyIcon
