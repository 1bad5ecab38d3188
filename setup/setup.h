// The driver: entry, command line, the fixed order of the steps, the exit
// code, and the hand-off to the installed program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern std::string DestinationFolder;
extern bool IconOnly;

// The whole run; returns only in tests (the real run ends the process).
[[noreturn]] void RunSetup();
void ParseCommandLine();
// The program's own arguments, split by the platform's rules.
std::vector<std::string> ProgramArguments();
void RunInstalledSetup(const std::string& destination);
// The command line that RunInstalledSetup starts: the installed diradore.exe
// with SETUP, the setup folder, the setup's own arguments and, for an
// Update, a plain /U.
std::string InstalledSetupCommandLine(const std::string& destination, const std::string& setupDir,
                                      const std::vector<std::string>& arguments, std::uint8_t kind);
