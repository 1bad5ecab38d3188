#include "replace.h"

namespace win {

namespace {

// The entry itself, never what a link points to; shared with everyone, so
// that looking never disturbs a file in use.
UniqueFile OpenEntry(const std::string& path) {
  return UniqueFile(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool EntryInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
  UniqueFile entry = OpenEntry(path);
  return entry && GetFileInformationByHandle(entry.get(), &information);
}

// A scratch file of our own in `folder`: CREATE_NEW never opens an entry that
// is there already, so a name that is taken (a file, a dangling link) is
// passed over for the next one.
UniqueFile CreateScratch(const std::string& folder, std::string& scratchPath) {
  constexpr unsigned Attempts = 64;
  const unsigned start = static_cast<unsigned>(GetTickCount());
  for (unsigned n = 0; n < Attempts; ++n) {
    const unsigned number = (start + n) & 0xFFF;
    char name[] = "~TARN000.TMP";
    for (int digit = 0; digit < 3; ++digit) name[7 - digit] = "0123456789ABCDEF"[(number >> (4 * digit)) & 0xF];
    scratchPath = folder + name;
    // Shared for deleting too: the move over the member's name needs it.
    UniqueFile file(CreateFileA(scratchPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, 0, nullptr));
    if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) return file;
  }
  return UniqueFile();
}

}  // namespace

bool IsLinked(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!EntryInformation(path, information)) return false;
  return (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || information.nNumberOfLinks > 1;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!EntryInformation(a, first) || !EntryInformation(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(to.c_str());
  const bool folderLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                          (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  const bool readOnlyFile = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
                            !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinked(to);
  // A folder entry cannot be replaced by a move: the link goes (its target
  // stays); a read-only file refuses the move until it is made writable.
  if (folderLink ? RemoveDirectoryA(to.c_str()) : readOnlyFile && SetFileAttributesA(to.c_str(), 0)) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = GetLastError();
  }
  SetLastError(error);
  return false;
}

UniqueFile CreateReplacing(const std::string& folder, const std::string& name) {
  std::string scratchPath;
  UniqueFile file = CreateScratch(folder, scratchPath);
  if (!file) return file;
  if (!MoveReplacing(scratchPath, folder + name)) {
    const DWORD error = GetLastError();
    DeleteFileA(scratchPath.c_str());  // our own file: gone once the handle closes
    file.reset();
    SetLastError(error);
  }
  return file;
}

}  // namespace win
