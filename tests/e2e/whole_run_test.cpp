// Whole runs of setup.exe as a user meets them, one scenario a row: every
// dialog and message in order, the user's answers, and afterwards the exit
// code (2 after a reported failure), the installed files (never written
// through a link planted in the destination, nor a folder a link points to
// removed; long names over older files on an update alone and for members
// written whole, also where renaming numbers a file anew as on FAT),
// the hand-off's command line, the uninstall key, the shortcuts and the
// remembered destination. The Japanese rows run in a Japanese locale (ANSI
// code page 932), with folder and file names whose trail bytes are 0x5C, and
// destinations of more than 260 bytes; the UTF-8 rows in a locale whose ANSI
// code page is UTF-8 (65001). CTest runs each locale's rows alone, in a Wine
// prefix of their own. The others run in code page 1252.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "pax.h"
#include "paxwriter.h"
#include "renamelist.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// DEST_QUERY's controls.
constexpr int DestinationField = 101;
constexpr int InstallButton = 102;
constexpr int IconOnlyButton = 104;
constexpr int CancelButton = 105;
constexpr int ProgressBar = 101;  // PROGRESS's bar

constexpr const char* SetupCaption = "Tarn-Etc Setup";
constexpr const char* ErrorCaption = "Tarn-Etc Setup Error";
constexpr const char* UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarn-Etc for 2023";
constexpr const char* ShortcutName = "Tarn-Etc for 2023.lnk";
constexpr const char* SetupVersion = "2023\r\n3\r\n12\r\n";
constexpr const char* DefaultProposal = "C:\\tarnetc.w23";  // the first fixed drive's default folder

// ---- texts the user reads ----
std::string Box(const std::string& caption, const std::string& text) { return caption + ": " + text; }
std::string Question(const std::string& text) { return Box(SetupCaption, text); }
std::string Error(const std::string& text) { return Box(ErrorCaption, text); }
std::string Dialog(const std::string& field) { return "destination dialog [" + field + "]"; }
std::string Proceed(const std::string& text) { return Question(text + "\r\rWould you like to proceed anyway?"); }
const std::string CancelQuestion = Question("Are you sure you wish to cancel installation?");
const std::string DesktopQuestion = Question("Would you like to add a shortcut to your Desktop");
std::string CreateQuestion(const std::string& folder) {
  return Question("The directory you selected does not exist.\r\r" + folder + "\\\r\rDo you wish to create it?");
}

// What the scripted user does with the window in front of it.
enum class Act { Install, IconOnly, CancelDialog, CloseBox, AltF4, Yes, No, Ok, Retry, Cancel };

struct Step {
  std::string seen;       // the window, as Describe gives it; {D} the destination, {S} the setup folder
  Act act;
  std::string typed = {};  // the destination dialog: typed into the field first when not empty
};

enum class Distribution {
  Complete, NoVersionFile, NoArchive, DamagedMember, JapaneseNames, NoProgram,
  DamagedLongNamed,  // LONGNA~1.TXT, whose long name is Long Name File.txt, changed after its CRC was taken
  JapaneseCaseOnly,  // the Japanese names, and A.TXT whose long name is member ソ.TXT's in lower case
  DirectoryAtZero,        // the header's directory offset is 0: the header and the data read as entries
  DirectoryInMemberData,  // the offset points into the library's data
  DirectoryOnZeros,       // the offset points into a member of zeros, BLANK.DAT
  // Among the members, one whose name was made in another code page and is
  // no plain file name in the installing one: ソ.TXT of code page 932 (its
  // trail byte a backslash in 1252), or café.txt of 1252 (0xE9 a lead byte
  // without its trail byte in 932).
  KatakanaMember, AccentedMember,
  SuperscriptPorts,  // also members COM¹.TXT and LPT².DAT (code page 1252: ports)
  Utf8Names,         // long names in UTF-8, and COM¹.TXT and LPT².DAT as UTF-8 writes them
  RenameClashes,  // long names that are other members' names, a swap, two members for one long name
  WithTool,       // a second program file, TOOL.EXE
  // A sparse archive of 2 GiB and more: the library's data moved far out.
  LibraryAcross2GiB,  // starts below 2 GiB and ends above it, the directory after it (sound)
  LibraryAt2GiB,      // starts at 2 GiB (the archive is damaged)
};
enum class Destination {
  Missing,        // a folder that does not exist yet
  Installed,      // SETUP.DAT and VERSION.DAT of 2023, version 3.12
  InstalledNewer, // the same, version 3.20
  OtherYear,      // SETUP.DAT and VERSION.DAT of 2022
  InUse,          // installed, and diradore.exe held open by another program
  SmallVolume,    // a folder on the small drive (skipped without it)
  Linked,         // installed, with hard and symbolic links to files outside under the members' names
  OldLongName,    // SETUP.INI, VERSION.DAT and an older, read-only "Long Name File.txt", no short names
  RenameListHeld, // installed, and a LONGNAME.$$$ that another program reads and will not let be deleted
  Japanese,       // C:\表示\ソフト\Tarn, where only C:\表示 exists (code page 932)
  JapaneseDeep,   // C:\ and three folders of 40 katakana, none of them there (code page 932)
  // C:\, 100 alphas, 100 alphas, and 35 alphas (240 characters, 475 bytes) or
  // 36 (241, 477 bytes), none of them there (code page 932)
  Japanese240, Japanese241,
  TooLong,        // a folder below the distribution folder, 300 characters in all
  Utf8Deep,       // C:\ and three folders of 40 katakana, none of them there (UTF-8)
  ReadMeOpen,     // installed, and README.TXT open in a reader that shares reading and writing
  ToolHeld,       // installed, and TOOL.EXE held open without sharing
  ProgramLinkedReadOnly,  // installed, diradore.exe a symbolic link to a read-only file outside
  InstalledReadOnly,  // installed, with last year's diradore.exe and TARNCORE.DLL read-only, as a run leaves them
  UsersFiles,     // no installation, the user's own "Read Me.txt"
  FolderLinks,    // installed, TOOL.EXE and "Long Name File.txt" symbolic links to empty folders outside
};

// Code page 932 texts: characters whose trail byte is 0x5C, the backslash
// of the single-byte code pages.
const std::string Hyo = "\x95\x5C", Ji = "\x8E\xA6", So = "\x83\x5C", Fu = "\x83\x74", To = "\x83\x67";
const std::string JapaneseParent = "C:\\" + Hyo + Ji;                      // 表示
const std::string JapaneseDestination = JapaneseParent + "\\" + So + Fu + To + "\\Tarn";  // ソフト
const std::string JapaneseLongNames[] = {So + Fu + To + ".txt", Hyo + Ji + ".txt"};
// 40 katakana; three of them below C:\ make 125 characters in 245 bytes,
// room enough for every name within 259 characters, not within 259 bytes.
std::string Katakana40(const std::string& so, const std::string& fu, const std::string& to) {
  std::string folder;
  for (int k = 0; k < 13; ++k) folder += so + fu + to;
  return folder + so;
}
std::string Katakana40() { return Katakana40(So, Fu, To); }
const std::string JapaneseDeepParent = "C:\\" + Katakana40();
const std::string JapaneseDeepDestination = JapaneseDeepParent + "\\" + Katakana40() + "\\" + Katakana40();
const std::string PortMembers[] = {"COM\xB9.TXT", "LPT\xB2.DAT"};
// UTF-8 texts of the same.
const std::string Utf8So = "\xE3\x82\xBD", Utf8Fu = "\xE3\x83\x95", Utf8To = "\xE3\x83\x88",
                  Utf8Hyo = "\xE8\xA1\xA8", Utf8Ji = "\xE7\xA4\xBA";
