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

std::string ApplyShortValueRule(std::string_view value, std::string_view defaultFolderName) {
  std::string result(value);
  if (result.size() <= 3) {
    if (result.empty() || result.back() != '\\') result += '\\';
    result += defaultFolderName;
  }
  return result;
}

std::vector<std::string_view> FolderNames(std::string_view path, LeadBytePredicate isLeadByte) {
  std::vector<std::string_view> names;
  std::size_t start = path.size() >= 3 && path[1] == ':' && path[2] == '\\' ? 3 : 0;
  if (start == path.size()) return names;
  std::size_t i = start;
  while (i < path.size()) {
    if (path[i] == '\\') {
      names.push_back(path.substr(start, i - start));
      start = ++i;
    } else {
      // A lead byte takes its trail byte along, which may look like a backslash.
      i += (isLeadByte && isLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) ? 2 : 1;
    }
  }
  if (start < path.size()) names.push_back(path.substr(start));
  return names;
}

bool IsUsableDestination(std::string_view destination, std::size_t reserve, LeadBytePredicate isLeadByte) {
  const std::string path = WithTrailingSlash(destination, isLeadByte);
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') return false;
  if (path.size() > MaxPathLength || reserve > MaxPathLength - path.size()) return false;
  for (std::string_view folder : FolderNames(path, isLeadByte))
    if (!IsPlainFileName(folder)) return false;
  return true;
}

}  // namespace tarn
