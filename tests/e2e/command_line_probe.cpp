// Runs the installer's command-line step in a process of its own and writes
// what it found into probe.txt beside itself: ForcedDestination, InstallKind
// and each program argument, one per line.
#include <windows.h>

#include <fstream>

#include "UKind.h"
#include "setup.h"
#include "util.h"

int main() {
  ParseCommandLine();
  std::ofstream out(SetupDir() + "probe.txt", std::ios::binary);
  out << ForcedDestination << '\n' << int(InstallKind) << '\n';
  for (const std::string& argument : ProgramArguments()) out << argument << '\n';
  return 0;
}
