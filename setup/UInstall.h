// Registration of the installation under the system's Uninstall key.
#pragma once

#include <string>

void RegisterUninstall(const std::string& destination);
