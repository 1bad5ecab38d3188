#include "names.h"

#include <cstring>

namespace tarn {

namespace {

bool OnlyBlanksFrom(const char* p) {
  while (*p != '\0' && static_cast<unsigned char>(*p) <= ' ') ++p;
  return *p == '\0';
}

}  // namespace

ProductNames NamesForYear(std::string_view year) {
  ProductNames n;
  n.ProductYear = std::string(year);
  n.YearSuffix = year.size() > 2 ? std::string(year.substr(2, 2)) : std::string();
  n.ProfileKey = "TY_" + n.YearSuffix;
  n.DisplayName = "Tarn-Etc for " + n.ProductYear;
  n.DefaultFolderName = "tarnetc.w" + n.YearSuffix;
  n.ArchiveName = n.YearSuffix + "one.pax";
  return n;
}

bool IsUsableVersionText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

bool IsUsableYearText(std::string_view year, const CodePageTraits& codePage) {
  if (year.empty()) return true;
  // The shortcut's name takes the year whole, so a separator, a colon, a
  // wildcard or a control character shows up as a name that is not plain.
  // ".." and a device name are refused outright, wherever the year may go.
  if (year.find("..") != std::string_view::npos || IsDeviceName(year, codePage)) return false;
  const ProductNames names = NamesForYear(year);
  const std::string shortcut = names.DisplayName + ".lnk";
  // A year too long for the shortcut or the Uninstall entry's key would
  // leave a run half made.
  const std::string uninstallKey = "HKEY_LOCAL_MACHINE\\" + std::string(UninstallKeyParent) + names.DisplayName;
  if (CharacterCount(shortcut, codePage.isLeadByte) > MaxFileNameLength ||
      CharacterCount(uninstallKey, codePage.isLeadByte) > MaxKeyNameLength)
    return false;
  return IsPlainFileName(shortcut, codePage) && IsPlainFileName(names.DefaultFolderName, codePage) &&
         IsPlainFileName(names.ArchiveName, codePage);
}

std::vector<std::string> SplitArguments(const char* commandLine) {
  std::vector<std::string> words;
  const char* p = commandLine ? commandLine : "";
  bool first = true;
  for (;;) {
    // Blanks and control characters separate words; a pair of quotes at the
    // start of a word is skipped, so "" alone gives no word. A quote left
    // open at the end of the line encloses nothing either: it gives no word,
    // not an empty one that the hand-off would pass on as "".
    for (;;) {
      while (*p != '\0' && static_cast<unsigned char>(*p) <= ' ') ++p;
      if (p[0] == '"' && p[1] == '"') p += 2;
      else if (p[0] == '"' && OnlyBlanksFrom(p + 1)) p += std::strlen(p);
      else break;
    }
    if (*p == '\0') break;
    std::string word;
    while (static_cast<unsigned char>(*p) > ' ') {
      if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') word += *p++;
        if (*p != '\0') ++p;
      } else {
        word += *p++;
      }
    }
    if (first) first = false;  // the program's own path
    else words.push_back(std::move(word));
  }
  return words;
}

CommandLineOptions ParseOptions(const std::vector<std::string>& arguments) {
  CommandLineOptions options;
  for (const std::string& raw : arguments) {
    std::string_view arg = raw;
    while (!arg.empty() && static_cast<unsigned char>(arg.front()) <= ' ') arg.remove_prefix(1);
    while (!arg.empty() && static_cast<unsigned char>(arg.back()) <= ' ') arg.remove_suffix(1);
    if (arg.empty()) continue;
    if (arg.front() == '-' || arg.front() == '/') arg.remove_prefix(1);
    if (arg.empty()) continue;
    char letter = arg.front();
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    switch (letter) {
      case 'D':
        if (arg.size() >= 2 && arg[1] == '=') options.forcedDestination = std::string(arg.substr(2, 255));
        break;
      case 'U': options.kind = InstallKindValue::Update; break;
      case 'X': options.kind = InstallKindValue::Existing; break;
      default: break;
    }
  }
  return options;
}

std::string WithTrailingSlash(std::string_view path, LeadBytePredicate isLeadByte) {
  std::string result(path);
  if (!result.empty() && !EndsWithBackslash(result, isLeadByte)) result += '\\';
  return result;
}

std::string Quoted(std::string_view text) {
  if (!text.empty() && text.front() == '"') return std::string(text);
  std::string result;
  result.reserve(text.size() + 2);
  result += '"';
  result += text;
  result += '"';
  return result;
}

}  // namespace tarn
