// The terminate command's two faces, the menu item and the command-bar button, switched
// together. The bar belongs to the application shell; the Processes page arms and greys the
// command through this.
#include <windows.h>

#include <commctrl.h>

#include "app/command_bar.h"
#include "app/state.h"
#include "pages/processes.h"

void SetTerminateCommandEnabled(bool enabled) {
  EnableMenuItem(MenuHolder, CmdTerminateProcess,
                 MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  SendMessageW(MainStrip.window, TB_ENABLEBUTTON, CmdTerminateProcess,
               MAKELONG(enabled ? 1 : 0, 0));
}
