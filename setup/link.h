// Program shortcuts in the all-users Start menu and on the desktop.
#pragma once

#include <string>

void CreateShortcuts(bool askAboutDesktop, const std::string& destination, const std::string& programFile,
                     const std::string& arguments, const std::string& startMenuFolder,
                     const std::string& shortcutFile);
std::string SpecialFolderPath(int folder);
