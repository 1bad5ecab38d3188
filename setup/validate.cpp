// Destination validation: whether the folder typed or browsed in the
// destination dialog may receive the installation. Hard problems are error
// boxes that refuse at once; soft ones are warning questions whose answer
// becomes the result.
#include "validate.h"

#include <algorithm>

#include "UKind.h"
#include "names.h"
#include "pax.h"
#include "unpax32.h"
#include "util.h"
#include "win/folderaccess.h"
#include "win/textfile.h"

namespace {

// The texts the user sees; message line breaks are single carriage returns.
const char UncPathText[] =
    "The destination specified is a UNC path. To use Tarn-Etc, you must map a drive letter to this path and try "
    "installing again";
const char InvalidPathText[] = "Path is invalid, check for typos and try again";
const char DiskTooSmallText[] = "Disk size is too small at only ";
const char DiskFullText[] = "Disk is full.  Are you trying to install to your CD drive?";
const char FreeSpaceTooSmallText[] = "Free disk space is too small at only ";
const char NotEmptyText[] = "The directory you selected is not empty\r\r";
const char DoesNotExistText[] = "The directory you selected does not exist.\r\r";
const char CreateQuestionText[] = "\r\rDo you wish to create it?";
const char ProceedAnywayText[] = "\r\rWould you like to proceed anyway?";
const char OtherYearText[] = "The destination already contains program year ";
const char OlderVersionText[] = "New version (";
const char OlderVersionMiddleText[] = ") is older than installed version (";

const char VersionFileName[] = "VERSION.DAT";
const char* const MarkerFiles[] = {"SETUP.DAT", "SETUP.INI"};

bool FolderExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Creates the folder and every missing folder above it, each with the
// installation's own access list, or on a network drive the share's
// (win/folderaccess.h); a level that exists keeps its list. Failures, a list
// that cannot be built among them, are left to the caller's next step
// (setting the current directory), which reports them.
void CreateFolderWithParents(const std::string& path) {
  const win::FolderAccess access(path);
  if (!access) return;
  // Skip the root "X:\": walk the rest, creating each level as it ends.
  std::size_t i = path.size() >= 3 ? 3 : path.size();
  for (std::size_t width; i < path.size(); i += width) {
    width = tarn::CharacterWidth(path, i, AnsiLeadBytes());
    if (width == 1 && IsSeparator(path[i])) win::CreateFolder(path.substr(0, i), access);
  }
  if (!path.empty() && tarn::FindLastOf(path, "\\/", AnsiLeadBytes()) != path.size() - 1)
    win::CreateFolder(path, access);
}

// The state of one ValidateDestination call that its steps share.
struct Validation {
  HWND owner;
  bool result = true;

  // Puts a soft problem as a warning question; the answer becomes the result.
  // True (stop) when the user answered No.
  bool AskProceedAnyway(std::string text) {
    text += ProceedAnywayText;
    result = AskWarningYesNo(owner, text);
    return !result;
  }

  bool Refuse(const std::string& text) {
    ShowError(owner, text);
    result = false;
    return result;
  }
};

bool HasDriveRoot(const std::string& parent) {
  return tarn::StartsWithDriveRoot(parent, AnsiLeadBytes()) && IsCharAlphaA(parent[0]);
}

// Whether the folder can be made and filled as typed: Windows drops a
// trailing blank or dot from a folder's name, makes no folder of a device
// name, and fails every file whose path is too long. Room is kept for the
// longest name the archive leaves there, and at least for "diradore.exe",
// which an Icon Only run's shortcuts point at.
bool CanHoldInstallation(const std::string& destination, bool iconOnly) {
  std::size_t reserve = tarn::MaxMemberNameLength;
  if (!iconOnly) reserve = std::max(reserve, LongestInstalledName(SetupDir() + ArchiveName));
  return tarn::IsUsableDestination(destination, reserve, AnsiCodePage());
}

bool LooksLikeUncPath(const std::string& path) {
  return path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && IsCharAlphaNumericA(path[2]);
}

}  // namespace

void ReadVersionFileIn(const std::string& folder, std::string& year, std::string& version) {
  year.clear();
  version.clear();
  win::TextFile file;
  if (!file.TryOpen(WithTrailingSlash(folder) + VersionFileName)) return;
  year = file.ReadLine();
  version = file.ReadLine();
  std::string minor = file.ReadLine();
  version += "." + minor;
  file.Close();
}

std::string FormatSize(std::int64_t bytes) { return tarn::FormatSize(bytes); }

