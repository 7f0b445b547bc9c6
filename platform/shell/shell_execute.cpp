// ShellExecuteEx over the shell's document opener.
#include <string>

#include "base/text.h"
#include "shell/shell.h"
#include "shellapi.h"

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info) {
  constexpr std::size_t kLongestPath = 1024;
  kv::shell::Shell* shell = kv::shell::Current();
  if (shell == nullptr || info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFO) ||
      info->lpFile == nullptr) {
    kv::SetError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string verb = info->lpVerb != nullptr
                            ? std::u16string(info->lpVerb, kv::BoundedLength(info->lpVerb, 64))
                            : u"open";
  std::size_t length = kv::BoundedLength(info->lpFile, kLongestPath + 1);
  if (length > kLongestPath) {
    kv::SetError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  DWORD error = shell->documents().Open(verb, {info->lpFile, length});
  info->hInstApp = nullptr;
  info->hProcess = nullptr;
  if (error != 0) {
    kv::SetError(error);
    return FALSE;
  }
  return TRUE;
}
