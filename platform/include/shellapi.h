// The shell's API as the program sees it: the taskbar's notification area (the tray) and
// opening documents.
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

// Opening documents. cbSize is sizeof(SHELLEXECUTEINFO); the verb is "open" (or null, which
// means the same), the file a device path of an existing document.
struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
using SHELLEXECUTEINFOW = SHELLEXECUTEINFO;
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFO*;

// Opens the document with the handler of its type; the handler runs on its own, the call
// does not wait for it. FALSE (see GetLastError) for a bad record, a verb other than "open",
// a file that does not exist (ERROR_FILE_NOT_FOUND) or a type nothing opens
// (ERROR_NO_ASSOCIATION).
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
#define ShellExecuteExW ShellExecuteEx
