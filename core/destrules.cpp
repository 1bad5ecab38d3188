/*
 * Formats byte counts as text, and completes or checks destination paths. A destination, taken
 * with a trailing backslash, must start at a drive root and fit the length limit; it is then cut
 * into folder names, each tested as a plain file name. The lead-byte predicate keeps a double-byte
 * character's trail byte from counting as a separator.
 */
#include "names.h"

namespace tarn {

std::string FormatSize(std::int64_t bytes) {
  static const char* const SizeUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  std::int64_t v = bytes * 10;  // tenths of the current unit
  int i = 0;
  // 10240 tenths make 1024 units: 1536 bytes start as 15360, one division leaves 15, printed as
  // "1.5 KB". Remainders are dropped.
  while (v >= 10240 && i < 4) {
    v /= 1024;
    ++i;
  }
  std::string text = std::to_string(v / 10);
  if (v % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + v % 10);
  }
  text += ' ';
  text += SizeUnits[i];
  return text;
}

bool VersionTextLess(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

std::string ApplyShortValueRule(std::string_view value, std::string_view defaultFolderName,
                                LeadBytePredicate isLeadByte) {
  std::string result(value);
  if (CharacterCount(result, isLeadByte) <= 3) {
    if (!EndsWithBackslash(result, isLeadByte)) result += '\\';
    result += defaultFolderName;
  }
  return result;
}

// The names are views into `path`, whose storage must outlive them. A doubled backslash yields an
// empty name, which IsUsableDestination refuses.
std::vector<std::string_view> FolderNames(std::string_view path, LeadBytePredicate isLeadByte) {
  std::vector<std::string_view> names;
  std::size_t start = StartsWithDriveRoot(path, isLeadByte) ? 3 : 0;
  if (start == path.size()) return names;
  // A double-byte character is never a separator, whatever its trail byte.
  for (std::size_t i = start, width; i < path.size(); i += width) {
    width = CharacterWidth(path, i, isLeadByte);
    if (width == 1 && path[i] == '\\') {
      names.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < path.size()) names.push_back(path.substr(start));
  return names;
}

bool IsUsableDestination(std::string_view destination, std::size_t reserve, const CodePageTraits& codePage) {
  const std::string path = WithTrailingSlash(destination, codePage.isLeadByte);
  if (!StartsWithDriveRoot(path, codePage.isLeadByte)) return false;
  // Windows measures the path once it is wide text: in characters.
  const std::size_t length = CharacterCount(path, codePage.isLeadByte);
  // Testing `length` first keeps the subtraction from wrapping; adding `reserve` instead could
  // overflow.
  if (length > MaxPathLength || reserve > MaxPathLength - length) return false;
  for (std::string_view folder : FolderNames(path, codePage.isLeadByte))
    if (!IsPlainFileName(folder, codePage)) return false;
  return true;
}

}  // namespace tarn
