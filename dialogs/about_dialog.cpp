#include "dialogs/about_dialog.h"

#include "app/settings.h"
#include "app/state.h"
#include "dialogs/centre_dialog.h"

namespace {

constexpr WORD AboutTemplate = 103;
constexpr int FeedbackLineId = 1005;
constexpr int WebLineId = 1006;
constexpr int DistributionLineId = 1008;

void ApplyCzechTexts(HWND dialog) {
  SetWindowTextW(dialog, TEXT("O programu.."));
  SetWindowTextW(GetDlgItem(dialog, FeedbackLineId),
                 TEXT("Připomínky lze posílat na: kv@example.org"));
  SetWindowTextW(GetDlgItem(dialog, WebLineId), TEXT("Další programy lze nalézt na example.org"));
  SetWindowTextW(GetDlgItem(dialog, DistributionLineId), TEXT(""));
}

}  // namespace

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CentreDialog(dialog);
    if (Settings.language == LanguageCzech) ApplyCzechTexts(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

LRESULT ShowAbout(HWND window) {
  RunDialogTemplate(window, AboutTemplate, AboutDialogProc);
  return 0;
}