const std::string Utf8LongNames[] = {Utf8So + Utf8Fu + Utf8To + ".txt", Utf8Hyo + Utf8Ji + ".txt"};
const std::string Utf8PortMembers[] = {"COM\xC2\xB9.TXT", "LPT\xC2\xB2.DAT"};
std::string Utf8Katakana40() { return Katakana40(Utf8So, Utf8Fu, Utf8To); }
const std::string Utf8DeepParent = "C:\\" + Utf8Katakana40();
const std::string Utf8DeepDestination = Utf8DeepParent + "\\" + Utf8Katakana40() + "\\" + Utf8Katakana40();
// The long destinations of code page 932: "α" is 0x83 0xBF. The longest
// name of the archive, "Long Name File.txt", is 18 characters: below the
// first, with its backslash 241 characters, a file's path has 259, the
// most Windows allows; the second is one character too long. Read cut at
// 260 bytes, both would be C:\, 100 alphas, 28 alphas.
std::string Alphas(std::size_t n) {
  std::string text;
  for (std::size_t k = 0; k < n; ++k) text += "\x83\xBF";
  return text;
}
const std::string AlphaParent = "C:\\" + Alphas(100);
std::string AlphaDestination(std::size_t last) { return AlphaParent + "\\" + Alphas(100) + "\\" + Alphas(last); }
const std::string AlphaCut = AlphaParent + "\\" + Alphas(28);
// A long name that differs from a member's name only in case: the member
// was written by this run, so it keeps its name and A.TXT keeps its own.
const tarn::RenamePair CaseOnlyRename = {"A.TXT", So + ".txt"};
const std::string CaseOnlyMembers[] = {"A.TXT", So + ".TXT"};
const std::string KatakanaMember = So + ".TXT", AccentedMember = "caf\xE9.txt";

struct Scenario {
  const char* name;
  std::string arguments;  // {D} and {S} as in Step
  Distribution distribution;
  Destination destination;
  std::vector<Step> script;
  DWORD exitCode;
  bool installed;           // the archive's files are in the destination
  std::string handOff;      // the installed program's command line; empty: not started
  bool uninstallKey;
  bool startMenu, desktop;  // the shortcuts
  bool remembered;          // TARN.INI holds the destination
  bool denyRegistration = false;
  bool fatNumbering = false;  // setup.exe numbers files as FAT does (a test build's seam)
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string ReadFileText(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

const char* const NewLongNameText = "A long name, this year's.\r\n";
const char* const OldLongNameText = "Last year's long name.\r\n";
const char* const UsersReadMeText = "The user's own notes.\r\n";
const char* const OutsideFolders[] = {"outside folder 1", "outside folder 2"};
const char* const FolderLinkNames[] = {"TOOL.EXE", "Long Name File.txt"};

// The system's text for an error code, as the installer shows it.
std::string SystemText(DWORD code) {
  char buffer[256] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

// A path on Wine's Z: drive as Unix sees it.
std::string UnixPath(std::string path) {
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path.rfind("Z:", 0) == 0 ? path.substr(2) : std::string();
}

// A Unix symbolic link made by ln through Wine (Wine's own call makes none);
// both paths on Wine's Z: drive.
bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  e2e::SetupProcess ln("Z:\\bin", " -s \"" + UnixPath(target) + "\" \"" + UnixPath(link) + "\"", "ln");
  // A Unix program's exit code does not reach us: the link is looked for.
  ln.WaitForExit(5000);
  for (int tries = 0; tries < 100 && !Exists(link); ++tries) Sleep(50);
  return Exists(link);
}

// Removes Unix symbolic links themselves, by rm through Wine: Wine's calls
// would remove the folder a link points to, and see no dangling link.
void RemoveSymbolicLinks(const std::vector<std::string>& links) {
  std::string arguments = " -f";
  for (const std::string& link : links) arguments += " \"" + UnixPath(link) + "\"";
  e2e::SetupProcess rm("Z:\\bin", arguments, "rm");
  rm.WaitForExit(5000);
  for (const std::string& link : links)
    for (int tries = 0; tries < 100 && Exists(link); ++tries) Sleep(50);
}

// Links under the members' names, each to a file outside the destination
// that holds "outside": the program and the library as hard links (the
// library's read-only, as a run leaves a program file), the read-me under
// its short and its long name as symbolic links.
struct PlantedLink {
  const char* name;
  bool hard;
  bool readOnly = false;
};
const PlantedLink PlantedLinks[] = {
    {"diradore.exe", true}, {"TARNCORE.DLL", true, true}, {"README.TXT", false}, {"Read Me.txt", false}};
// Members whose long names clash, each holding its own name: a long name
// that is another member's name, a swap of two members, two members for the
// same long name. None may replace a file the run has written.
const tarn::RenamePair ClashingRenames[] = {{"A.TXT", "B.TXT"},
                                            {"C.TXT", "D.TXT"},
                                            {"D.TXT", "C.TXT"},
                                            {"X.TXT", "Same Long.txt"},
                                            {"Y.TXT", "Same Long.txt"}};
const char* const ClashingMembers[] = {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "X.TXT", "Y.TXT"};
const std::pair<const char*, const char*> ClashesAfterwards[] = {
    {"A.TXT", "A.TXT"}, {"B.TXT", "B.TXT"}, {"C.TXT", "C.TXT"},
    {"D.TXT", "D.TXT"}, {"Same Long.txt", "X.TXT"}, {"Y.TXT", "Y.TXT"}};
const char* const ToolText = "This year's tool.\r\n";

std::string OutsideFile(const e2e::Folder& dist, const PlantedLink& link) {
  return dist.File(std::string("outside ") + link.name);
}

// The library member's bytes.
Bytes Library() {
  Bytes library(100000);
  for (std::size_t i = 0; i < library.size(); ++i) library[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return library;
}

// Where the far rows put the library's data: across the 2 GiB line, or on it.
std::uint32_t FarLibraryOffset(Distribution distribution) {
  return distribution == Distribution::LibraryAcross2GiB ? 0x80000000u - 50000 : 0x80000000u;
}

// The code page's long names of the two members SOFUTO.TXT and HYOJI.TXT;
// nullptr for an archive without them.
const std::string* LongNamesOf(Distribution distribution) {
  if (distribution == Distribution::JapaneseNames || distribution == Distribution::JapaneseCaseOnly)
    return JapaneseLongNames;
  return distribution == Distribution::Utf8Names ? Utf8LongNames : nullptr;
}

// The product's archive: the stand-in diradore.exe (unless left out), a
// library, and two text files whose long names come back through the
// rename list; with Japanese names, two more files whose long names are
// code page 932 texts.
std::string ProductArchive(Distribution distribution) {
  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2023, 9, 7, 18, 53, 46});
  const Bytes library = Library();
  const std::string* longNames = LongNamesOf(distribution);
  std::vector<tarn::RenamePair> renames = {{"README.TXT", "Read Me.txt"}, {"LONGNA~1.TXT", "Long Name File.txt"}};
  if (longNames) {
    renames.push_back({"SOFUTO.TXT", longNames[0]});
    renames.push_back({"HYOJI.TXT", longNames[1]});
  }
  tarn::PaxWriter writer;
  if (distribution != Distribution::NoProgram)
    writer.AddStored("DIRADORE.EXE", AsBytes(ReadFileText(e2e::WindowsPath(DIRADORE))), stamp);
  if (longNames) writer.AddStored("HYOJI.TXT", AsBytes(longNames[1]), stamp);
  writer.AddStored("README.TXT", AsBytes("Tarn-Etc, the sample product.\r\n"), stamp);
  writer.AddStored("LONGNA~1.TXT", AsBytes(NewLongNameText), stamp);
  if (longNames) writer.AddStored("SOFUTO.TXT", AsBytes(longNames[0]), stamp);
  if (distribution == Distribution::SuperscriptPorts)
    for (const std::string& port : PortMembers) writer.AddStored(port, AsBytes("a port"), stamp);
  if (distribution == Distribution::Utf8Names)
    for (const std::string& port : Utf8PortMembers) writer.AddStored(port, AsBytes("a port"), stamp);
  writer.AddStored("TARNCORE.DLL", library, stamp);
  if (distribution == Distribution::WithTool) writer.AddStored("TOOL.EXE", AsBytes(ToolText), stamp);
  if (distribution == Distribution::KatakanaMember) writer.AddStored(KatakanaMember, AsBytes("foreign"), stamp);
  if (distribution == Distribution::AccentedMember) writer.AddStored(AccentedMember, AsBytes("foreign"), stamp);
  if (distribution == Distribution::DirectoryOnZeros) writer.AddStored("BLANK.DAT", Bytes(4096, 0), stamp);
  if (distribution == Distribution::JapaneseCaseOnly) {
    for (const std::string& member : CaseOnlyMembers) writer.AddStored(member, AsBytes(member), stamp);
    renames.push_back(CaseOnlyRename);
  }
  if (distribution == Distribution::RenameClashes) {
    for (const char* member : ClashingMembers) writer.AddStored(member, AsBytes(member), stamp);
    renames.insert(renames.end(), std::begin(ClashingRenames), std::end(ClashingRenames));
  }
  writer.AddStored(tarn::RenameListName, AsBytes(tarn::FormatRenameList(renames.data(), renames.size())), stamp);
  Bytes archive = writer.Finish();
  std::string bytes(archive.begin(), archive.end());
  if (distribution == Distribution::DamagedMember) {
    // One byte of the read-me changes after its CRC was taken.
    std::size_t at = bytes.find("the sample product");
    if (at != std::string::npos) bytes[at] = 'T';
  }
  if (distribution == Distribution::DamagedLongNamed) {
    std::size_t at = bytes.find("this year's");
    if (at != std::string::npos) bytes[at] = 'T';
  }
  tarn::ArchiveHeader header = tarn::ParseArchiveHeader(archive.data());
  const std::size_t libraryEntry = header.DirectoryOffset + tarn::DirectoryEntrySize * 3;  // TARNCORE.DLL
  tarn::DirectoryEntry entry = tarn::ParseDirectoryEntry(archive.data() + libraryEntry);
  if (distribution == Distribution::DirectoryAtZero || distribution == Distribution::DirectoryInMemberData) {
    header.DirectoryOffset = distribution == Distribution::DirectoryAtZero ? 0 : entry.DataOffset + 1000;
    tarn::SerializeArchiveHeader(header, reinterpret_cast<std::uint8_t*>(bytes.data()));
  }
  if (distribution == Distribution::DirectoryOnZeros) {
    // BLANK.DAT follows the library.
    const std::size_t blank = libraryEntry + tarn::DirectoryEntrySize;
    header.DirectoryOffset = tarn::ParseDirectoryEntry(archive.data() + blank).DataOffset + 100;
    tarn::SerializeArchiveHeader(header, reinterpret_cast<std::uint8_t*>(bytes.data()));
  }
  if (distribution == Distribution::LibraryAcross2GiB || distribution == Distribution::LibraryAt2GiB) {
    entry.DataOffset = FarLibraryOffset(distribution);
    tarn::SerializeDirectoryEntry(entry, reinterpret_cast<std::uint8_t*>(bytes.data()) + libraryEntry);
  }
  return bytes;
}

// Writes the archive; for the far rows, the library's data after a hole
// (which a file system that keeps sparse files stores in a few blocks), and
// across the 2 GiB line a copy of the directory after it, above the line,
// where the header then points.
bool WriteArchive(const std::string& path, Distribution distribution) {
  std::string bytes = ProductArchive(distribution), tail;
  if (distribution == Distribution::LibraryAcross2GiB || distribution == Distribution::LibraryAt2GiB) {
    const Bytes library = Library();
    tail.assign(library.begin(), library.end());
  }
  if (distribution == Distribution::LibraryAcross2GiB) {
    auto* header = reinterpret_cast<std::uint8_t*>(bytes.data());
    tarn::ArchiveHeader parsed = tarn::ParseArchiveHeader(header);
    tail += bytes.substr(parsed.DirectoryOffset, std::size_t{tarn::DirectoryEntrySize} * parsed.EntryCount);
    parsed.DirectoryOffset = FarLibraryOffset(distribution) + static_cast<std::uint32_t>(Library().size());
    tarn::SerializeArchiveHeader(parsed, header);
  }
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
  if (!tail.empty()) {
    LARGE_INTEGER offset;
    offset.QuadPart = FarLibraryOffset(distribution);
    ok = ok && SetFilePointerEx(file, offset, nullptr, FILE_BEGIN) &&
         WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr) && written == tail.size();
  }
  CloseHandle(file);
  return ok;
}

