#include "UInstall.h"

void RegisterUninstall(const std::string&) {}
