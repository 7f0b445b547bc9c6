// GetStoreInformation: a CE device's object store holds its \Windows folder, so the desktop's
// counterpart is the volume that holds the Windows folder.
#include <windows.h>

BOOL GetStoreInformation(LPSTORE_INFORMATION info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  WCHAR folder[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  WCHAR volume[MAX_PATH];
  if (!GetVolumePathNameW(folder, volume, MAX_PATH)) return FALSE;
  ULARGE_INTEGER freeToCaller, total, totalFree;
  if (!GetDiskFreeSpaceExW(volume, &freeToCaller, &total, &totalFree)) return FALSE;
  info->dwStoreSize = static_cast<SIZE_T>(total.QuadPart);
  info->dwFreeSize = static_cast<SIZE_T>(freeToCaller.QuadPart);
  return TRUE;
}
