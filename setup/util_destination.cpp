// The remembered and default destination, and the small routines of the
// destination dialog and its validation.
#include <shlwapi.h>

#include "names.h"
#include "util.h"
#include "win/handles.h"

namespace {

const char ProfileSection[] = "TARN-ETC";
const char SetupFolderIniName[] = "TARN.INI";

std::string SetupFolderIni() { return SetupDir() + SetupFolderIniName; }

// A value read whole, in a buffer that grows while the value fills it: a
// value cut to a fixed buffer would propose another folder than the one
// remembered. `read` is the profile call, given the buffer and its size.
template <typename Read>
std::string ReadWholeValue(Read read) {
  std::string value(256, '\0');
  for (;;) {
    const DWORD n = read(value.data(), static_cast<DWORD>(value.size()));
    // A value that did not fit comes back as the buffer's size less one.
    if (n + 1 < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(value.size() * 2);
  }
}

std::string ReadSetupFolderValue() {
  const std::string ini = SetupFolderIni();
  return ReadWholeValue([&](char* buffer, DWORD size) {
    return GetPrivateProfileStringA(ProfileSection, ProfileKey.c_str(), "", buffer, size, ini.c_str());
  });
}

std::string ReadSystemProfileValue() {
  return ReadWholeValue([](char* buffer, DWORD size) {
    return GetProfileStringA(ProfileSection, ProfileKey.c_str(), "", buffer, size);
  });
}

std::string DriveRoot(char letter) { return std::string(1, letter) + ":\\"; }

}  // namespace

void RememberDestination(const std::string& destination) {
  // Both writes always; a read-only distribution folder refuses the first,
  // and the system profile still remembers.
  WritePrivateProfileStringA(ProfileSection, ProfileKey.c_str(), destination.c_str(), SetupFolderIni().c_str());
  WriteProfileStringA(ProfileSection, ProfileKey.c_str(), destination.c_str());
}

std::string DefaultDestination() {
  if (!ForcedDestination.empty()) return ForcedDestination;

  std::string value = ReadSetupFolderValue();
  if (!value.empty()) return tarn::ApplyShortValueRule(value, DefaultFolderName, AnsiLeadBytes());
  value = ReadSystemProfileValue();
  if (!value.empty()) return tarn::ApplyShortValueRule(value, DefaultFolderName, AnsiLeadBytes());

  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (GetDriveTypeA(DriveRoot(letter).c_str()) == DRIVE_FIXED) return DriveRoot(letter) + DefaultFolderName;
  // Removable or undetermined: neither bit 0 nor bit 2 of the drive type,
  // which passes over missing, fixed, network, CD-ROM and RAM drives.
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if ((GetDriveTypeA(DriveRoot(letter).c_str()) & 5) == 0) return DriveRoot(letter) + DefaultFolderName;
  return DriveRoot('C') + DefaultFolderName;
}

bool IsDirectoryEmpty(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  win::UniqueFind search(FindFirstFileA(tarn::JoinPath(folder, "*", AnsiLeadBytes()).c_str(), &entry));
  // A folder that cannot be searched counts as empty.
  if (!search) return true;
  do {
    std::string name = entry.cFileName;
    if (name != "." && name != "..") return false;
  } while (FindNextFileA(search.get(), &entry));
  return true;
}

void EnableAutoComplete(HWND edit) {
  AutoCompleteFunction autoComplete = AutoCompleteEntry();
  // SHAutoComplete reports its failures as an HRESULT, which nobody needs;
  // it raises no C++ exception for this program to catch. A crash inside it
  // is not caught either: GCC offers no __try/__except on MinGW, and neither
  // resuming from a vectored exception handler nor a longjmp out of one is
  // safe in the middle of the shell's code (its locks and objects would be
  // left half made). The function is the system folder's own shlwapi's.
  if (autoComplete) autoComplete(edit, SHACF_FILESYS_ONLY);
}
