#include "names.h"

namespace tarn {

std::string FormatSize(std::int64_t bytes) {
  static const char* const SizeUnits[] = {"bytes", "KB", "MB", "GB", "TB"};
  std::int64_t v = bytes * 10;  // tenths of the current unit
  int i = 0;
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

}  // namespace tarn