std::string NearestExistingParent(const std::string& path) {
  std::string r = path;
  while (!r.empty() && !FolderExists(r)) {
    // Cut at the last backslash; a trailing one goes first, alone. A trail
    // byte 0x5C of a double-byte character is no backslash.
    std::string::size_type slash = tarn::LastBackslash(r, AnsiLeadBytes());
    r.resize(slash == std::string::npos ? 0 : slash);
  }
  return WithTrailingSlash(r);
}

bool QueryDiskSpace(const std::string& path, std::int64_t& totalBytes, std::int64_t& freeBytes) {
  ULARGE_INTEGER available{}, total{}, totalFree{};
  if (!GetDiskFreeSpaceExA(path.c_str(), &available, &total, &totalFree)) return false;
  totalBytes = static_cast<std::int64_t>(total.QuadPart);
  freeBytes = static_cast<std::int64_t>(available.QuadPart);
  return true;
}

std::string UpdateRequiresText() {
  std::string year, version;
  ReadVersionFileIn(WithTrailingSlash(SetupDir()), year, version);
  return "UPDATE requires that the " + year + " program be previously installed.";
}

bool IsInstalledHere(const std::string& folder) {
  std::string base = WithTrailingSlash(folder);
  for (const char* marker : MarkerFiles)
    if (FileExists(base + marker)) return true;
  return false;
}

namespace {

// The disk tests of an installation; true when the user stopped.
bool DiskTestsStop(Validation& v, std::int64_t totalBytes, std::int64_t freeBytes) {
  if (totalBytes < MinDiskSize && v.AskProceedAnyway(DiskTooSmallText + FormatSize(totalBytes))) return true;
  if (freeBytes == 0 && v.AskProceedAnyway(DiskFullText)) return true;
  if (freeBytes < MinFreeSpace && v.AskProceedAnyway(FreeSpaceTooSmallText + FormatSize(freeBytes))) return true;
  return false;
}

// Settles InstallKind from what the folder holds, offering to create a
// missing one; true when the user stopped.
bool FolderStateStops(Validation& v, const std::string& path) {
  if (FolderExists(path)) {
    if (IsDirectoryEmpty(path)) {
      InstallKind = Fresh;
    } else if (IsInstalledHere(path)) {
      InstallKind = Update;
    } else {
      if (v.AskProceedAnyway(NotEmptyText + path)) return true;
      InstallKind = Fresh;
    }
  } else if (AskYesNo(v.owner, DoesNotExistText + path + CreateQuestionText)) {
    CreateFolderWithParents(path);
    InstallKind = Fresh;
  }
  return false;
}

}  // namespace

bool ValidateDestination(HWND owner, const std::string& destination, bool iconOnly) {
  Validation v{owner};
  std::string path = WithTrailingSlash(destination);
  std::string setupFolder = WithTrailingSlash(SetupDir());
  std::string parent = NearestExistingParent(path);

  if (!HasDriveRoot(parent) || !CanHoldInstallation(destination, iconOnly))
    return v.Refuse(LooksLikeUncPath(path) ? UncPathText : InvalidPathText);

  // Measured on the parent: the path itself may not exist yet.
  std::int64_t totalBytes = 0, freeBytes = 0;
  QueryDiskSpace(parent, totalBytes, freeBytes);

  if (!iconOnly) {
    if (DiskTestsStop(v, totalBytes, freeBytes)) return v.result;
    if (InstallKind == Existing) {
      if (!FolderExists(path)) return v.Refuse(UpdateRequiresText());
    } else if (FolderStateStops(v, path)) {
      return v.result;
    }
  }

  if (!SetCurrentDirectoryA(path.c_str())) {
    std::string text = IsUpdateKind() ? UpdateRequiresText() : LastErrorText();
    if (v.AskProceedAnyway(text)) return v.result;
  }

  if (IsUpdateKind() && !IsInstalledHere(path) && v.AskProceedAnyway(UpdateRequiresText())) return v.result;

  std::string installedYear, installedVersion, setupYear, setupVersion;
  ReadVersionFileIn(path, installedYear, installedVersion);
  ReadVersionFileIn(setupFolder, setupYear, setupVersion);
  if (installedYear.empty() || setupYear.empty()) return v.result;

  if (setupYear != installedYear) return v.Refuse(OtherYearText + installedYear + ", not " + setupYear + ".");

  if (iconOnly) return v.result;
  // The product's rule: a distribution whose VERSION.DAT gives "*" as the
  // major version installs over any version of its year without asking.
  bool anyVersion = setupVersion.compare(0, 2, "*.") == 0;
  if (!anyVersion && tarn::VersionTextLess(setupVersion, installedVersion))
    v.AskProceedAnyway(OlderVersionText + setupVersion + OlderVersionMiddleText + installedVersion + ").");
  return v.result;
}
