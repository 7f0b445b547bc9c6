// CE closes a tool help snapshot with its own call; on the desktop a snapshot is a handle.
#include <windows.h>

#include <tlhelp32.h>

BOOL CloseToolhelp32Snapshot(HANDLE snapshot) {
  return CloseHandle(snapshot);
}
