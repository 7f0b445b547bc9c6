// The Processes page and ending a process: the page's filler (with the others in refresh.h),
// the rule by which list selections choose the process, and the terminate command.
#pragma once

#include <windows.h>

// The process of the list row selected or activated last; 0 when none was chosen. Rows of
// the other pages carry 0, so selecting one there chooses none.
extern DWORD SelectedProcessId;

// Reads the selected row's process into SelectedProcessId and arms the terminate command;
// with no row selected nothing changes.
void TrackListSelection();
// The terminate command: asks for confirmation, ends the chosen process and refills the page,
// or says that the process cannot be ended.
void TerminateSelectedProcess();
// Enables (true) or greys (false) the terminate command in the menu and on the command bar;
// defined with the bar it acts on (app/terminate_command.cpp).
void SetTerminateCommandEnabled(bool enabled);