// The names in a folder, sorted.
std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Removes a folder and everything in it; the installer leaves read-only files.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName, path = folder + "\\" + name;
      if (name == "." || name == "..") continue;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

std::string SpecialFolder(int csidl) {
  char path[MAX_PATH + 1] = {};
  SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
  return path;
}

struct Shortcut {
  bool loaded = false;
  std::string path, workingDirectory;
};

Shortcut ReadShortcut(const std::string& file) {
  Shortcut shortcut;
  IShellLinkA* link = nullptr;
  IPersistFile* persist = nullptr;
  std::wstring wide(file.size() + 1, L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, file.data(), static_cast<int>(file.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link))) &&
      SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) &&
      SUCCEEDED(persist->Load(wide.c_str(), STGM_READ))) {
    // In bytes: a path of 259 double-byte characters takes more than MAX_PATH.
    char text[1024] = {};
    link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
    shortcut.path = text;
    link->GetWorkingDirectory(text, sizeof text);
    shortcut.workingDirectory = text;
    shortcut.loaded = true;
  }
  if (persist) persist->Release();
  if (link) link->Release();
  return shortcut;
}

// The installer writes the key in the view of a 32-bit program, whatever its
// own build (a 64-bit Windows keeps that view apart, under Wow6432Node).
bool UninstallKeyExists(REGSAM view = KEY_WOW64_32KEY) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}
std::string UninstallValue(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return "(missing)";
  char value[1024] = {};
  DWORD size = sizeof value - 1, type = 0;
  LONG result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return "(missing)";
  return value;
}

void DeleteUninstallKey() {
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, KEY_WOW64_32KEY, 0);
}

// The uninstall key made so that the installer may not write it: a key that
// grants everyone read access only, as for a user without the rights.
bool LockUninstallKey() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  alignas(8) char aclBuffer[256];
  ACL* acl = reinterpret_cast<ACL*>(aclBuffer);
  InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
  AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ, everyone);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  LONG result = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
  FreeSid(everyone);
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}
void UnlockUninstallKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, UninstallKey, 0, WRITE_DAC | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return;
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);  // a null DACL: everyone may do everything
  RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
  RegCloseKey(key);
}

// ---- the windows of the run ----
bool HasControl(HWND window, int id, const char* className) {
  HWND control = GetDlgItem(window, id);
  return control && e2e::ClassName(control) == className;
}
bool IsDestinationDialog(HWND w) {
  return e2e::WindowCaption(w) == SetupCaption && HasControl(w, InstallButton, "Button") &&
         HasControl(w, DestinationField, "Edit");
}
bool IsProgressDialog(HWND w) { return HasControl(w, ProgressBar, "msctls_progress32"); }
// A message box has a button of its own; this also passes over a dialog
// whose controls are still being made.
bool IsMessageBox(HWND w) {
  if (e2e::ClassName(w) != e2e::DialogClass || IsDestinationDialog(w) || IsProgressDialog(w)) return false;
  for (int id : {IDOK, IDCANCEL, IDRETRY, IDYES, IDNO})
    if (HasControl(w, id, "Button")) return true;
  return false;
}

