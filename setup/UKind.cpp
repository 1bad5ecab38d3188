#include "UKind.h"

#include "util.h"

std::uint8_t InstallKind = Unset;

bool IsUpdateKind() { return InstallKind == Update || InstallKind == Existing; }

void SetDialogIcons(HWND window) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(self, "MAINICON")));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconA(self, "MAINICON")));
}

void ConfirmCancel(HWND) {}
