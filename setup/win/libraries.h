// Safe library loading. The installer is started from folders that other
// programs write into (a Downloads folder), so a DLL planted beside setup.exe
// must never be loaded: the search is restricted to the system folder, and
// optional libraries are loaded from there by full right.
#pragma once

#include <windows.h>

namespace win {

// Restricts the DLL search of this process to the system folder. Called at
// the very start of the process. Systems without SetDefaultDllDirectories
// (it came with an update of Windows 7) at least lose the program's current
// directory from the search.
void RestrictDllSearch();

// Loads `name` (e.g. "shlwapi.dll") from the system folder only; nullptr when
// it is not there or does not load. The caller owns the handle.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace win