std::string Describe(HWND w) {
  if (IsDestinationDialog(w)) return Dialog(e2e::ControlText(w, DestinationField));
  if (e2e::WindowCaption(w).empty()) return "class " + e2e::ClassName(w) + " {" + e2e::DescribeWindow(w) + "}";
  return Box(e2e::WindowCaption(w), e2e::MessageBoxText(w));
}

// The window that waits for the user: a message box, or the destination
// dialog when no box stands over it. nullptr once the process has ended.
HWND NextWindow(const e2e::SetupProcess& setup) {
  for (DWORD waited = 0; waited < e2e::DefaultTimeoutMs && setup.Running(); waited += 20) {
    HWND dialog = nullptr;
    for (HWND w : setup.Windows()) {
      if (IsMessageBox(w)) return w;
      if (IsDestinationDialog(w) && IsWindowEnabled(w)) dialog = w;
    }
    if (dialog) {
      // Between two boxes of one validation the dialog is enabled for a
      // moment: it counts only when it is still free a little later.
      Sleep(150);
      bool box = false;
      for (HWND w : setup.Windows()) box = box || IsMessageBox(w);
      if (!box && IsWindow(dialog) && IsWindowEnabled(dialog)) return dialog;
      continue;
    }
    Sleep(20);
  }
  return nullptr;
}

// Alt+F4 as the keyboard gives it to the focused control of the dialog.
void PressAltF4(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND target = window;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus) target = info.hwndFocus;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(VK_F4, MAPVK_VK_TO_VSC)) << 16;
  const LPARAM alt = LPARAM{1} << 29;
  PostMessageA(target, WM_SYSKEYDOWN, VK_F4, 1 | scan | alt);
  PostMessageA(target, WM_SYSKEYUP, VK_F4, 1 | scan | alt | (LPARAM{3} << 30));
}

// A message box answered by its button's identifier: the buttons' texts are
// the system's own and follow its language.
bool Answer(HWND box, int id) {
  if (!HasControl(box, id, "Button")) return false;
  e2e::PressButton(box, id);
  return e2e::WaitUntilGone(box);
}

// Does what the step says to the window; false when it could not.
bool Perform(const e2e::SetupProcess& setup, HWND w, const Step& step, const std::string& typed) {
  const bool dialog = IsDestinationDialog(w);
  if (dialog && !typed.empty()) e2e::TypeText(w, DestinationField, typed);
  switch (step.act) {
    case Act::Install: e2e::PressButton(w, InstallButton); break;
    case Act::IconOnly: e2e::PressButton(w, IconOnlyButton); break;
    case Act::CancelDialog: e2e::PressButton(w, CancelButton); break;
    case Act::CloseBox: e2e::CloseWindow(w); break;
    case Act::AltF4: PressAltF4(w); break;
    case Act::Yes: return Answer(w, IDYES);
    case Act::No: return Answer(w, IDNO);
    case Act::Ok: return Answer(w, IDOK);
    case Act::Retry: return Answer(w, IDRETRY);
    case Act::Cancel: return Answer(w, IDCANCEL);
  }
  // The dialog acted: a box comes over it, it ends, or the process does.
  for (DWORD waited = 0; waited < e2e::DefaultTimeoutMs; waited += 20) {
    if (!setup.Running() || !IsWindow(w) || !IsWindowEnabled(w)) return true;
    Sleep(20);
  }
  return dialog;
}

