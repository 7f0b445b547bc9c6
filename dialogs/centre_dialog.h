// The placement rule of the program's dialogs.
#pragma once

#include <windows.h>

// Centres a dialog over its owner's client area, taking the result as a screen point and
// keeping it off negative coordinates.
void CentreDialog(HWND dialog);

// Runs the dialog template of that resource number modally over owner; the dialog's result,
// or 0 when the template cannot be found or loaded.
INT_PTR RunDialogTemplate(HWND owner, WORD templateId, DLGPROC proc);
