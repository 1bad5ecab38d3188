/*
 * Carries a raised error to the end of the process. Raise calls the installed handler or, without
 * one, shows the error box and exits with 1. OrderlyExit likewise tries its own handler before
 * std::exit. The standing exit code is only stored here: OrderlyExit ends with the code it is
 * passed.
 */
#include "process.h"

#include <cstdlib>

#include "messagebox.h"

namespace win {

namespace {

unsigned exitCode = 1;

[[noreturn]] void DefaultRaise(const Error& error) {
  ReportUncaughtError(error);
  OrderlyExit(1);
}

RaiseHandler raiseHandler = nullptr;
ExitHandler exitHandler = nullptr;

}  // namespace

std::string SystemErrorText(DWORD code) {
  char buffer[256];
  // IGNORE_INSERTS leaves marks such as %1 in the text; without it they would call for arguments,
  // and none are passed.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                           nullptr, code, 0, buffer, sizeof buffer, nullptr);
  if (n > sizeof buffer) n = 0;
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

RaiseHandler SetRaiseHandler(RaiseHandler handler) {
  RaiseHandler previous = raiseHandler;
  raiseHandler = handler;
  return previous;
}

void Raise(const Error& error) {
  // Should a handler return after all, the default report still ends the process.
  if (raiseHandler) raiseHandler(error);
  DefaultRaise(error);
}

void RaiseLastError(const char* what, const std::string& subject) {
  // Read first: building the Error copies the subject, and that may change the last error.
  DWORD code = GetLastError();
  Raise(Error{what, subject, code});
}

void ReportUncaughtError(const Error& error) {
  // For example: I/O error opening D:\dist\VERSION.DAT.<CR><CR>Error 32: The
  // process cannot access the file ... (line breaks are single CRs, as in
  // every message of the program).
  std::string text = error.what;
  if (!error.subject.empty()) text += " " + error.subject;
  if (error.code != 0) {
    text += ".\r\rError " + std::to_string(error.code);
    std::string system = SystemErrorText(error.code);
    if (!system.empty()) text += ": " + system;
  }
  text += ".";
  ShowMessageBox(nullptr, text.c_str(), UncaughtErrorCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

void SetExitCode(unsigned code) { exitCode = code; }
unsigned ExitCode() { return exitCode; }

void OrderlyExit(unsigned code) {
  if (exitHandler) exitHandler(code);
  // Static objects are destroyed, but not the locals of functions still on the stack.
  std::exit(static_cast<int>(code));
}

ExitHandler SetExitHandler(ExitHandler handler) {
  ExitHandler previous = exitHandler;
  exitHandler = handler;
  return previous;
}

}  // namespace win