// Holds "diradore.exe" open without sharing, as a running copy would.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { Release(); }
  bool Hold(const std::string& path) {
    handle_ = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  // Opens it for reading as another program would, letting others read and
  // write it but not delete it.
  bool Read(const std::string& path) {
    handle_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    return handle_ != INVALID_HANDLE_VALUE;
  }
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// ---- the scenarios ----
std::vector<Step> FreshScript(Act desktop) {
  return {{Dialog(DefaultProposal), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
          {DesktopQuestion, desktop}};
}
const std::string FreshHandOff = "\"{D}\\diradore.exe\" SETUP \"{S}\\\"";
const std::string UpdateHandOff = FreshHandOff + " /U";
const std::string OtherYearError = Error("The destination already contains program year 2022, not 2023.");
const std::string InUseBox = Box("Program Already Running", "Program already running on this or another computer.");
const std::string UpdateRequires = "UPDATE requires that the 2023 program be previously installed.";
const std::string ProgramNotStarted = Error(SystemText(ERROR_FILE_NOT_FOUND) + "\r\r\"{D}\\diradore.exe\"");
// A destination refused as typed, then the run cancelled.
std::vector<Step> RefusedScript() {
  return {{Dialog(DefaultProposal), Act::Install, "{D}"},
          {Error("Path is invalid, check for typos and try again"), Act::Ok},
          {Dialog("{D}"), Act::CancelDialog},
          {CancelQuestion, Act::Yes}};
}

std::vector<Scenario> Scenarios() {
  using D = Destination;
  using Dist = Distribution;
  return {
      // name, arguments, distribution, destination, script, exit, files, hand-off, key, start menu, desktop, remembered
      {"fresh_desktop_yes", "", Dist::Complete, D::Missing, FreshScript(Act::Yes), 0, true, FreshHandOff, true, true,
       true, true},
      {"fresh_desktop_no", "", Dist::Complete, D::Missing, FreshScript(Act::No), 0, true, FreshHandOff, true, true,
       false, true},
      {"update_same_year", "", Dist::Complete, D::Installed, {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 0,
       true, UpdateHandOff, true, true, false, true},
      {"update_older_yes", "", Dist::Complete, D::InstalledNewer,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {Proceed("New version (3.12) is older than installed version (3.20)."), Act::Yes}},
       0, true, UpdateHandOff, true, true, false, true},
      {"update_older_no", "", Dist::Complete, D::InstalledNewer,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {Proceed("New version (3.12) is older than installed version (3.20)."), Act::No},
        {Dialog("{D}"), Act::CancelDialog},
        {CancelQuestion, Act::Yes}},
       1, false, "", false, false, false, false},
      {"other_year_refused", "", Dist::Complete, D::OtherYear,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {OtherYearError, Act::Ok},
        {Dialog("{D}"), Act::IconOnly},  // Icon Only is refused the same way
        {OtherYearError, Act::Ok},
        {Dialog("{D}"), Act::CancelDialog},
        {CancelQuestion, Act::Yes}},
       1, false, "", false, false, false, false},
      {"icon_only", "", Dist::Complete, D::Installed,
       {{Dialog(DefaultProposal), Act::IconOnly, "{D}"}, {DesktopQuestion, Act::Yes}}, 0, false, "", false, true,
       true, true},
      {"icon_only_existing", "/X", Dist::Complete, D::Installed, {{Dialog(DefaultProposal), Act::IconOnly, "{D}"}},
       0, false, "", false, true, false, true},
      {"command_line_update_quoted_folder", "/U \"/D={D}\"", Dist::Complete, D::Installed,
       {{Dialog("{D}"), Act::Install}}, 0, true, FreshHandOff + " \"/U\" \"/D={D}\" /U", true, true, false, true},
      {"command_line_existing", "-x \"/D={D}\"", Dist::Complete, D::Installed, {{Dialog("{D}"), Act::Install}}, 0,
       true, FreshHandOff + " \"-x\" \"/D={D}\"", true, true, false, true},
      {"command_line_existing_missing_folder", "/X", Dist::Complete, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {Error(UpdateRequires), Act::Ok},
        {Dialog("{D}"), Act::AltF4},
        {CancelQuestion, Act::No},
        {Dialog("{D}"), Act::AltF4},
        {CancelQuestion, Act::Yes}},
       1, false, "", false, false, false, false},
      {"cancel_button", "", Dist::Complete, D::Missing,
       {{Dialog(DefaultProposal), Act::CancelDialog},
        {CancelQuestion, Act::No},
        {Dialog(DefaultProposal), Act::CancelDialog},
        {CancelQuestion, Act::Yes}},
       1, false, "", false, false, false, false},
      {"cancel_close_box", "", Dist::Complete, D::Missing,
       {{Dialog(DefaultProposal), Act::CloseBox, "{D}"},
        {CancelQuestion, Act::No},
        {Dialog("{D}"), Act::CloseBox},
        {CancelQuestion, Act::Yes}},
       1, false, "", false, false, false, false},
      {"in_use_retry", "", Dist::Complete, D::InUse,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {InUseBox, Act::Retry},
        {InUseBox, Act::Retry}},  // released before this second answer
       0, true, UpdateHandOff, true, true, false, true},
      {"in_use_cancel", "", Dist::Complete, D::InUse,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {InUseBox, Act::Cancel},
        {Error("Installation Aborted. \r"), Act::Ok}},
       1, false, "", false, false, false, true},
      {"missing_version_file", "", Dist::NoVersionFile, D::Missing,
       {{Error("{S}\\VERSION.DAT does not exist"), Act::Ok}}, 1, false, "", false, false, false, false},
      {"missing_archive", "", Dist::NoArchive, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
        {Error("Missing PAX File"), Act::Ok}},
       1, false, "", false, false, false, true},
      {"damaged_member", "", Dist::DamagedMember, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
        {Error("CRC MISMATCH \"{D}\\README.TXT\""), Act::Ok},
        {DesktopQuestion, Act::No}},
       2, true, FreshHandOff, true, true, false, true},
      // A directory offset that lands on other bytes of the archive, over an
      // installed copy: nothing is extracted or registered, the copy stays.
      {"directory_at_offset_0", "", Dist::DirectoryAtZero, D::Installed,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {Error("Damaged PAX File"), Act::Ok}},
       1, false, "", false, false, false, true},
      {"directory_in_member_data", "", Dist::DirectoryInMemberData, D::Installed,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {Error("Damaged PAX File"), Act::Ok}},
       1, false, "", false, false, false, true},
      {"directory_on_zeros", "", Dist::DirectoryOnZeros, D::Installed,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {Error("Damaged PAX File"), Act::Ok}},
       1, false, "", false, false, false, true},
      // An archive made in code page 932 installed where 1252 is the ANSI
      // code page: ソ.TXT is passed over, silently, the rest installs.
      {"member_named_in_code_page_932", "", Dist::KatakanaMember, D::Missing, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      {"program_missing_from_archive", "", Dist::NoProgram, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
        {ProgramNotStarted, Act::Ok},
        {DesktopQuestion, Act::No}},
       2, true, "", true, true, false, true},
      {"links_in_the_destination", "", Dist::Complete, D::Linked, {{Dialog(DefaultProposal), Act::Install, "{D}"}},
       0, true, UpdateHandOff, true, true, false, true},
      {"update_over_an_old_long_name", "", Dist::Complete, D::OldLongName,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 0, true, UpdateHandOff, true, true, false, true},
      // A refused choice that the user corrects is no failure of the run.
      {"refused_then_accepted", "", Dist::Complete, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "nowhere"},
        {Error("Path is invalid, check for typos and try again"), Act::Ok},
        {Dialog("nowhere"), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
        {DesktopQuestion, Act::No}},
       0, true, FreshHandOff, true, true, false, true},
      {"small_volume", "", Dist::Complete, D::SmallVolume,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {Proceed("Disk size is too small at only 64 KB"), Act::No},
        {Dialog("{D}"), Act::CancelDialog},
        {CancelQuestion, Act::Yes}},
       1, false, "", false, false, false, false},
      {"no_rights_for_the_uninstall_key", "", Dist::Complete, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
        {Error("Uninstall registration failed. Try Installing as Administrator"), Act::Ok},
        {DesktopQuestion, Act::Yes}},
       2, true, FreshHandOff, false, true, true, true, true},
      // An input/output error of the rename step, after the destination
      // dialog: the failure guard ends the run there, silently, exit code 1.
      // The reader of the stale list shares writing, so the archive's list
      // is written over it and applied; only its deletion fails.
      {"rename_list_cannot_be_deleted", "", Dist::Complete, D::RenameListHeld,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 1, true, "", false, false, false, true},
      {"japanese_folder_names", "", Dist::JapaneseNames, D::Japanese, FreshScript(Act::Yes), 0, true, FreshHandOff,
       true, true, true, true},
      {"japanese_125_character_destination", "", Dist::JapaneseNames, D::JapaneseDeep, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      {"japanese_case_only_long_name", "", Dist::JapaneseCaseOnly, D::Japanese, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      // And one made in code page 1252 where 932 is: café.txt is passed over.
      {"japanese_member_named_in_code_page_1252", "", Dist::AccentedMember, D::Missing, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      // The field is read and judged whole: with its backslash, the first
      // leaves room for the archive's longest name within 259 characters and
      // is installed into as typed; the second is one character too long and
      // refused, and nothing is created (neither its first folder nor the
      // folder of the text cut at 260 bytes).
      {"japanese_240_character_destination", "", Dist::JapaneseNames, D::Japanese240, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      {"japanese_241_character_destination", "", Dist::JapaneseNames, D::Japanese241, RefusedScript(), 1, false, "",
       false, false, false, false},
      // Windows takes COM¹ and LPT² for ports: the members are passed over.
      {"superscript_port_members", "", Dist::SuperscriptPorts, D::Missing, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      {"destination_over_260_characters", "", Dist::Complete, D::TooLong, RefusedScript(), 1, false, "", false, false,
       false, false},
      // The UTF-8 code page: the superscript ports are two bytes each, and
      // passed over; a folder's characters are counted, not its bytes (125
      // characters, 365 bytes).
      {"utf8_superscript_port_members", "", Dist::Utf8Names, D::Missing, FreshScript(Act::No), 0, true, FreshHandOff,
       true, true, false, true},
      {"utf8_125_character_destination", "", Dist::Utf8Names, D::Utf8Deep, FreshScript(Act::No), 0, true,
       FreshHandOff, true, true, false, true},
      {"renames_never_replace_members", "", Dist::RenameClashes, D::Installed,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 0, true, UpdateHandOff, true, true, false, true},
      // FAT numbers a file anew when it is renamed to a longer name (the
      // test build's seam): a member keeps its place all the same.
      {"renames_never_replace_members_numbered_as_on_fat", "", Dist::RenameClashes, D::Installed,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 0, true, UpdateHandOff, true, true, false, true, false,
       true},
      // A fresh install into a folder that was not empty: the user's own
      // "Read Me.txt" stays, and the read-me keeps its short name.
      {"fresh_install_keeps_the_users_files", "", Dist::Complete, D::UsersFiles,
       {{Dialog(DefaultProposal), Act::Install, "{D}"},
        {Proceed("The directory you selected is not empty\r\r{D}\\"), Act::Yes},
        {DesktopQuestion, Act::No}},
       0, true, FreshHandOff, true, true, false, true},
      // An update whose long-named member fails its CRC: last year's file
      // under the long name keeps its content, the member its short name.
      {"update_with_a_damaged_long_named_member", "", Dist::DamagedLongNamed, D::OldLongName,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {Error("CRC MISMATCH \"{D}\\LONGNA~1.TXT\""), Act::Ok}}, 2,
       true, UpdateHandOff, true, true, false, true},
      // Symbolic links to empty folders outside under a member's name and a
      // long name: the folders stay. Wine reaches only a Unix link's target,
      // so the links stay too: the member is reported, the long name not
      // restored.
      {"folder_links_in_the_destination", "", Dist::WithTool, D::FolderLinks,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {Error(SystemText(ERROR_ACCESS_DENIED)), Act::Ok}}, 2, true,
       UpdateHandOff, true, true, false, true},
      // A viewer that shares reading and writing does not keep the file
      // from being updated.
      {"read_me_open_in_a_viewer", "", Dist::Complete, D::ReadMeOpen, {{Dialog(DefaultProposal), Act::Install, "{D}"}},
       0, true, UpdateHandOff, true, true, false, true},
      // A program that holds a file without sharing: the system's own reason,
      // which points at that program, and the file still ends read-only.
      {"tool_held_without_sharing", "", Dist::WithTool, D::ToolHeld,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {Error(SystemText(ERROR_SHARING_VIOLATION)), Act::Ok}}, 2,
       true, UpdateHandOff, true, true, false, true},
      {"program_a_link_to_a_read_only_file", "", Dist::Complete, D::ProgramLinkedReadOnly,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 0, true, UpdateHandOff, true, true, false, true},
      {"update_over_read_only_program_files", "", Dist::Complete, D::InstalledReadOnly,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}}, 0, true, UpdateHandOff, true, true, false, true},
      // Archives of 2 GiB and more, sparse: data that crosses the 2 GiB line
      // and a directory above it are read like any other; data that starts
      // on it lies beyond what an archive may hold, and nothing is extracted.
      {"member_across_2_GiB", "", Dist::LibraryAcross2GiB, D::Missing, FreshScript(Act::No), 0, true, FreshHandOff,
       true, true, false, true},
      {"member_at_2_GiB", "", Dist::LibraryAt2GiB, D::Missing,
       {{Dialog(DefaultProposal), Act::Install, "{D}"}, {CreateQuestion("{D}"), Act::Yes},
        {Error("Damaged PAX File"), Act::Ok}},
       1, false, "", false, false, false, true},
  };
}

