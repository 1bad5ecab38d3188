#include "replace.h"

#include <ntsecapi.h>  // RtlGenRandom
#include <winternl.h>  // NtQueryInformationFile

#ifdef TARN_TEST_SEAMS
#include <vector>
#endif

namespace win {

namespace {

constexpr DWORD AnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD NoFollowing = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// The entry itself, never what a link points to; shared with everyone, so
// that looking never disturbs a file in use.
UniqueFile OpenEntry(const std::string& path, DWORD access) {
  return UniqueFile(CreateFileA(path.c_str(), access, AnySharing, nullptr, OPEN_EXISTING, NoFollowing, nullptr));
}

std::string LastName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// Whether the open entry still bears `name`. A platform that follows a
// symbolic link all the same (Wine, with a Unix link) names the file the link
// points to: such an entry is a link too. Only the last name is compared, so
// that a folder reached through a junction changes nothing.
bool BearsName(HANDLE entry, const std::string& name) {
  alignas(FILE_NAME_INFO) BYTE buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * 4];
  const auto* opened = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
  WCHAR wanted[MAX_PATH + 1];
  const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wanted, MAX_PATH);
  if (!GetFileInformationByHandleEx(entry, FileNameInfo, buffer, sizeof buffer) || length == 0) return false;
  const WCHAR* text = opened->FileName;  // not terminated
  const int end = static_cast<int>(opened->FileNameLength / sizeof(WCHAR));
  int start = end;
  while (start > 0 && text[start - 1] != L'\\') --start;
  return CompareStringOrdinal(text + start, end - start, wanted, length, TRUE) == CSTR_EQUAL;
}

#ifdef TARN_TEST_SEAMS
struct ReportedPoint {
  FileIdentity identity;
  DWORD tag;
};
std::vector<ReportedPoint> reportedPoints;

// The tag a test reports for the open entry; 0 for none.
DWORD ReportedTag(HANDLE handle) {
  const FileIdentity identity = IdentityOf(handle);
  for (const ReportedPoint& point : reportedPoints)
    if (point.identity == identity) return point.tag;
  return 0;
}
#endif

// The attributes, links and kind, each piece asked for alone:
// GetFileInformationByHandle also asks for the volume's serial, which is not
// wanted here (see FileIdentity). With the reparse points a test reports.
BOOL QueryEntry(HANDLE handle, FILE_BASIC_INFO* basic, FILE_STANDARD_INFO* standard) {
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, basic, sizeof *basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, standard, sizeof *standard))
    return FALSE;
#ifdef TARN_TEST_SEAMS
  if (ReportedTag(handle)) basic->FileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
#endif
  return TRUE;
}

// The reparse tag of an open reparse point.
BOOL QueryReparseTag(HANDLE handle, DWORD* tag) {
#ifdef TARN_TEST_SEAMS
  if ((*tag = ReportedTag(handle)) != 0) return TRUE;
#endif
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return FALSE;
  *tag = info.ReparseTag;
  return TRUE;
}

Entry Inspect(HANDLE handle, const std::string& name) {
  Entry entry;
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!QueryEntry(handle, &basic, &standard)) return entry;
  entry.exists = true;
  entry.attributes = basic.FileAttributes;
  entry.folder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
  entry.links = standard.NumberOfLinks;
  entry.identity = IdentityOf(handle);
  entry.linked = (!entry.folder && entry.links > 1) || !BearsName(handle, name);
  if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // Only these two point elsewhere; other tags mark files kept in the
    // cloud or deduplicated, which are written like any other.
    DWORD tag = 0;
    if (!QueryReparseTag(handle, &tag) || tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT)
      entry.linked = true;
  }
  return entry;
}

