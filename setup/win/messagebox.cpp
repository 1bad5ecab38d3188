/*
 * Sends message boxes through one replaceable pointer that is never null, so it is called
 * unchecked.
 */
#include "messagebox.h"

namespace win {

namespace {
// Wraps MessageBoxA, whose WINAPI calling convention differs from the pointer type's in 32-bit
// builds.
int CallMessageBoxA(HWND owner, const char* text, const char* caption, UINT flags) {
  return MessageBoxA(owner, text, caption, flags);
}
MessageBoxFunction current = CallMessageBoxA;
}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
  return current(owner, text, caption, flags);
}

MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function) {
  MessageBoxFunction previous = current;
  current = function ? function : CallMessageBoxA;
  return previous;
}

}  // namespace win
