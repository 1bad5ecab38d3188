// The access list of a folder that the installation creates. The installer
// runs elevated and later starts what it extracted, elevated again; below a
// drive's root every signed-in user may change what is created there, so a
// new folder gets a list of its own at its creation: full control for SYSTEM,
// Administrators and the user running the installer (who keeps a folder of
// their own), read and execute for Users, handed down to everything inside
// and nothing taken from the parent. A folder that exists keeps its list.
#pragma once

#include <windows.h>

#include <string>

#include "handles.h"

namespace win {

// Owns the security descriptor of that list. Empty when it could not be
// built (the process token unreadable, no memory); nothing may then be
// created in its place with the inherited list.
class FolderAccess {
 public:
  FolderAccess();
  explicit operator bool() const { return static_cast<bool>(descriptor_); }
  // For CreateDirectoryA; points into this object, so it lives no longer.
  SECURITY_ATTRIBUTES Attributes() const;

 private:
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor_;
};

// Creates one folder with the list. False, with the system's error, when the
// list is empty, the folder exists already (its list untouched) or cannot
// be made.
bool CreateProtectedFolder(const std::string& path, const FolderAccess& access);

#ifdef TARN_TEST_SEAMS
// Test builds only. Wine keeps no access lists on files, so the tests watch
// what would be handed to the system instead.
namespace seam {
using CreateFolderFunction = BOOL(WINAPI*)(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
// Puts a function in the place of CreateDirectoryA behind
// CreateProtectedFolder and returns the previous one; nullptr restores it.
CreateFolderFunction SetCreateFolderFunction(CreateFolderFunction function);
// While error is not 0, every FolderAccess is empty with that last error.
void FailFolderAccess(DWORD error);
}  // namespace seam
#endif

}  // namespace win
