#include "app/settings.h"

#include <windows.h>

#include <string.h>
#include <strsafe.h>

#include "app/state.h"

SettingsRecord Settings;
COLORREF CustomColours[CustomColourCount];

namespace {

constexpr int PathCapacity = 1024;
constexpr WCHAR ConfigFileName[] = TEXT("\\Kestrovan.cfg");
// The new file is written beside the old one and then moved over it, so that a save that
// fails part-way (a full card, a crash) leaves the previous file whole instead of a
// truncated one whose zeros would read as black on black. Its name is the first of these
// that nothing holds: a folder, a link or a file left by a crash under the first name must
// neither stop the save nor be written through.
constexpr int TemporaryNames = 100;

void SetDefaults() {
  Settings.language = 1;
  Settings.sizeUnit = 0;
  Settings.treeText = 0x00000000;
  Settings.treeBackground = 0x00FFFFFF;
  Settings.listText = 0x00000000;
  Settings.listBackground = 0x00FFFFFF;
  for (COLORREF& c : CustomColours)
    c = 0;
}

// Creates a temporary file beside the file at path, under a name that held nothing;
// INVALID_HANDLE_VALUE when none could be made.
HANDLE CreateTemporaryBeside(const WCHAR* path, WCHAR* temporary, int capacity) {
  for (int n = 0; n < TemporaryNames; ++n) {
    const HRESULT formatted =
        n == 0 ? StringCchPrintfW(temporary, static_cast<size_t>(capacity), TEXT("%s.tmp"), path)
               : StringCchPrintfW(temporary, static_cast<size_t>(capacity), TEXT("%s.%d.tmp"), path,
                                  n);
    if (FAILED(formatted)) return INVALID_HANDLE_VALUE;
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED)
      return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// Whether the file already holds what a save would write, byte for byte and nothing more:
// then the save leaves it alone, sparing the device's storage the write, the flush and the
// move.
bool FileHoldsTheSettings(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SettingsRecord heldSettings;
  COLORREF heldColours[CustomColourCount];
  BYTE beyond = 0;
  DWORD settingsRead = 0, coloursRead = 0, beyondRead = 0;
  bool same = ReadFile(file, &heldSettings, sizeof heldSettings, &settingsRead, nullptr) &&
              ReadFile(file, heldColours, sizeof heldColours, &coloursRead, nullptr) &&
              ReadFile(file, &beyond, 1, &beyondRead, nullptr) &&
              settingsRead == sizeof heldSettings && coloursRead == sizeof heldColours &&
              beyondRead == 0 && memcmp(&heldSettings, &Settings, sizeof Settings) == 0 &&
              memcmp(heldColours, CustomColours, sizeof CustomColours) == 0;
  CloseHandle(file);
  return same;
}

}  // namespace

void BuildConfigFilePath(WCHAR* path, int capacity) {
  WCHAR module[PathCapacity] = {};
  GetModuleFileNameW(nullptr, module, PathCapacity);
  int lastBackslash = -1;
  for (int i = 0; module[i] != 0; ++i) {
    if (module[i] == TEXT('\\')) lastBackslash = i;
  }
  // An executable in the root directory, or a path with no backslash at all, keeps its
  // settings in the root.
  if (lastBackslash <= 0) {
    module[0] = 0;
  } else {
    module[lastBackslash] = 0;
  }
  StringCchCopyW(path, static_cast<size_t>(capacity), module);
  StringCchCatW(path, static_cast<size_t>(capacity), ConfigFileName);
}

bool LoadSettings() {
  WCHAR path[PathCapacity];
  BuildConfigFilePath(path, PathCapacity);
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetDefaults();
    return false;
  }
  // A short file fills only its own length; the rest keeps its zeros.
  DWORD read = 0;
  ReadFile(file, &Settings, sizeof Settings, &read, nullptr);
  ReadFile(file, CustomColours, sizeof CustomColours, &read, nullptr);
  CloseHandle(file);
  // A language byte of neither language (a zeroed or foreign file) would leave the
  // interface half in one language, switchable to neither, and be written back as read:
  // every value but Czech is English.
  if (Settings.language != LanguageCzech) Settings.language = LanguageEnglish;
  // Sizes show in megabytes for every unit past bytes and KB; the byte says so too, so that
  // Options marks the unit the pages show and the file holds a unit after the next save.
  if (Settings.sizeUnit > UnitMegabytes) Settings.sizeUnit = UnitMegabytes;
  return true;
}

bool SaveSettings() {
  WCHAR path[PathCapacity];
  WCHAR temporary[PathCapacity];
  BuildConfigFilePath(path, PathCapacity);
  if (FileHoldsTheSettings(path)) return true;
  HANDLE file = CreateTemporaryBeside(path, temporary, PathCapacity);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = WriteAll(file, &Settings, sizeof Settings) &&
                 WriteAll(file, CustomColours, sizeof CustomColours) && FlushFileBuffers(file);
  CloseHandle(file);
  if (!written || !MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary);
    return false;
  }
  return true;
}
