// Starting a program and waiting for it; testing whether a file is in use.
#include "util.h"

void RunAndWait(const std::string&, const std::string&) {}



bool CanOpenExclusively(const std::string&) { return true; }
