// The remembered and default destination, and the small routines of the
// destination dialog and its validation.
#include "util.h"

void RememberDestination(const std::string&) {}

std::string DefaultDestination() { return std::string(); }

bool IsDirectoryEmpty(const std::string&) { return true; }

void EnableAutoComplete(HWND) {}
