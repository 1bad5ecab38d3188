// Test helpers for the folders that the library creates. Wine keeps no access
// lists on files, so each creation is watched through the test seam of
// win/folderaccess.h: recorded with the access list handed to it, as text in
// the system's descriptor language, and then made for real.
#pragma once

#include <windows.h>
#include <sddl.h>

#include <ostream>
#include <string>
#include <vector>

#include "win/folderaccess.h"

namespace tarntest {

// Owner, group, list and audit list of a descriptor as one text; "" for none.
inline std::string DescriptorText(PSECURITY_DESCRIPTOR descriptor) {
  if (!descriptor) return "";
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
              SACL_SECURITY_INFORMATION,
          &text, nullptr))
    return "(unreadable descriptor)";
  std::string result = text;
  LocalFree(text);
  return result;
}

// The SID of the user running the tests, looked up by the user's name (not
// through the process token, as the library does).
inline std::string UserSidText() {
  char name[256];
  DWORD nameSize = sizeof name;
  if (!GetUserNameA(name, &nameSize)) return "";
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  char domain[256];
  DWORD domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountNameA(nullptr, name, sid, &sidSize, domain, &domainSize, &use)) return "";
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) return "";
  std::string result = text;
  LocalFree(text);
  return result;
}

// The list every new folder must get: protected from the parent's entries;
// full control (FA) for SYSTEM, Administrators and the running user; read and
// execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE) for Users; each entry
// handed down to files (OI) and sub-folders (CI). No owner, group or audit
// list: those stay the system's defaults.
inline std::string ExpectedFolderAccess() {
  return "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + UserSidText() + ")(A;OICI;0x1200a9;;;BU)";
}

struct FolderCreation {
  std::string path;
  std::string access;  // DescriptorText of what was handed over; "" for none (the inherited list)
  bool inheritHandle;
  bool made;
  bool operator==(const FolderCreation&) const = default;
};
inline void PrintTo(const FolderCreation& c, std::ostream* out) {
  *out << "{" << c.path << ", " << c.access << ", inherit " << c.inheritHandle << ", made " << c.made << "}";
}

// While it lives, every folder creation behind win::CreateFolder is recorded
// in calls, then made with CreateDirectoryA as asked.
class FolderCreationWatch {
 public:
  FolderCreationWatch() {
    current_ = this;
    previous_ = win::seam::SetCreateFolderFunction(&Create);
  }
  ~FolderCreationWatch() {
    win::seam::SetCreateFolderFunction(previous_);
    current_ = nullptr;
  }
  FolderCreationWatch(const FolderCreationWatch&) = delete;
  FolderCreationWatch& operator=(const FolderCreationWatch&) = delete;

  std::vector<FolderCreation> calls;

 private:
  static BOOL WINAPI Create(LPCSTR path, LPSECURITY_ATTRIBUTES attributes) {
    FolderCreation call{path, "", false, false};
    if (attributes) {
      call.access = attributes->nLength == sizeof(SECURITY_ATTRIBUTES)
                        ? DescriptorText(attributes->lpSecurityDescriptor)
                        : "(wrong nLength)";
      call.inheritHandle = attributes->bInheritHandle != FALSE;
    }
    BOOL made = CreateDirectoryA(path, attributes);
    DWORD error = GetLastError();
    call.made = made != FALSE;
    current_->calls.push_back(call);
    SetLastError(error);
    return made;
  }

  static inline FolderCreationWatch* current_ = nullptr;
  win::seam::CreateFolderFunction previous_;
};

// While it lives, the access list cannot be built: every win::FolderAccess
// that wants it is empty with this error.
class FolderAccessFailure {
 public:
  explicit FolderAccessFailure(DWORD error) { win::seam::FailFolderAccess(error); }
  ~FolderAccessFailure() { win::seam::FailFolderAccess(0); }
  FolderAccessFailure(const FolderAccessFailure&) = delete;
  FolderAccessFailure& operator=(const FolderAccessFailure&) = delete;
};

}  // namespace tarntest
