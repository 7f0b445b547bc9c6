// Processes as CE gives them: CE closes a tool help snapshot with its own call, where the
// desktop's snapshot is a handle; and CE's OpenProcess takes no access rights (its caller passes
// 0) and opens the process for everything, where the desktop's opens it for what is asked.
#include <windows.h>

#include <tlhelp32.h>

#undef OpenProcess

BOOL CloseToolhelp32Snapshot(HANDLE snapshot) {
  return CloseHandle(snapshot);
}

HANDLE CeOpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
  // What a CE program does with a process: end it, wait for it, ask about it.
  constexpr DWORD CeRights = PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
  return OpenProcess(desiredAccess == 0 ? CeRights : desiredAccess, inheritHandle, processId);
}
