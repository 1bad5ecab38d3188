// Linked like setup.exe with the release run-time replacements: makes the
// standard library fail the way its first argument says ("alloc": an
// allocation that cannot be served, "length": a string longer than the
// library allows). With the second argument "guarded" a raise handler stands
// in for the driver's failure guard: it writes what was raised to RAISED.TXT
// beside the probe and ends with the standing exit code, here 5. Without it
// the default report of an uncaught error follows.
#include <windows.h>

#include <cstring>
#include <limits>
#include <string>

#include "util.h"
#include "win/process.h"

namespace {

[[noreturn]] void WriteAndEnd(const win::Error& error) {
  HANDLE file = CreateFileA((SetupDir() + "RAISED.TXT").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, error.what, static_cast<DWORD>(std::strlen(error.what)), &written, nullptr);
  CloseHandle(file);
  win::OrderlyExit(win::ExitCode());
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc != 3) return 2;
  win::SetExitCode(5);
  if (std::strcmp(argv[2], "guarded") == 0) win::SetRaiseHandler(WriteAndEnd);
  // Sizes the compiler cannot see, and a block it must keep, so that the
  // failures happen at run time.
  volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 4;
  volatile std::size_t tooLong = std::numeric_limits<std::size_t>::max();
  static void* volatile kept = nullptr;
  if (std::strcmp(argv[1], "alloc") == 0) {
    kept = ::operator new(huge);
    return 0;
  }
  if (std::strcmp(argv[1], "length") == 0) {
    std::string text;
    text.reserve(tooLong);
    return 0;
  }
  return 2;
}
