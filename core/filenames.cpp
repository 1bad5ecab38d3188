#include <cctype>

#include "names.h"

namespace tarn {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// Windows maps these names to devices in every folder, whatever follows
// them after a dot, and ignores blanks before the dot.
bool IsDeviceName(std::string_view name, const CodePageTraits& codePage) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : fixed)
    if (EqualsIgnoringCase(base, device)) return true;
  if (base.size() < 4 || !(EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT")))
    return false;
  // A digit 0 to 9, or a superscript 1, 2, 3 as the code page writes it
  // (newer Windows releases map those to ports too; which bytes they are, if
  // any, differs from one code page to the next).
  const std::string_view digit = base.substr(3);
  if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return true;
  for (const std::string& superscript : codePage.superscriptDigits)
    if (!superscript.empty() && digit == superscript) return true;
  return false;
}

bool IsWellFormedFileName(std::string_view name, const CodePageTraits& codePage) {
  const LeadBytePredicate isLeadByte = codePage.isLeadByte;
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0, width; i < name.size(); i += width) {
    width = CharacterWidth(name, i, isLeadByte);
    if (width > 1) continue;  // a double-byte character or UTF-8 sequence: no separator, whatever its bytes
    unsigned char u = static_cast<unsigned char>(name[i]);
    if (u < 32) return false;
    // A lead byte without its trail byte, or a byte of no UTF-8 sequence:
    // Windows would put another character in its place.
    if (isLeadByte && isLeadByte(u)) return false;
    switch (name[i]) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default: break;
    }
  }
  return name.back() != '.' && name.back() != ' ';
}

bool IsPlainFileName(std::string_view name, const CodePageTraits& codePage) {
  return IsWellFormedFileName(name, codePage) && !IsDeviceName(name, codePage);
}

}  // namespace tarn
