#include "browse.h"

std::string BrowseForParent(HWND) { return std::string(); }
