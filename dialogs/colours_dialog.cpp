#include "dialogs/colours_dialog.h"

#include <windows.h>

#include <commdlg.h>

#include "app/state.h"
#include "controls/category_tree.h"
#include "controls/report_list.h"
#include "dialogs/centre_dialog.h"
#include "pages/refresh.h"

SettingsRecord ColoursWorkCopy;
HBRUSH ButtonBrushes[4];

namespace {

constexpr WORD ColoursTemplate = 150;
constexpr int ColourButtonCount = 4;

// The colour buttons, in the order of ButtonBrushes, and the field of the working copy each
// one edits.
struct ColourButton {
  int id;
  COLORREF SettingsRecord::*colour;
};
constexpr ColourButton ColourButtons[ColourButtonCount] = {
    {1019, &SettingsRecord::treeText},
    {1020, &SettingsRecord::treeBackground},
    {1021, &SettingsRecord::listText},
    {1022, &SettingsRecord::listBackground},
};

struct CzechText {
  int id;
  LPCWSTR text;
};
constexpr CzechText CzechTexts[] = {
    {IDCANCEL, TEXT("Storno")},   {1012, TEXT("Levá část")},    {1013, TEXT("Pravá část")},
    {1004, TEXT("Barva textu")},  {1009, TEXT("Barva pozadí")}, {1010, TEXT("Barva textu")},
    {1011, TEXT("Barva pozadí")},
};

void ApplyCzechTexts(HWND dialog) {
  SetWindowTextW(dialog, TEXT("Barvy"));
  for (const CzechText& t : CzechTexts)
    SetWindowTextW(GetDlgItem(dialog, t.id), t.text);
}

// Which colour button the window is, or -1.
int ColourButtonOf(HWND dialog, HWND window) {
  for (int i = 0; i < ColourButtonCount; ++i) {
    if (window != nullptr && GetDlgItem(dialog, ColourButtons[i].id) == window) return i;
  }
  return -1;
}

void MakeButtonBrush(int i) {
  ButtonBrushes[i] = CreateSolidBrush(ColoursWorkCopy.*ColourButtons[i].colour);
}

void ReleaseButtonBrushes() {
  for (HBRUSH& brush : ButtonBrushes) {
    if (brush != nullptr) DeleteObject(brush);
    brush = nullptr;
  }
}

// Opens the picker preset to the button's colour; a confirmed choice becomes the button's
// colour in the working copy and on its face.
void PickColour(HWND dialog, int i) {
  CHOOSECOLOR request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  // The record types this field as a window handle; it carries the module.
  request.hInstance = reinterpret_cast<HWND>(AppInstance);
  request.rgbResult = ColoursWorkCopy.*ColourButtons[i].colour;
  request.lpCustColors = CustomColours;
  request.Flags = CC_RGBINIT;
  if (!ChooseColor(&request)) return;
  ColoursWorkCopy.*ColourButtons[i].colour = request.rgbResult;
  DeleteObject(ButtonBrushes[i]);
  MakeButtonBrush(i);
  InvalidateRect(GetDlgItem(dialog, ColourButtons[i].id), nullptr, TRUE);
}

}  // namespace

INT_PTR CALLBACK ColoursDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      CentreDialog(dialog);
      for (int i = 0; i < ColourButtonCount; ++i)
        MakeButtonBrush(i);
      if (ColoursWorkCopy.language == LanguageCzech) ApplyCzechTexts(dialog);
      return TRUE;
    case WM_CTLCOLORBTN: {
      int i = ColourButtonOf(dialog, reinterpret_cast<HWND>(lParam));
      return i >= 0 ? reinterpret_cast<INT_PTR>(ButtonBrushes[i]) : 0;
    }
    case WM_COMMAND: {
      int i = ColourButtonOf(dialog, reinterpret_cast<HWND>(lParam));
      if (i >= 0) {
        PickColour(dialog, i);
        return FALSE;
      }
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
      return FALSE;
    }
    case WM_DESTROY:
      // However the dialog closes, the brushes it made go with it.
      ReleaseButtonBrushes();
      return FALSE;
    default: return FALSE;
  }
}

void ApplyColours() {
  SendMessageW(MainList.window, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(Settings.listText));
  SendMessageW(MainList.window, LVM_SETTEXTBKCOLOR, 0,
               static_cast<LPARAM>(Settings.listBackground));
  SendMessageW(MainList.window, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(Settings.listBackground));
  if (TreeBrush != nullptr) DeleteObject(TreeBrush);
  TreeBrush = CreateSolidBrush(Settings.treeBackground);
}

LRESULT EditColours(HWND window) {
  ColoursWorkCopy = Settings;
  if (RunDialogTemplate(window, ColoursTemplate, ColoursDialogProc) == 0) return 0;
  Settings = ColoursWorkCopy;
  ApplyColours();
  if (MainTree.window != nullptr) {
    ShowWindow(MainTree.window, SW_HIDE);
    ShowWindow(MainTree.window, SW_SHOW);
  }
  RefreshPage(CurrentPage);
  return 0;
}