class WholeRun : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    startMenuLink_ = SpecialFolder(CSIDL_COMMON_PROGRAMS) + "\\Tarn-Etc\\" + ShortcutName;
    desktopLink_ = SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + ShortcutName;
    CleanUp();
  }
  void TearDown() override {
    CleanUp();
    CoUninitialize();
  }
  // What one run leaves behind, so that the next starts from nothing.
  void CleanUp() const {
    UnlockUninstallKey();
    DeleteUninstallKey();
    DeleteFileA(startMenuLink_.c_str());
    DeleteFileA(desktopLink_.c_str());
    WriteProfileStringA("TARN-ETC", "TY_23", nullptr);  // only this year's key: other tests share the profile
  }

  std::string startMenuLink_, desktopLink_;
};

TEST_P(WholeRun, AsTheUserMeetsIt) {
  const Scenario& scenario = GetParam();
  const std::string name = scenario.name;
  // Links to folders go first, by themselves: removing the tree would
  // remove the folders they point to and leave the links.
  auto removeFolderLinks = [&] {
    std::vector<std::string> links;
    for (const char* link : FolderLinkNames)
      links.push_back(e2e::ScratchRoot() + "\\whole_" + name + "\\Tarn Dest\\" + link);
    RemoveSymbolicLinks(links);
  };
  if (scenario.destination == Destination::FolderLinks) removeFolderLinks();
  RemoveTree(e2e::ScratchRoot() + "\\whole_" + name);
  e2e::Folder dist = e2e::Folder::Fresh("whole_" + name);
  dist.CopySetup();
  if (scenario.distribution != Distribution::NoVersionFile) dist.Write("VERSION.DAT", SetupVersion);
  if (scenario.distribution != Distribution::NoArchive) {
    ASSERT_TRUE(WriteArchive(dist.File("23one.pax"), scenario.distribution)) << dist.File("23one.pax");
  }

  // The destination, with a blank in its name.
  std::string destination = dist.File("Tarn Dest");
  if (scenario.destination == Destination::SmallVolume) {
    const char* small = getenv("TARN_FULL_DISK_FOLDER");
    if (!small) GTEST_SKIP() << "no small drive (mounting a tmpfs needs root)";
    destination = std::string(small) + "Tarn Dest";
    RemoveTree(destination);
  }
  // Destinations of a code page of their own below C:\, whose first folder
  // (`ownParent`) goes before and after the run.
  std::string ownParent;
  switch (scenario.destination) {
    case Destination::Japanese: destination = JapaneseDestination, ownParent = JapaneseParent; break;
    case Destination::JapaneseDeep: destination = JapaneseDeepDestination, ownParent = JapaneseDeepParent; break;
    case Destination::Japanese240: destination = AlphaDestination(35), ownParent = AlphaParent; break;
    case Destination::Japanese241: destination = AlphaDestination(36), ownParent = AlphaParent; break;
    case Destination::Utf8Deep: destination = Utf8DeepDestination, ownParent = Utf8DeepParent; break;
    case Destination::TooLong: destination += "\\" + std::string(300 - destination.size() - 1, 'x'); break;
    default: break;
  }
  const bool japanese = scenario.destination == Destination::Japanese ||
                        scenario.destination == Destination::JapaneseDeep ||
                        scenario.destination == Destination::Japanese240 ||
                        scenario.destination == Destination::Japanese241;
  const bool utf8 = scenario.distribution == Distribution::Utf8Names;
  if (japanese) {
    ASSERT_EQ(GetACP(), 932u) << "the Japanese rows need the ja_JP.UTF-8 locale (LANG and LC_ALL) under Wine";
  } else if (utf8) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the UTF-8 rows need the hi_IN.UTF-8 locale (LANG and LC_ALL) under Wine";
  } else if (scenario.distribution == Distribution::SuperscriptPorts ||
             scenario.distribution == Distribution::KatakanaMember) {
    ASSERT_EQ(GetACP(), 1252u) << "the row's member names are judged in code page 1252";
  } else if (scenario.distribution == Distribution::AccentedMember) {
    ASSERT_EQ(GetACP(), 932u) << "the row's member names are judged in code page 932";
  }
  if (!ownParent.empty()) RemoveTree(ownParent);
  if (scenario.destination == Destination::Japanese) {
    ASSERT_TRUE(CreateDirectoryA(JapaneseParent.c_str(), nullptr));
  }
  HeldFile held;
  if (scenario.destination != Destination::Missing && scenario.destination != Destination::SmallVolume &&
      scenario.destination != Destination::TooLong && ownParent.empty()) {
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    const bool otherYear = scenario.destination == Destination::OtherYear;
    const bool newer = scenario.destination == Destination::InstalledNewer;
    if (scenario.destination == Destination::UsersFiles) {
      dist.Write("Tarn Dest\\Read Me.txt", UsersReadMeText);
    } else {
      dist.Write("Tarn Dest\\VERSION.DAT",
                 otherYear ? "2022\r\n1\r\n0\r\n" : newer ? "2023\r\n3\r\n20\r\n" : SetupVersion);
      dist.Write(scenario.destination == Destination::OldLongName ? "Tarn Dest\\SETUP.INI" : "Tarn Dest\\SETUP.DAT", "");
    }
    if (scenario.destination == Destination::InUse) {
      ASSERT_TRUE(held.Hold(destination + "\\diradore.exe"));
    }
    if (scenario.destination == Destination::OldLongName) {
      dist.Write("Tarn Dest\\Long Name File.txt", OldLongNameText);
      SetFileAttributesA((destination + "\\Long Name File.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    if (scenario.destination == Destination::Linked) {
      for (const PlantedLink& link : PlantedLinks) {
        const std::string outside = OutsideFile(dist, link), at = destination + "\\" + link.name;
        dist.Write(std::string("outside ") + link.name, "outside");
        if (link.hard) {
          ASSERT_TRUE(CreateHardLinkA(at.c_str(), outside.c_str(), nullptr)) << at;
          if (link.readOnly) SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_READONLY);
        } else {
          ASSERT_TRUE(MakeSymbolicLink(outside, at)) << at;
        }
      }
    }
    if (scenario.destination == Destination::FolderLinks) {
      for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(CreateDirectoryA(dist.File(OutsideFolders[k]).c_str(), nullptr));
        ASSERT_TRUE(MakeSymbolicLink(dist.File(OutsideFolders[k]), destination + "\\" + FolderLinkNames[k]))
            << FolderLinkNames[k];
      }
    }
    if (scenario.destination == Destination::RenameListHeld) {
      dist.Write("Tarn Dest\\LONGNAME.$$$", "");
      ASSERT_TRUE(held.Read(destination + "\\LONGNAME.$$$"));
    }
    if (scenario.destination == Destination::ReadMeOpen) {
      dist.Write("Tarn Dest\\README.TXT", "Last year's read-me.\r\n");
      ASSERT_TRUE(held.Read(destination + "\\README.TXT"));
    }
    if (scenario.destination == Destination::ToolHeld) {
      dist.Write("Tarn Dest\\TOOL.EXE", "Last year's tool.\r\n");
      ASSERT_TRUE(held.Hold(destination + "\\TOOL.EXE"));
    }
    if (scenario.destination == Destination::InstalledReadOnly) {
      for (const char* program : {"diradore.exe", "TARNCORE.DLL"}) {
        dist.Write(std::string("Tarn Dest\\") + program, "last year's");
        SetFileAttributesA((destination + "\\" + program).c_str(), FILE_ATTRIBUTE_READONLY);
      }
    }
    if (scenario.destination == Destination::ProgramLinkedReadOnly) {
      dist.Write("outside diradore.exe", "outside");
      SetFileAttributesA(dist.File("outside diradore.exe").c_str(), FILE_ATTRIBUTE_READONLY);
      ASSERT_TRUE(MakeSymbolicLink(dist.File("outside diradore.exe"), destination + "\\diradore.exe"));
    }
  }
  if (scenario.denyRegistration) {
    ASSERT_TRUE(LockUninstallKey()) << "the uninstall key could not be locked";
  }

  auto fill = [&](const std::string& text) {
    return Replace(Replace(text, "{D}", destination), "{S}", dist.Path());
  };

  // The run, step by step, as long as it goes as the script expects. The
  // seam's switch goes to setup.exe alone, in the environment it starts with.
  if (scenario.fatNumbering) SetEnvironmentVariableA("TARN_SEAM_FAT_NUMBERING", "1");
  e2e::SetupProcess setup(dist.Path(), scenario.arguments.empty() ? "" : " " + fill(scenario.arguments));
  SetEnvironmentVariableA("TARN_SEAM_FAT_NUMBERING", nullptr);
  ASSERT_TRUE(setup.Started());
  std::vector<std::string> seen, expected;
  int boxesOfInUse = 0;
  for (const Step& step : scenario.script) {
    expected.push_back(fill(step.seen));
    HWND w = NextWindow(setup);
    if (!w) break;
    seen.push_back(Describe(w));
    if (seen.back() != expected.back()) break;
    if (step.seen == InUseBox && ++boxesOfInUse == 2) held.Release();
    ASSERT_TRUE(Perform(setup, w, step, fill(step.typed))) << name << ": " << e2e::DescribeWindow(w);
  }
  // Nothing more asks the user.
  if (seen == expected) {
    if (HWND w = NextWindow(setup)) seen.push_back(Describe(w));
  }
  EXPECT_EQ(seen, expected) << name;
  EXPECT_EQ(setup.WaitForExit(), scenario.exitCode) << name;
  held.Release();

  // The files. The long names hold this year's texts, and no short-named
  // copy is left (Windows keeps an open read-me from being renamed, Wine may
  // not), except where a long name holds what no member may replace: a
  // user's own file on a fresh install, an older file that a damaged member
  // would have replaced, a link to a folder that cannot be removed.
  const bool readMeOpen = scenario.destination == Destination::ReadMeOpen;
  const bool usersFiles = scenario.destination == Destination::UsersFiles;
  const bool readMeRenamed = scenario.installed && !usersFiles && !(readMeOpen && Exists(destination + "\\README.TXT"));
  const bool renamed = scenario.installed && scenario.distribution != Distribution::DamagedLongNamed &&
                       scenario.destination != Destination::FolderLinks;
  EXPECT_EQ(Exists(destination + "\\Read Me.txt"), readMeRenamed || usersFiles) << name;
  EXPECT_EQ(Exists(destination + "\\TARNCORE.DLL"), scenario.installed) << name;
  EXPECT_EQ(Exists(destination + "\\LONGNAME.$$$"), scenario.destination == Destination::RenameListHeld) << name;
  EXPECT_EQ(ReadFileText(destination + "\\Long Name File.txt"),
            renamed ? NewLongNameText : scenario.destination == Destination::OldLongName ? OldLongNameText : "")
      << name;
  EXPECT_EQ(Exists(destination + "\\LONGNA~1.TXT"), scenario.installed && !renamed) << name;
  EXPECT_EQ(Exists(destination + "\\README.TXT"), scenario.installed && !readMeRenamed) << name;
  if (usersFiles) {
    EXPECT_EQ(ReadFileText(destination + "\\Read Me.txt"), UsersReadMeText) << name;
  }
  if (scenario.distribution == Distribution::DamagedLongNamed) {
    EXPECT_EQ(ReadFileText(destination + "\\LONGNA~1.TXT"), "A long name, This year's.\r\n") << name;
  }
  if (scenario.destination == Destination::FolderLinks) {
    // The folders the links point to are there, empty, and the links too.
    for (const char* folder : OutsideFolders) {
      EXPECT_EQ(GetFileAttributesA(dist.File(folder).c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY}) << folder;
      EXPECT_EQ(FolderListing(dist.File(folder)), std::vector<std::string>{}) << folder;
    }
  }
  // No scratch file is left behind, whatever failed.
  WIN32_FIND_DATAA scratch;
  HANDLE search = FindFirstFileA((destination + "\\~*.TMP").c_str(), &scratch);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE) << name << ": " << scratch.cFileName;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  if (scenario.distribution == Distribution::JapaneseCaseOnly) {
    // Each member under its own name, the case of ソ.TXT's included.
    const std::vector<std::string> listing = FolderListing(destination);
    for (const std::string& member : CaseOnlyMembers) {
      EXPECT_EQ(ReadFileText(destination + "\\" + member), member);
      EXPECT_EQ(std::count(listing.begin(), listing.end(), member), 1) << member;
    }
  }
  if (scenario.distribution == Distribution::KatakanaMember ||
      scenario.distribution == Distribution::AccentedMember) {
    // Every other member, and nothing else: not the member under any name,
    // nor a folder of its first character (ƒ in 1252), nor a file beside
    // the destination.
    EXPECT_EQ(FolderListing(destination),
              (std::vector<std::string>{"DIRADORE.EXE", "Long Name File.txt", "Read Me.txt", "TARNCORE.DLL",
                                        "diradore.log", "diradore.seen"}));
    EXPECT_EQ(FolderListing(dist.Path()),
              (std::vector<std::string>{"23one.pax", "TARN.INI", "Tarn Dest", "VERSION.DAT", "setup.exe"}));
  }
  if (scenario.distribution == Distribution::RenameClashes) {
    for (const auto& [file, content] : ClashesAfterwards) EXPECT_EQ(ReadFileText(destination + "\\" + file), content) << file;
  }
  if (scenario.destination == Destination::ToolHeld) {
    EXPECT_EQ(ReadFileText(destination + "\\TOOL.EXE"), "") << "as the holder left it";
    EXPECT_EQ(GetFileAttributesA((destination + "\\TOOL.EXE").c_str()) & FILE_ATTRIBUTE_READONLY,
              DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (scenario.destination == Destination::ProgramLinkedReadOnly) {
    const std::string outside = dist.File("outside diradore.exe");
    EXPECT_EQ(ReadFileText(outside), "outside");
    EXPECT_EQ(GetFileAttributesA(outside.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              DWORD{FILE_ATTRIBUTE_READONLY});
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  if (scenario.destination == Destination::Linked) {
    // The files outside are untouched, content and attributes.
    for (const PlantedLink& link : PlantedLinks) {
      EXPECT_EQ(ReadFileText(OutsideFile(dist, link)), "outside") << link.name;
      EXPECT_EQ(GetFileAttributesA(OutsideFile(dist, link).c_str()) & FILE_ATTRIBUTE_READONLY,
                link.readOnly ? DWORD{FILE_ATTRIBUTE_READONLY} : 0u)
          << link.name;
    }
  }
  // A destination refused for its length leaves no folder behind, and none
  // was made of its text cut to 260 bytes.
  if (scenario.destination == Destination::Japanese240 || scenario.destination == Destination::Japanese241) {
    EXPECT_FALSE(Exists(AlphaCut)) << name;
  }
  if (scenario.destination == Destination::Japanese241) {
    EXPECT_FALSE(Exists(AlphaParent)) << name;
  }
  if (scenario.destination == Destination::TooLong) {
    EXPECT_FALSE(Exists(dist.File("Tarn Dest"))) << name;
  }
  if (scenario.destination == Destination::Installed && !scenario.installed) {
    // The installed copy is as it was.
    EXPECT_EQ(FolderListing(destination), (std::vector<std::string>{"SETUP.DAT", "VERSION.DAT"})) << name;
    EXPECT_EQ(ReadFileText(destination + "\\VERSION.DAT"), SetupVersion) << name;
  }
  if (scenario.installed) {
    if (scenario.distribution != Distribution::NoProgram) {
      EXPECT_EQ(GetFileAttributesA((destination + "\\diradore.exe").c_str()) & FILE_ATTRIBUTE_READONLY,
                DWORD{FILE_ATTRIBUTE_READONLY})
          << name;
    }
    for (const std::string& port : PortMembers) EXPECT_FALSE(Exists(destination + "\\" + port)) << name;
    for (const std::string& port : Utf8PortMembers) EXPECT_FALSE(Exists(destination + "\\" + port)) << name;
    if (const std::string* longNames = LongNamesOf(scenario.distribution)) {
      for (const std::string* longName = longNames; longName != longNames + 2; ++longName)
        EXPECT_EQ(ReadFileText(destination + "\\" + *longName), *longName) << name;
      EXPECT_FALSE(Exists(destination + "\\SOFUTO.TXT")) << name;
      EXPECT_FALSE(Exists(destination + "\\HYOJI.TXT")) << name;
    }
    // The library is the archive's, wherever its data lay, and read-only,
    // also over last year's read-only copy.
    const Bytes library = Library();
    EXPECT_EQ(ReadFileText(destination + "\\TARNCORE.DLL"), std::string(library.begin(), library.end())) << name;
    EXPECT_EQ(GetFileAttributesA((destination + "\\TARNCORE.DLL").c_str()) & FILE_ATTRIBUTE_READONLY,
              DWORD{FILE_ATTRIBUTE_READONLY})
        << name;
    const std::string readMe = ReadFileText(destination + (readMeRenamed ? "\\Read Me.txt" : "\\README.TXT"));
    EXPECT_EQ(readMe, scenario.distribution == Distribution::DamagedMember ? "Tarn-Etc, The sample product.\r\n"
                                                                           : "Tarn-Etc, the sample product.\r\n");
  }
  // The hand-off: one start, with this command line, in the destination.
  const std::string log = ReadFileText(destination + "\\diradore.log");
  if (scenario.handOff.empty()) {
    EXPECT_EQ(log, "") << name;
  } else {
    EXPECT_EQ(log, "command: " + fill(scenario.handOff) + "\r\ndirectory: " + destination + "\r\n") << name;
    // While the installed program ran, neither the uninstall entry nor the
    // Start-menu shortcut of this year existed: both come after the hand-off
    // (the locked key of a run without rights is the test's own).
    const std::string seen = ReadFileText(destination + "\\diradore.seen");
    EXPECT_EQ(seen.rfind("while running:\r\n", 0), 0u) << name;
    EXPECT_EQ(seen.find(std::string("shortcut: ") + ShortcutName), std::string::npos) << name << ": " << seen;
    if (!scenario.denyRegistration) {
      EXPECT_EQ(seen.find("uninstall key: Tarn-Etc for 2023"), std::string::npos) << name << ": " << seen;
    }
  }

  // The registry.
  EXPECT_EQ(UninstallKeyExists() && UninstallValue("DisplayName") != "(missing)", scenario.uninstallKey) << name;
  EXPECT_FALSE(UninstallKeyExists(KEY_WOW64_64KEY)) << name << ": the key is in the 64-bit view";
  if (scenario.uninstallKey) {
    EXPECT_EQ(UninstallValue("DisplayName"), "Tarn-Etc for 2023");
    EXPECT_EQ(UninstallValue("UninstallString"), "\"" + destination + "\\diradore.exe\" UNINSTALL");
    EXPECT_EQ(UninstallValue("InstallLocation"), destination + "\\");
    EXPECT_EQ(UninstallValue("DisplayIcon"), destination + "\\diradore.exe");
  }

  // The shortcuts point at the installed program.
  const Shortcut startMenu = ReadShortcut(startMenuLink_), desktop = ReadShortcut(desktopLink_);
  EXPECT_EQ(startMenu.loaded, scenario.startMenu) << name;
  EXPECT_EQ(desktop.loaded, scenario.desktop) << name;
  if (startMenu.loaded) {
    EXPECT_EQ(startMenu.path, destination + "\\diradore.exe");
    EXPECT_EQ(startMenu.workingDirectory, destination);
  }
  if (desktop.loaded) {
    EXPECT_EQ(desktop.path, destination + "\\diradore.exe");
  }

  // The remembered destination, in TARN.INI beside setup.exe and in the system profile.
  char value[1024] = {};
  GetPrivateProfileStringA("TARN-ETC", "TY_23", "", value, sizeof value, dist.File("TARN.INI").c_str());
  EXPECT_EQ(std::string(value), scenario.remembered ? destination : "") << name;
  GetProfileStringA("TARN-ETC", "TY_23", "", value, sizeof value);
  EXPECT_EQ(std::string(value), scenario.remembered ? destination : "") << name;

  if (scenario.destination == Destination::SmallVolume) RemoveTree(destination);
  if (!ownParent.empty()) RemoveTree(ownParent);
  if (scenario.destination == Destination::FolderLinks) removeFolderLinks();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WholeRun, ::testing::ValuesIn(Scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& row) { return std::string(row.param.name); });

}  // namespace
