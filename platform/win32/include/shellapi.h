// The desktop toolchain's shellapi.h, and CE's shell opening a help document (.htp) as the
// HTML it is, in the browser.
#pragma once

#include_next <shellapi.h>

BOOL CeShellExecuteEx(SHELLEXECUTEINFOW* info);
#undef ShellExecuteEx
#define ShellExecuteEx CeShellExecuteEx
