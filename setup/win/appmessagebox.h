// The application's own message box, as the in-use question of the progress
// dialog shows it: owned by the active window, with the thread's other
// windows disabled while it is open, and without the task-modal and
// foreground flags of the common error and question boxes.
#pragma once

#include <windows.h>

namespace win {

// Goes through ShowMessageBox (so tests can answer it); returns its result.
int ShowApplicationMessageBox(const char* text, const char* caption, UINT flags);

}  // namespace win
