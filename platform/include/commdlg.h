// Common dialogs: the colour picker.
#pragma once

#include "windef.h"

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;
using CHOOSECOLOR = CHOOSECOLORW;
using LPCHOOSECOLOR = LPCHOOSECOLORW;

// Flags.
#define CC_RGBINIT 0x00000001

// Runs the colour picker modally over hwndOwner. lpCustColors points at 16 colours, read and
// updated in place. TRUE when the user confirms, with rgbResult set; FALSE on cancel or when
// the record is not valid (GetLastError says which).
BOOL ChooseColorW(LPCHOOSECOLORW chooseColour);
#define ChooseColor ChooseColorW
