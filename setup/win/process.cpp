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

std::string SystemText(DWORD code) {
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

}  // namespace

RaiseHandler SetRaiseHandler(RaiseHandler handler) {
  RaiseHandler previous = raiseHandler;
  raiseHandler = handler;
  return previous;
}

void Raise(const Error& error) {
  if (raiseHandler) raiseHandler(error);
  DefaultRaise(error);
}

void RaiseLastError(const char* what, const std::string& subject) {
  DWORD code = GetLastError();
  Raise(Error{what, subject, code});
}

void ReportUncaughtError(const Error& error) {
  std::string text = error.what;
  if (!error.subject.empty()) text += " " + error.subject;
  if (error.code != 0) {
    text += ".\r\n\r\nError " + std::to_string(error.code);
    std::string system = SystemText(error.code);
    if (!system.empty()) text += ": " + system;
  }
  text += ".";
  ShowMessageBox(nullptr, text.c_str(), "Setup", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

void SetExitCode(unsigned code) { exitCode = code; }
unsigned ExitCode() { return exitCode; }

void OrderlyExit(unsigned code) {
  if (exitHandler) exitHandler(code);
  std::exit(static_cast<int>(code));
}

ExitHandler SetExitHandler(ExitHandler handler) {
  ExitHandler previous = exitHandler;
  exitHandler = handler;
  return previous;
}

}  // namespace win
