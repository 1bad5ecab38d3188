// A setup program cut down to the hand-off, for the hand-off tests: started
// with the arguments a user would give setup.exe, it sets InstallKind from
// TARN_PROBE_KIND and runs RunInstalledSetup on TARN_PROBE_DESTINATION, just
// as the driver does after the progress dialog. Exit code 0, or 3 when a
// message box appeared (the hand-off shows one when the program cannot be
// started).
#include <windows.h>

#include <string>

#include "UKind.h"
#include "setup.h"
#include "win/messagebox.h"

namespace {

int boxes = 0;

int CountBox(HWND, const char*, const char*, UINT) {
  ++boxes;
  return IDOK;
}

std::string Environment(const char* name) {
  char value[1024] = {};
  DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return std::string(value, n < sizeof value ? n : 0);
}

}  // namespace

int main() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  win::SetMessageBoxFunction(CountBox);
  InstallKind = static_cast<std::uint8_t>(std::stoi("0" + Environment("TARN_PROBE_KIND")));
  RunInstalledSetup(Environment("TARN_PROBE_DESTINATION"));
  return boxes == 0 ? 0 : 3;
}