// FileBasicInfo reads 0 as "leave as it is": no attributes at all is NORMAL.
bool SetAttributes(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// Gives the open file (opened with DELETE access) the name `to`, replacing
// what holds it.
bool Rename(HANDLE file, const std::string& to) {
#ifdef TARN_WINDOWS_RULES
  // Test builds refuse as Windows does where Wine gives way: the name of a
  // read-only file cannot be replaced (Wine replaces it). A Unix link under
  // the name shows its target's attributes, not its own.
  const Entry target = LookAt(to);
  if ((target.attributes & FILE_ATTRIBUTE_READONLY) && !target.folder && (!target.linked || target.links > 1)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
#endif
  constexpr int MaxLength = MAX_PATH * 2;
  alignas(FILE_RENAME_INFO) BYTE buffer[sizeof(FILE_RENAME_INFO) + MaxLength * sizeof(WCHAR)] = {};
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
  rename->ReplaceIfExists = TRUE;
  const int length = MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, rename->FileName, MaxLength);
  if (length == 0) return false;
  rename->FileNameLength = static_cast<DWORD>(length - 1) * sizeof(WCHAR);
  return SetFileInformationByHandle(file, FileRenameInfo, buffer, sizeof buffer);
}

bool MoveOnto(HANDLE file, const std::string& to) {
  const Entry target = LookAt(to);
  if (target.folder && target.linked) {
    RemoveDirectoryA(to.c_str());  // a folder entry cannot be replaced: the link goes, its target stays
  } else if ((target.attributes & FILE_ATTRIBUTE_READONLY) && !target.folder && !target.linked) {
    SetFileAttributesNoFollow(to, 0);  // Windows replaces no read-only file
  }
  return Rename(file, to);
}

// A scratch file of our own in `folder` under a name nobody can foresee:
// CREATE_NEW never opens an entry that is there already, and no one else may
// rename or delete it while it is open.
UniqueFile CreateScratch(const std::string& folder) {
  unsigned char bits[8];
  if (!RtlGenRandom(bits, sizeof bits)) return UniqueFile();
  char name[] = "~T0000000000000000.TMP";
  for (int i = 0; i < 16; ++i) name[2 + i] = "0123456789ABCDEF"[(bits[i / 2] >> (i % 2 * 4)) & 0xF];
  return UniqueFile(CreateFileA((folder + name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// A new file moved over whatever holds the name.
UniqueFile TakeOver(const std::string& folder, const std::string& name) {
  UniqueFile file = CreateScratch(folder);
  if (file && !MoveOnto(file.get(), folder + name)) {
    const DWORD error = GetLastError();
    FILE_DISPOSITION_INFO discard{TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &discard, sizeof discard);
    file.reset();  // gone with the handle
    SetLastError(error);
  }
  return file;
}

}  // namespace

Entry LookAt(const std::string& path) {
  UniqueFile entry = OpenEntry(path, FILE_READ_ATTRIBUTES);
  return entry ? Inspect(entry.get(), LastName(path)) : Entry();
}

FileIdentity IdentityOf(HANDLE file) {
  IO_STATUS_BLOCK status;
  FILE_INTERNAL_INFORMATION internal;
  if (NtQueryInformationFile(file, &status, &internal, sizeof internal, FileInternalInformation) < 0) return {};
  return {static_cast<ULONGLONG>(internal.IndexNumber.QuadPart)};
}

bool IsLinked(const std::string& path) { return LookAt(path).linked; }

bool IsSameFile(const std::string& a, const std::string& b) {
  const Entry first = LookAt(a), second = LookAt(b);
  return first.exists && second.exists && first.identity == second.identity;
}

bool SetFileAttributesNoFollow(const std::string& path, DWORD attributes) {
  UniqueFile entry = OpenEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  if (!entry) return false;
  const Entry held = Inspect(entry.get(), LastName(path));
  return held.exists && !held.linked && SetAttributes(entry.get(), attributes);
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  UniqueFile source = OpenEntry(from, DELETE | FILE_READ_ATTRIBUTES);
  return source && MoveOnto(source.get(), to);
}

UniqueFile CreateMemberFile(const std::string& folder, const std::string& name) {
  const std::string path = folder + name;
  // A free name (a first installation) is made at once: CREATE_NEW never
  // opens what is there, be it a file, a folder or a link.
  UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file || GetLastError() != ERROR_FILE_EXISTS) return file;
  UniqueFile entry = OpenEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  if (!entry) {
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return entry;
    // Gone again meanwhile, or a dangling link, which Wine does not show:
    // whatever holds the name now is taken over.
    return TakeOver(folder, name);
  }
  const Entry held = Inspect(entry.get(), name);
  if (held.linked) {
    entry.reset();
    return TakeOver(folder, name);
  }
  // An older file, read-only ones too, is written in place. Opening the
  // entry itself again means a link put in its place meanwhile is not
  // followed; a changed identity shows it, and it is taken over instead.
  if (!held.folder) SetAttributes(entry.get(), 0);
  entry.reset();
  file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file && !(IdentityOf(file.get()) == held.identity)) {
    file.reset();
    return TakeOver(folder, name);
  }
  return file;
}

#ifdef TARN_TEST_SEAMS
namespace seam {

void ReportReparsePoint(const FileIdentity& identity, DWORD tag) {
  std::erase_if(reportedPoints, [&](const ReportedPoint& point) { return point.identity == identity; });
  if (tag) reportedPoints.push_back({identity, tag});
}

}  // namespace seam
#endif

}  // namespace win
