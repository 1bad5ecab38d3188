#include "setup.h"

#include "UKind.h"
#include "util.h"

#include "win/process.h"

std::string DestinationFolder;
bool IconOnly = false;

void RunSetup() { win::OrderlyExit(0); }

void ParseCommandLine() {}

std::vector<std::string> ProgramArguments() { return {}; }



std::string InstalledSetupCommandLine(const std::string& destination, const std::string& setupDir,
                                      const std::vector<std::string>& arguments, std::uint8_t kind) {
  std::string line = Quoted(WithTrailingSlash(destination) + "diradore.exe") + " " + "SETUP " + Quoted(setupDir);
  for (const std::string& argument : arguments) line += " " + Quoted(argument);
  // Update alone: Existing is an update kind too, but the program is not told.
  if (kind == Update) line += " /U";
  return line;
}

void RunInstalledSetup(const std::string& destination) {
  // The working directory is the destination exactly as the user gave it.
  RunAndWait(InstalledSetupCommandLine(destination, SetupDir(), ProgramArguments(), InstallKind), destination);
}
