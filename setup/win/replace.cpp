#include "replace.h"

#include <ntsecapi.h>  // RtlGenRandom
#include <winternl.h>  // NtQueryInformationFile

#ifdef TARN_TEST_SEAMS
#include <algorithm>
#include <vector>
#endif

namespace win {

namespace {

constexpr DWORD AnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD NoFollowing = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

#ifdef TARN_TEST_SEAMS
// What the tests make the system answer (replace.h).
struct ReportedPoint {
  FileIdentity identity;
  DWORD tag;
};
std::vector<ReportedPoint> reportedPoints;
std::vector<FileIdentity> pendingDeletions;
bool refuseNewFiles = false;
bool renumberLongNames = GetEnvironmentVariableA("TARN_SEAM_FAT_NUMBERING", nullptr, 0) != 0;
void (*beforeReopen)(const std::string& path) = nullptr;
#endif

// The entry itself, never what a link points to; shared with everyone, so
// that looking never disturbs a file in use.
UniqueFile OpenEntry(const std::string& path, DWORD access) {
  UniqueFile entry(CreateFileA(path.c_str(), access, AnySharing, nullptr, OPEN_EXISTING, NoFollowing, nullptr));
#ifdef TARN_TEST_SEAMS
  if (entry && !pendingDeletions.empty() &&
      std::find(pendingDeletions.begin(), pendingDeletions.end(), IdentityOf(entry.get())) != pendingDeletions.end()) {
    entry.reset();
    SetLastError(ERROR_ACCESS_DENIED);
  }
#endif
  return entry;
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
// The tag a test reports for the open entry; 0 for none.
DWORD ReportedTag(HANDLE handle) {
  const FileIdentity identity = IdentityOf(handle);
  for (const ReportedPoint& point : reportedPoints)
    if (point.identity == identity) return point.tag;
  return 0;
}

// The characters of the open file's last name.
int LastNameLength(HANDLE file) {
  alignas(FILE_NAME_INFO) BYTE buffer[sizeof(FILE_NAME_INFO) + MAX_PATH * 4];
  const auto* opened = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
  if (!GetFileInformationByHandleEx(file, FileNameInfo, buffer, sizeof buffer)) return 0;
  const int end = static_cast<int>(opened->FileNameLength / sizeof(WCHAR));
  int start = end;
  while (start > 0 && opened->FileName[start - 1] != L'\\') --start;
  return end - start;
}
#endif

// CREATE_NEW never opens an entry that is there already, be it a file, a
// folder or a link.
HANDLE CreateNew(const std::string& path, DWORD access) {
#ifdef TARN_TEST_SEAMS
  if (refuseNewFiles) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
#endif
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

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
  if (const DWORD reported = ReportedTag(handle)) {
    if (reported == seam::UnreadableTag) return FALSE;
    *tag = reported;
    return TRUE;
  }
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
  entry.followed = !BearsName(handle, name);
  entry.linked = (!entry.folder && entry.links > 1) || entry.followed;
  if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A name surrogate (symbolic link, junction, a WSL or container link)
    // stands for another entry; other tags mark files kept in the cloud,
    // deduplicated or compressed, which are written like any other. A tag
    // that cannot be read is taken for a link.
    DWORD tag = 0;
    if (!QueryReparseTag(handle, &tag) || IsReparseTagNameSurrogate(tag)) entry.linked = true;
  }
  return entry;
}

// FileBasicInfo reads 0 as "leave as it is": no attributes at all is NORMAL.
bool SetAttributes(HANDLE file, DWORD attributes) {
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// The open entry (opened with DELETE access) goes when its handle closes.
bool Discard(HANDLE entry) {
  FILE_DISPOSITION_INFO discard{TRUE};
  return SetFileInformationByHandle(entry, FileDispositionInfo, &discard, sizeof discard);
}

// Gives the open file (opened with DELETE access) the name `to`, replacing
// what holds it when `replace` says so.
bool Rename(HANDLE file, const std::string& to, bool replace = true) {
#ifdef TARN_WINDOWS_RULES
  // Test builds refuse as Windows does where Wine gives way: the name of a
  // read-only file cannot be replaced (Wine replaces it). A Unix link under
  // the name shows its target's attributes, not its own.
  const Entry target = replace ? LookAt(to) : Entry();
  if ((target.attributes & FILE_ATTRIBUTE_READONLY) && !target.folder && (!target.linked || target.links > 1)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
#endif
  constexpr int MaxLength = MAX_PATH * 2;
  alignas(FILE_RENAME_INFO) BYTE buffer[sizeof(FILE_RENAME_INFO) + MaxLength * sizeof(WCHAR)] = {};
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer);
  rename->ReplaceIfExists = replace;
  const int length = MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, rename->FileName, MaxLength);
  if (length == 0) return false;
  rename->FileNameLength = static_cast<DWORD>(length - 1) * sizeof(WCHAR);
  return SetFileInformationByHandle(file, FileRenameInfo, buffer, sizeof buffer);
}

// A name in `folder` that nobody can foresee; empty when no random bits
// can be had.
std::string ScratchPath(const std::string& folder) {
  unsigned char bits[8];
  if (!RtlGenRandom(bits, sizeof bits)) return {};
  char name[] = "~T0000000000000000.TMP";
  for (int i = 0; i < 16; ++i) name[2 + i] = "0123456789ABCDEF"[(bits[i / 2] >> (i % 2 * 4)) & 0xF];
  return folder + name;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

// A read-only file with other names: Windows replaces no read-only name,
// and its attribute belongs to all the names. The entry `held` (opened with
// DELETE access) goes aside under a scratch name, the file takes `to`, and
// the scratch name is deleted with the attribute cleared for that moment
// alone; the other names keep content and attributes. Put back under `to`
// when the file cannot take it.
bool MoveOverReadOnlyLink(HANDLE file, HANDLE held, const std::string& to, DWORD attributes) {
  const std::string aside = ScratchPath(FolderOf(to));
  if (aside.empty() || !Rename(held, aside, false)) return false;
  if (!Rename(file, to)) {
    const DWORD error = GetLastError();
    Rename(held, to, false);
    SetLastError(error);
    return false;
  }
  SetAttributes(held, attributes & ~FILE_ATTRIBUTE_READONLY);
  Discard(held);
  SetAttributes(held, attributes);
  return true;
}

bool MoveOnto(HANDLE file, const std::string& to) {
  UniqueFile held = OpenEntry(to, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  const Entry target = held ? Inspect(held.get(), LastName(to)) : Entry();
  if (target.folder) {
    // A folder entry cannot be replaced: a link goes through a handle on the
    // link itself. One that the platform followed (Wine, with a Unix link)
    // would take its target with it: it stays, and the move fails.
    if (target.linked && !target.followed) Discard(held.get());
  } else if ((target.attributes & FILE_ATTRIBUTE_READONLY) && !target.followed &&
             !(target.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (target.links > 1) return MoveOverReadOnlyLink(file, held.get(), to, target.attributes);
    SetAttributes(held.get(), 0);  // Windows replaces no read-only file
  }
  held.reset();
  return Rename(file, to);
}

// A scratch file of our own in `folder` under a name nobody can foresee: no
// one else may rename or delete it while it is open.
UniqueFile CreateScratch(const std::string& folder) {
  const std::string path = ScratchPath(folder);
  return UniqueFile(path.empty() ? INVALID_HANDLE_VALUE : CreateNew(path, GENERIC_WRITE | DELETE));
}

// A new file moved over whatever holds the name.
UniqueFile TakeOver(const std::string& folder, const std::string& name) {
  UniqueFile file = CreateScratch(folder);
  if (file && !MoveOnto(file.get(), folder + name)) {
    const DWORD error = GetLastError();
    Discard(file.get());
    file.reset();  // gone with the handle
    SetLastError(error);
  }
  return file;
}

// Whether the file opened again for writing is still the one looked at:
// the same file, and no other name given to it meanwhile.
bool IsStill(HANDLE file, const Entry& held) {
  FILE_STANDARD_INFO standard;
  return IdentityOf(file) == held.identity &&
         GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) &&
         standard.NumberOfLinks == 1;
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
  ULONGLONG index = static_cast<ULONGLONG>(internal.IndexNumber.QuadPart);
#ifdef TARN_TEST_SEAMS
  if (renumberLongNames && LastNameLength(file) > 12) index ^= ULONGLONG{1} << 62;
#endif
  return {index};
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

bool MoveToFreeName(const std::string& from, const std::string& to, FileIdentity& before, FileIdentity& after) {
  UniqueFile source = OpenEntry(from, DELETE | FILE_READ_ATTRIBUTES);
  if (!source) return false;
  if (!BearsName(source.get(), LastName(from))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  before = IdentityOf(source.get());
  if (!Rename(source.get(), to, false)) return false;
  after = IdentityOf(source.get());
  return true;
}

bool MoveReplacing(const std::string& from, const std::string& to) {
  UniqueFile source = OpenEntry(from, DELETE | FILE_READ_ATTRIBUTES);
  return source && MoveOnto(source.get(), to);
}

UniqueFile CreateMemberFile(const std::string& folder, const std::string& name) {
  const std::string path = folder + name;
  // A free name (a first installation) is made at once.
  UniqueFile file(CreateNew(path, GENERIC_WRITE));
  // A folder where files may be changed but not added refuses a name that
  // is there too: it is looked at all the same.
  if (file || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ACCESS_DENIED)) return file;
  UniqueFile entry = OpenEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
  if (!entry) {
    // Refused (a file whose deletion is pending): the name stays as it is.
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
  if (held.folder) {
    entry.reset();
    SetLastError(ERROR_ACCESS_DENIED);
    return file;
  }
  // An older file, read-only ones too, is written in place. Read-only keeps
  // it from being opened for writing: that goes first, through the entry
  // looked at.
  if (held.attributes & FILE_ATTRIBUTE_READONLY) SetAttributes(entry.get(), 0);
  entry.reset();
#ifdef TARN_TEST_SEAMS
  if (beforeReopen) beforeReopen(path);
#endif
  // Opened again without following a link put in its place meanwhile; a
  // reparse point written in place (a cloud placeholder, a compressed file)
  // opens as such files do. Only the same file with its one name is
  // stripped of its attributes and emptied; anything else is taken over.
  file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         (held.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 0 : FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file ? !IsStill(file.get(), held) : GetLastError() == ERROR_FILE_NOT_FOUND) {
    file.reset();
    return TakeOver(folder, name);
  }
  if (file) {
    SetAttributes(file.get(), 0);
    SetEndOfFile(file.get());
  }
  return file;
}

#ifdef TARN_TEST_SEAMS
namespace seam {

void ReportReparsePoint(const FileIdentity& identity, DWORD tag) {
  std::erase_if(reportedPoints, [&](const ReportedPoint& point) { return point.identity == identity; });
  if (tag) reportedPoints.push_back({identity, tag});
}

void ReportDeletePending(const FileIdentity& identity, bool pending) {
  std::erase(pendingDeletions, identity);
  if (pending) pendingDeletions.push_back(identity);
}

void RefuseNewFiles(bool refuse) { refuseNewFiles = refuse; }

void RenumberLongNames(bool renumber) { renumberLongNames = renumber; }

void SetBeforeReopen(void (*change)(const std::string& path)) { beforeReopen = change; }

}  // namespace seam
#endif

}  // namespace win
