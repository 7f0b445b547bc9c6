#include "dialogs/centre_dialog.h"

#include "app/state.h"

void CentreDialog(HWND dialog) {
  RECT window;
  RECT ownerClient;
  GetWindowRect(dialog, &window);
  GetClientRect(GetParent(dialog), &ownerClient);
  int x = ((ownerClient.right - ownerClient.left) - (window.right - window.left)) / 2;
  int y = ((ownerClient.bottom - ownerClient.top) - (window.bottom - window.top)) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR RunDialogTemplate(HWND owner, WORD templateId, DLGPROC proc) {
  HRSRC resource = FindResourceW(AppInstance, MAKEINTRESOURCE(templateId), RT_DIALOG);
  HGLOBAL loaded = LoadResource(AppInstance, resource);
  return DialogBoxIndirectParamW(AppInstance, reinterpret_cast<LPCDLGTEMPLATEW>(loaded), owner,
                                 proc, 0);
}
