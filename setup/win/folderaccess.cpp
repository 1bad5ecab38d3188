#include "folderaccess.h"

#include <sddl.h>

namespace win {

namespace {

// The list in the system's descriptor language: "P" keeps the parent's
// entries out; OICI hands each entry down to files and sub-folders; FA is
// full control; 0x1200a9 is read and execute (FILE_GENERIC_READ |
// FILE_GENERIC_EXECUTE), what the system gives Users on its own folders.
// The running user's SID goes in place of the %s.
const char AccessList[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;%s)(A;OICI;0x1200a9;;;BU)";
// A SID's text is at most "S-1-", a 48-bit authority (14 characters) and 15
// sub-authorities of up to 11 characters each: 183.
constexpr int MaxSidText = 4 + 14 + 15 * 11;

#ifdef TARN_TEST_SEAMS
seam::CreateFolderFunction createFolder = CreateDirectoryA;
DWORD failure = 0;
#endif

BOOL CallCreateDirectory(const char* path, SECURITY_ATTRIBUTES* attributes) {
#ifdef TARN_TEST_SEAMS
  return createFolder(path, attributes);
#else
  return CreateDirectoryA(path, attributes);
#endif
}

// The SID of the user running the installer as text ("S-1-5-21-..."); empty
// when the process token cannot be read.
UniqueLocal<char*> CurrentUserSid() {
  UniqueLocal<char*> text;
  UniqueHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return text;
  // TOKEN_USER points at the SID that follows it in the same buffer.
  union {
    TOKEN_USER user;
    BYTE room[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } info;
  DWORD size;
  if (GetTokenInformation(token.get(), TokenUser, &info, sizeof info, &size))
    ConvertSidToStringSidA(info.user.User.Sid, text.put());
  return text;
}

// Whether the path lies on a network drive. Only the drive letter's own
// type counts: GetDriveTypeA wants the root with its backslash.
bool OnNetworkDrive(const std::string& path) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  return GetDriveTypeA(path.substr(0, 3).c_str()) == DRIVE_REMOTE;
}

}  // namespace

FolderAccess::FolderAccess(const std::string& path) : inherited_(OnNetworkDrive(path)) {
  if (inherited_) return;
#ifdef TARN_TEST_SEAMS
  if (failure) {
    SetLastError(failure);
    return;
  }
#endif
  UniqueLocal<char*> user = CurrentUserSid();
  if (!user) return;
  char list[sizeof AccessList + MaxSidText];
  wsprintfA(list, AccessList, user.get());
  ConvertStringSecurityDescriptorToSecurityDescriptorA(list, SDDL_REVISION_1, descriptor_.put(), nullptr);
}

SECURITY_ATTRIBUTES FolderAccess::Attributes() const {
  return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor_.get(), FALSE};
}

bool CreateFolder(const std::string& path, const FolderAccess& access) {
  // Without the list the folder would take the parent's: make none.
  if (!access) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return false;
  }
  // No descriptor: the folder takes what its parent hands down.
  SECURITY_ATTRIBUTES attributes = access.Attributes();
  return CallCreateDirectory(path.c_str(), access.Inherited() ? nullptr : &attributes) != FALSE;
}

#ifdef TARN_TEST_SEAMS
namespace seam {

CreateFolderFunction SetCreateFolderFunction(CreateFolderFunction function) {
  CreateFolderFunction previous = createFolder;
  createFolder = function ? function : CreateDirectoryA;
  return previous;
}

void FailFolderAccess(DWORD error) { failure = error; }

}  // namespace seam
#endif

}  // namespace win
