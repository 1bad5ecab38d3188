// The shell's folder browser, for picking a parent folder.
#pragma once

#include <windows.h>

#include <string>

std::string BrowseForParent(HWND owner);
// The destination for a folder picked in the browser: the folder itself when
// its name already ends with DefaultFolderName (in any case), else the
// default folder below it. Never ends in a backslash.
std::string CompleteBrowsedFolder(const std::string& picked);
