// ShellExecuteEx as CE's shell does it: a help document (.htp) is HTML, which CE's shell opens
// in its browser; the desktop knows no .htp, so the layer opens it as the desktop opens HTML.
#include <windows.h>

#include <shellapi.h>

#include <string>

#undef ShellExecuteEx

namespace {

bool IsHelpDocument(LPCWSTR file) {
  if (file == nullptr) return false;
  const std::basic_string<WCHAR> name(file);
  constexpr WCHAR Extension[] = L".htp";
  constexpr std::size_t Length = 4;
  return name.size() > Length && CompareStringOrdinal(name.c_str() + name.size() - Length, Length,
                                                      Extension, Length, TRUE) == CSTR_EQUAL;
}

}  // namespace

BOOL CeShellExecuteEx(SHELLEXECUTEINFOW* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((info->fMask & SEE_MASK_CLASSNAME) != 0 || !IsHelpDocument(info->lpFile))
    return ShellExecuteExW(info);
  // The user's choice for .htm first, quietly; then the class every Windows (and Wine) has for
  // HTML, saying what failed as the caller asked.
  constexpr LPCWSTR Classes[] = {L".htm", L"htmlfile"};
  BOOL done = FALSE;
  for (LPCWSTR cls : Classes) {
    SHELLEXECUTEINFOW asHtml = *info;
    asHtml.fMask |= SEE_MASK_CLASSNAME;
    if (cls != Classes[1]) asHtml.fMask |= SEE_MASK_FLAG_NO_UI;
    asHtml.lpClass = cls;
    done = ShellExecuteExW(&asHtml);
    info->hInstApp = asHtml.hInstApp;
    info->hProcess = asHtml.hProcess;
    if (done) break;
  }
  return done;
}
