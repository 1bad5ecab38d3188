// The product's naming and text rules that need no Windows: year-based
// names, command-line splitting and options, path text rules, sizes,
// version texts and what counts as a plain file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paths.h"

namespace tarn {

// Every name derived from the program year text.
struct ProductNames {
  std::string ProductYear;        // the year text, unchanged
  std::string YearSuffix;         // its 3rd and 4th characters (fewer if short)
  std::string ProfileKey;         // "TY_" + YearSuffix
  std::string DisplayName;        // "Tarn-Etc for " + ProductYear
  std::string DefaultFolderName;  // "tarnetc.w" + YearSuffix
  std::string ArchiveName;        // YearSuffix + "one.pax"
};
ProductNames NamesForYear(std::string_view year);

// True for a year text that can serve as part of the names made from it
// (the shortcut "Tarn-Etc for " + year + ".lnk", the default folder, the
// archive, the registry keys): no control character, none of \ / : * ? " < >
// |, no "..", not a device name itself, and every file or folder name made
// from it a plain one (so "20." is refused: its folder would lose the dot).
// An empty text, which keeps the default year, and a trailing blank are fine.
// The shortcut's file name and the Uninstall entry's key name, both made of
// the year, must also fit their limits (MaxFileNameLength, MaxKeyNameLength
// characters). Characters and devices of the code page (see IsPlainFileName).
bool IsUsableYearText(std::string_view year, const CodePageTraits& codePage);
// True for a version line without control characters (codes 0 to 31).
bool IsUsableVersionText(std::string_view text);

// The platform's standard argument splitting of a raw command line. The
// first word (the program's own path) is skipped. Words are separated by
// characters of code 32 or less; a double-quoted stretch may hold them and
// its quote characters are dropped; an empty pair of quotes gives no word,
// nor does a quote left open with nothing but blanks after it.
std::vector<std::string> SplitArguments(const char* commandLine);

enum class InstallKindValue : std::uint8_t { Unset = 0, Fresh = 1, Update = 2, Existing = 3 };

struct CommandLineOptions {
  std::string forcedDestination;  // at most 255 characters
  InstallKindValue kind = InstallKindValue::Unset;
};
// The option rules: D=folder, U, X, each with an optional "-" or "/".
CommandLineOptions ParseOptions(const std::vector<std::string>& arguments);

// Backslash appended unless the text is empty or already ends in one.
// `isLeadByte` tells the lead bytes of the code page's double-byte
// characters: a backslash that is a trail byte does not count.
std::string WithTrailingSlash(std::string_view path, LeadBytePredicate isLeadByte = nullptr);

// Text in double quotes unless it already starts with one.
std::string Quoted(std::string_view text);

// Bytes as "1.4 KB": at most one decimal, truncated, units of 1024.
std::string FormatSize(std::int64_t bytes);

// True when `a` sorts before `b` byte by byte (unsigned), a leading part
// before the longer text.
bool VersionTextLess(std::string_view a, std::string_view b);

// A remembered value of 3 characters or fewer is a bare drive: backslash
// (when missing) and the default folder name are appended. Characters and
// the backslash as `isLeadByte` splits the text.
std::string ApplyShortValueRule(std::string_view value, std::string_view defaultFolderName,
                                LeadBytePredicate isLeadByte = nullptr);

// True for a name that Windows writes as a plain file in the folder it is
// joined to: not empty, not "." or "..", no \ / : * ? " < > | or control
// characters (1..31), not ending in a dot or blank, and not a device name
// (CON, PRN, AUX, NUL, COM0-9, LPT0-9 (also with the code page's superscript
// 1, 2, 3), CONIN$, CONOUT$ in any case, also with
// an extension or trailing blanks). The name is judged by the characters of
// `codePage`: a trail byte 0x5C of a double-byte character is no backslash,
// and a lead byte without a trail byte after it makes the name one that
// Windows would alter. Its length is not judged here.
bool IsPlainFileName(std::string_view name, const CodePageTraits& codePage);
// The same rule without the device names: what any file name of a folder
// looks like. A device name is well formed, and still no plain file name.
bool IsWellFormedFileName(std::string_view name, const CodePageTraits& codePage);
// True for a name that Windows maps to a device in every folder (the device
// names above), whatever follows a dot, blanks before the dot ignored.
bool IsDeviceName(std::string_view name, const CodePageTraits& codePage);

// The limits below are in characters, as Windows counts them once it has
// turned the ANSI text into wide text; a double-byte character is one.
// The longest path a file may have: MAX_PATH less the terminating zero.
constexpr std::size_t MaxPathLength = 259;
// No file name can be longer (one path component).
constexpr std::size_t MaxFileNameLength = 255;
// No registry key's name can be longer: its whole path from the root key,
// "HKEY_LOCAL_MACHINE\" included.
constexpr std::size_t MaxKeyNameLength = 255;
// The key that the installation's Uninstall entry is made in, below
// HKEY_LOCAL_MACHINE; the entry's own key is named DisplayName.
constexpr std::string_view UninstallKeyParent = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The folder names of a path below its drive root "X:\", in order; one
// trailing backslash adds no empty name ("C:\A\B\" gives A and B). A text
// without a drive root is split whole. `isLeadByte` as for WithTrailingSlash:
// a trail byte is never taken for a backslash.
std::vector<std::string_view> FolderNames(std::string_view path, LeadBytePredicate isLeadByte = nullptr);

// True for a destination that can hold the installation: it starts with a
// drive root "X:\" (or is the bare "X:"), each folder below it is a plain
// file name (so no trailing blank or dot, no device name, no empty name from
// a doubled backslash), and the path with its trailing backslash leaves room
// for a name of `reserve` characters within MaxPathLength characters.
bool IsUsableDestination(std::string_view destination, std::size_t reserve, const CodePageTraits& codePage);

}  // namespace tarn
