// How the program ends: its exit code, the orderly exit and raised errors.
//
// Raised errors never unwind: nothing may unwind through a dialog procedure
// or a Windows callback. Raise hands the error to the current handler, which
// ends the process. By default that is the report of an uncaught error (an
// error box naming the error, exit code 1); the driver's failure guard puts a
// silent end with the standing exit code in its place; tests may put a
// handler of their own.
#pragma once

#include <windows.h>

#include <string>

namespace win {

// A raised error: what failed, on what, and the system's error code.
struct Error {
  const char* what = "";  // e.g. "I/O error reading"
  std::string subject;    // e.g. the file's path
  DWORD code = 0;         // GetLastError() at the failure, or 0
};

using RaiseHandler = void (*)(const Error& error);  // must not return
RaiseHandler SetRaiseHandler(RaiseHandler handler);  // nullptr: the default report

[[noreturn]] void Raise(const Error& error);
// Raise with GetLastError() taken at once.
[[noreturn]] void RaiseLastError(const char* what, const std::string& subject);

// The report of an uncaught error: an error box that names the error, what
// it concerned and the system's text for its code.
void ReportUncaughtError(const Error& error);
// Its caption.
inline constexpr const char* UncaughtErrorCaption = "Setup";

// The system's text for an error code, without the trailing period, blanks
// and line end; empty when the system has none or it is longer than 255
// characters.
std::string SystemErrorText(DWORD code);

// The process exit code that the run stands at (the driver sets it).
void SetExitCode(unsigned code);
unsigned ExitCode();

// The orderly exit: module finalisations run, then the process ends with
// `code`. Tests may replace the ending (their handler must not return).
[[noreturn]] void OrderlyExit(unsigned code);
using ExitHandler = void (*)(unsigned code);
ExitHandler SetExitHandler(ExitHandler handler);  // nullptr: the real exit

}  // namespace win
