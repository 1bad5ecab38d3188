#include "pform.h"

#include <commctrl.h>

#include "UKind.h"
#include "resource.h"
#include "unpax32.h"
#include "util.h"
#include "win/appmessagebox.h"
#include "win/handles.h"
#include "win/libraries.h"

namespace {

// The destination given to RunProgressDialog; kept until the process ends.
std::string Destination;

const char* const InstalledProgramName = "diradore.exe";
const char* const InUseText = "Program already running on this or another computer.";
const char* const InUseCaption = "Program Already Running";
const char* const AbortedText = "Installation Aborted. \r";
const char* const NoDialogText = "The progress window could not be opened. Nothing was installed.";

bool IsExistingFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Waits, through the Retry/Cancel box, until the installed program in the
// destination is no longer in use; Cancel ends the whole process.
void WaitWhileProgramInUse(HWND dialog) {
  const std::string path = WithTrailingSlash(Destination) + InstalledProgramName;
  if (!IsExistingFile(path)) return;
  while (!CanOpenExclusively(path)) {
    // A box that cannot be shown counts as Cancel, not as an endless Retry.
    if (win::ShowApplicationMessageBox(InUseText, InUseCaption, MB_ICONERROR | MB_RETRYCANCEL) != IDRETRY)
      FatalError(dialog, AbortedText);
  }
}

}  // namespace

INT_PTR RunProgressDialog(const std::string& destination) {
  Destination = destination;
  // The template names the progress bar's class, which must exist before
  // the dialog is created. comctl32 is not among the libraries that Windows
  // always takes from the system folder, so it is loaded from there here
  // rather than imported: an import would load a copy planted beside
  // setup.exe before any of our code runs. It stays loaded while the dialog
  // is up.
  win::UniqueModule commonControls(win::LoadSystemLibrary("comctl32.dll"));
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  if (commonControls) {
    auto init = reinterpret_cast<InitFunction>(
        reinterpret_cast<void*>(GetProcAddress(commonControls.get(), "InitCommonControlsEx")));
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    if (init) init(&controls);
  }
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), "PROGRESS", nullptr, ProgressDialogProc, 0);
  // Without the dialog nothing was extracted: registering the product and
  // making its shortcuts would leave a product that is not there.
  if (result == -1) {
    std::string text = NoDialogText;
    const std::string system = LastErrorText();
    if (!system.empty()) text += "\r\r" + system;
    FatalError(nullptr, text);
  }
  return result;
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      SetDialogIcons(dialog);
      // The work starts once the modal loop runs, not during creation.
      PostMessageA(dialog, StartInstallMessage, 0, 0);
      break;
    case StartInstallMessage:
      InstallFiles(dialog);
      break;
    default:
      break;
  }
  // Nothing else ends the dialog: Esc and Close are left without effect.
  return FALSE;
}

void InstallFiles(HWND dialog) {
  WaitWhileProgramInUse(dialog);
  ExtractArchive(SetupDir() + ArchiveName, Destination, GetDlgItem(dialog, IDC_PROGRESS_BAR));
  EndDialog(dialog, 0);
}
