// The persisted preferences and the colour picker's custom colours, and the 84-byte file
// "Kestrovan.cfg" beside the executable that holds them.
#pragma once

#include <windows.h>

#include <bit>
#include <cstddef>

// In memory the record has exactly the layout of its image in the file: the file is read
// into it and written from it byte for byte.
struct SettingsRecord {
  BYTE language;     // UiLanguage
  BYTE sizeUnit;     // SizeUnit
  BYTE reserved[2];  // never set by the program; carried over from the file
  COLORREF treeText;
  COLORREF treeBackground;
  COLORREF listText;
  COLORREF listBackground;
};
static_assert(sizeof(SettingsRecord) == 20, "the file layout is 20 bytes");
static_assert(offsetof(SettingsRecord, treeText) == 4);
static_assert(offsetof(SettingsRecord, listBackground) == 16);
static_assert(std::endian::native == std::endian::little, "the file is little-endian");

constexpr int CustomColourCount = 16;
constexpr DWORD SettingsFileSize = sizeof(SettingsRecord) + CustomColourCount * sizeof(COLORREF);

extern SettingsRecord Settings;
extern COLORREF CustomColours[CustomColourCount];

// Reads the file into Settings and CustomColours, or sets the defaults when it cannot be
// opened; a language other than Czech reads as English, a unit past MB as MB. True when the file was opened.
bool LoadSettings();
// Writes both records to the file. True when the file could be written.
bool SaveSettings();
// The directory of the running executable followed by "\Kestrovan.cfg".
void BuildConfigFilePath(WCHAR* path, int capacity);
