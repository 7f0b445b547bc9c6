// The help document of the interface's language, beside the executable, opened with the
// shell.
#pragma once

#include <windows.h>

// WM_HELP, whatever its parameters: opens the document; what the shell answers is not
// examined, so a missing document or viewer shows nothing.
LRESULT OpenHelp(HWND window);

// The document's device path for the executable at modulePath: its folder (nothing for the
// root folder) followed by "\kestrovan_cz.htp" for Czech, else "\kestrovan_en.htp".
void BuildHelpPath(const WCHAR* modulePath, int language, WCHAR* path, int capacity);
