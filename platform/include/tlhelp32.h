// Tool help: a snapshot of the processes running on the device, read one record at a time.
#pragma once

#include "windows.h"

#define TH32CS_SNAPHEAPLIST 0x00000001UL
#define TH32CS_SNAPPROCESS 0x00000002UL
#define TH32CS_SNAPTHREAD 0x00000004UL
#define TH32CS_SNAPMODULE 0x00000008UL

// Every field is 32 bits wide as on the device, so the record keeps its 564 bytes here too;
// Process32First and Process32Next check dwSize against it.
struct PROCESSENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  DWORD th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];  // the executable's file name, zero-terminated
  DWORD th32MemoryBase;
  DWORD th32AccessKey;
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;

// INVALID_HANDLE_VALUE when no snapshot can be taken.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// FALSE with ERROR_NO_MORE_FILES at the end of the snapshot.
BOOL Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry);
BOOL CloseToolhelp32Snapshot(HANDLE snapshot);
