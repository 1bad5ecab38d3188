// Every message box of the program goes through ShowMessageBox, so that tests
// can answer boxes from a script instead of a user.
#pragma once

#include <windows.h>

namespace win {

using MessageBoxFunction = int (*)(HWND owner, const char* text, const char* caption, UINT flags);

// MessageBoxA unless a test has put another function in its place.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags);

// Replaces the function behind ShowMessageBox and returns the previous one;
// nullptr restores MessageBoxA.
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);

}  // namespace win
