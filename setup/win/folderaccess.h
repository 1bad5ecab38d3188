// The access list of a folder that the installation creates. The installer
// runs elevated and later starts what it extracted, elevated again; below a
// local drive's root every signed-in user may change what is created there,
// so a new folder gets a list of its own at its creation: full control for
// SYSTEM, Administrators and the user running the installer (who keeps a
// folder of their own), read and execute for Users, handed down to
// everything inside and nothing taken from the parent. On a network drive
// (a mapped drive letter) those would be the local machine's groups and
// account, which the server does not know, and the share's own inheritance
// would be cut off: the folder there takes the list the share hands down.
// A folder that exists keeps its list.
#pragma once

#include <windows.h>

#include <string>

#include "handles.h"

namespace win {

// The list for folders created on the drive of one path: the protected list
// above (its security descriptor owned here), or none on a network drive,
// where the folders inherit theirs.
class FolderAccess {
 public:
  // `path` starts with the drive's root "X:\"; any other path is taken for
  // a local one.
  explicit FolderAccess(const std::string& path);
  // False when the protected list is wanted and could not be built (the
  // process token unreadable, no memory); nothing may then be created in its
  // place with the inherited list.
  explicit operator bool() const { return inherited_ || descriptor_; }
  // True on a network drive.
  bool Inherited() const { return inherited_; }
  // For CreateDirectoryA; points into this object, so it lives no longer.
  // Without a descriptor when the list is inherited.
  SECURITY_ATTRIBUTES Attributes() const;

 private:
  bool inherited_ = false;
  UniqueLocal<PSECURITY_DESCRIPTOR> descriptor_;
};

// Creates one folder with the list: the protected one, or on a network drive
// the inherited one. False, with the system's error, when the protected list
// is wanted and empty, the folder exists already (its list untouched) or
// cannot be made.
bool CreateFolder(const std::string& path, const FolderAccess& access);

#ifdef TARN_TEST_SEAMS
// Test builds only. Wine keeps no access lists on files, so the tests watch
// what would be handed to the system instead.
namespace seam {
using CreateFolderFunction = BOOL(WINAPI*)(LPCSTR path, LPSECURITY_ATTRIBUTES attributes);
// Puts a function in the place of CreateDirectoryA behind CreateFolder and
// returns the previous one; nullptr restores it.
CreateFolderFunction SetCreateFolderFunction(CreateFolderFunction function);
// While error is not 0, every FolderAccess that wants the protected list is
// empty with that last error.
void FailFolderAccess(DWORD error);
}  // namespace seam
#endif

}  // namespace win
