// The shell's folder browser, for picking a parent folder.
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <string>

std::string BrowseForParent(HWND owner);
// The file-system path of the browser's pick, whole, in the ANSI code page;
// false when it has none or the code page cannot write it exactly (a best
// fit would name another folder).
bool FolderPathOf(LPCITEMIDLIST items, std::string& path);
// The destination for a folder picked in the browser: the folder itself when
// its name already ends with DefaultFolderName (in any case), else the
// default folder below it. Never ends in a backslash.
std::string CompleteBrowsedFolder(const std::string& picked);
