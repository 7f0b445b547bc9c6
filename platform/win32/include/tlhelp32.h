// The desktop toolchain's tlhelp32.h, and CE's own way of closing a snapshot.
#pragma once

#include_next <tlhelp32.h>

BOOL CloseToolhelp32Snapshot(HANDLE snapshot);
