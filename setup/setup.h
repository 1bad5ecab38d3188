// The driver: entry, command line, the fixed order of the steps, the exit
// code, and the hand-off to the installed program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The driver's record of what the destination dialog returned.
extern std::string DestinationFolder;  // the accepted text, as typed
extern bool IconOnly;                  // left with "Icon &Only"

// The main sequence: exit code 1, COM, the command line, VERSION.DAT, then
// the installation steps in their fixed order under the failure guard, exit
// code 0 after the shortcuts. Ends the process through the orderly exit.
[[noreturn]] void RunSetup();
// Sets ForcedDestination and InstallKind from the program's arguments.
void ParseCommandLine();
// The program's own arguments (not its path), split from the raw command
// line by the platform's rules: quotes dropped, "" alone gives no argument.
std::vector<std::string> ProgramArguments();
// Starts the installed diradore.exe for its own set-up and waits for it; a
// program that cannot be started is reported in one error box (the system's
// text and the program's path), and the run goes on.
void RunInstalledSetup(const std::string& destination);
// The command line that RunInstalledSetup starts: the installed diradore.exe
// with SETUP, the setup folder, the setup's own arguments and, for an
// Update, a plain /U.
std::string InstalledSetupCommandLine(const std::string& destination, const std::string& setupDir,
                                      const std::vector<std::string>& arguments, std::uint8_t kind);
