#include "link.h"

void CreateShortcuts(bool, const std::string&, const std::string&, const std::string&, const std::string&,
                     const std::string&) {}
std::string SpecialFolderPath(int) { return std::string(); }
