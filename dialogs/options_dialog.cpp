#include "dialogs/options_dialog.h"

#include "app/settings.h"
#include "app/state.h"
#include "dialogs/centre_dialog.h"
#include "pages/refresh.h"

namespace {

constexpr WORD OptionsTemplate = 105;
constexpr int UnitLabelId = 1004;
constexpr int BytesButtonId = 1001;
constexpr int KilobytesButtonId = 1002;
constexpr int MegabytesButtonId = 1003;

// The radio button of each unit, by SizeUnit.
constexpr int UnitButtons[] = {BytesButtonId, KilobytesButtonId, MegabytesButtonId};

void ApplyCzechTexts(HWND dialog) {
  SetWindowTextW(dialog, TEXT("Možnosti"));
  SetWindowTextW(GetDlgItem(dialog, UnitLabelId), TEXT("Zobrazovat jednotky v "));
  SetWindowTextW(GetDlgItem(dialog, IDCANCEL), TEXT("Zrušit"));
}

bool IsMarked(HWND dialog, int id) {
  return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) != 0;
}

// An unmarked group counts as megabytes, so the last button is never asked.
int MarkedUnit(HWND dialog) {
  if (IsMarked(dialog, BytesButtonId)) return UnitBytes;
  if (IsMarked(dialog, KilobytesButtonId)) return UnitKilobytes;
  return UnitMegabytes;
}

}  // namespace

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CentreDialog(dialog);
    if (ActiveSizeUnit >= UnitBytes && ActiveSizeUnit <= UnitMegabytes) {
      SendMessageW(GetDlgItem(dialog, UnitButtons[ActiveSizeUnit]), BM_SETCHECK, BST_CHECKED, 0);
    }
    if (ActiveLanguage == LanguageCzech) ApplyCzechTexts(dialog);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK: {
      int unit = MarkedUnit(dialog);
      Settings.sizeUnit = static_cast<BYTE>(unit);
      ActiveSizeUnit = unit;
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
  }
}

LRESULT EditOptions(HWND window) {
  if (RunDialogTemplate(window, OptionsTemplate, OptionsDialogProc) != 0) RefreshPage(CurrentPage);
  return 0;
}
