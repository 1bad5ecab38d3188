// The shell's folder browser, for picking a parent folder.
#pragma once

#include <windows.h>

#include <string>

std::string BrowseForParent(HWND owner);
