#include "setup.h"

#include "win/process.h"

std::string DestinationFolder;
bool IconOnly = false;

void RunSetup() { win::OrderlyExit(0); }

void ParseCommandLine() {}

std::vector<std::string> ProgramArguments() { return {}; }



void RunInstalledSetup(const std::string&) {}
