// The destination dialog DEST_QUERY: proposes a folder, lets the user type or
// browse, and ends only on a destination that validation accepts (or on a
// confirmed cancel, which ends the whole process).
#include "UDest.h"

#include "UKind.h"
#include "browse.h"
#include "resource.h"
#include "util.h"
#include "validate.h"

std::string ChosenDestination;
bool ChosenIconOnly = false;

namespace {

// The field's whole text, however long: a text cut to a buffer would name
// another folder, which validation would then judge and the run create.
std::string FieldText(HWND dialog, int id) {
  // The length may be told larger than the text, never smaller.
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(GetDlgItem(dialog, id))) + 1, '\0');
  const UINT n = GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
  text.resize(n);
  return text;
}

}  // namespace

bool QueryDestination(std::string& destination, bool& iconOnly) {
  destination.clear();
  INT_PTR outcome =
      DialogBoxParamA(GetModuleHandleA(nullptr), "DEST_QUERY", nullptr, DestinationDialogProc, 0);
  destination = ChosenDestination;
  iconOnly = ChosenIconOnly;
  // A dialog that never came up hands back nothing worth remembering: an
  // empty value would overwrite the folder remembered from an earlier run.
  if (outcome != IDOK) return false;
  RememberDestination(destination);
  return true;
}

INT_PTR CALLBACK DestinationDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitDestinationDialog(dialog);
      return FALSE;  // the focus is set already
    case WM_COMMAND:
      if (HIWORD(wParam) != 0) return FALSE;
      switch (LOWORD(wParam)) {
        case IDC_INSTALL:
          AcceptDestination(dialog, false);
          break;
        case IDC_BROWSE:
          BrowseDestination(dialog);
          break;
        case IDC_ICON_ONLY:
          AcceptDestination(dialog, true);
          break;
        case IDC_CANCEL:
          ConfirmCancel(dialog);
          break;
        default:
          // IDOK and IDCANCEL among them: Escape and a refused close request
          // end here and do nothing.
          break;
      }
      return TRUE;
    case WM_SYSCOMMAND:
      // Compared whole: the close box, the system menu's Close and Alt+F4.
      if (wParam == SC_CLOSE) ConfirmCancel(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

void InitDestinationDialog(HWND dialog) {
  SetDialogIcons(dialog);
  HWND edit = GetDlgItem(dialog, IDC_DESTINATION);
  SetDlgItemTextA(dialog, IDC_DESTINATION, DefaultDestination().c_str());
  EnableAutoComplete(edit);
  SetFocus(edit);
  if (!VersionMajor.empty()) {
    std::string line = "Version " + VersionMajor + "." + VersionMinor + " for " + ProductYear;
    SetDlgItemTextA(dialog, IDC_VERSION_LINE, line.c_str());
  }
}

void AcceptDestination(HWND dialog, bool iconOnly) {
  // Set first, so that it always tells the last attempt.
  ChosenIconOnly = iconOnly;
  ChosenDestination = FieldText(dialog, IDC_DESTINATION);
  if (ValidateDestination(dialog, ChosenDestination, iconOnly)) EndDialog(dialog, IDOK);
}

void BrowseDestination(HWND dialog) {
  std::string text = BrowseForParent(dialog);
  if (!text.empty()) SetDlgItemTextA(dialog, IDC_DESTINATION, text.c_str());
}
