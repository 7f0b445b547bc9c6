#include "dialogs/help.h"

#include <windows.h>

#include <shellapi.h>
#include <strsafe.h>

#include "app/settings.h"
#include "app/state.h"

namespace {

constexpr int HelpPathCapacity = 1024;
constexpr WCHAR EnglishHelp[] = TEXT("\\kestrovan_en.htp");
constexpr WCHAR CzechHelp[] = TEXT("\\kestrovan_cz.htp");

}  // namespace

void BuildHelpPath(const WCHAR* modulePath, int language, WCHAR* path, int capacity) {
  WCHAR folder[HelpPathCapacity] = {};
  StringCchCopyW(folder, HelpPathCapacity, modulePath);
  int lastBackslash = -1;
  for (int i = 0; folder[i] != 0; ++i) {
    if (folder[i] == TEXT('\\')) lastBackslash = i;
  }
  // An executable in the root folder has an empty folder part.
  if (lastBackslash <= 0) {
    folder[0] = 0;
  } else {
    folder[lastBackslash] = 0;
  }
  StringCchCopyW(path, static_cast<size_t>(capacity), folder);
  StringCchCatW(path, static_cast<size_t>(capacity),
                language == LanguageCzech ? CzechHelp : EnglishHelp);
}

LRESULT OpenHelp(HWND window) {
  WCHAR module[HelpPathCapacity] = {};
  GetModuleFileNameW(nullptr, module, HelpPathCapacity);
  WCHAR document[HelpPathCapacity];
  BuildHelpPath(module, Settings.language, document, HelpPathCapacity);
  SHELLEXECUTEINFO info{};
  info.cbSize = sizeof info;
  info.fMask = 0;
  info.hwnd = window;
  info.lpVerb = TEXT("open");
  info.lpFile = document;
  info.lpParameters = nullptr;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteEx(&info);
  return 0;
}
