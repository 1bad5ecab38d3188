/*
 * Keeps the process-wide installation kind and gives dialogs their icons and cancel question.
 */
#include "UKind.h"

#include "util.h"
#include "win/process.h"

std::uint8_t InstallKind = Unset;

bool IsUpdateKind() { return InstallKind == Update || InstallKind == Existing; }

void SetDialogIcons(HWND window) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(LoadIconA(self, "MAINICON")));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadIconA(self, "MAINICON")));
}

void ConfirmCancel(HWND owner) {
  if (!AskYesNo(owner, "Are you sure you wish to cancel installation?")) return;
  // EndDialog only marks the dialog for closing and returns, so control goes on to the exit below.
  EndDialog(owner, 0);
  // The exit code that stands: 1, set by the driver at start-up.
  win::OrderlyExit(win::ExitCode());
}
