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
bool IsDeviceName(std::string_view name, bool superscriptPorts) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : fixed)
    if (EqualsIgnoringCase(base, device)) return true;
  if (base.size() == 4 && (EqualsIgnoringCase(base.substr(0, 3), "COM") || EqualsIgnoringCase(base.substr(0, 3), "LPT"))) {
    // Digits 0 to 9, and the superscripts 1, 2, 3 of the single-byte ANSI
    // code page (0xB9, 0xB2, 0xB3), which newer Windows releases map to
    // ports too; in a double-byte code page these bytes are other letters.
    unsigned char digit = static_cast<unsigned char>(base[3]);
    return (digit >= '0' && digit <= '9') ||
           (superscriptPorts && (digit == 0xB9 || digit == 0xB2 || digit == 0xB3));
  }
  return false;
}

bool IsPlainFileName(std::string_view name, LeadBytePredicate isLeadByte) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0, width; i < name.size(); i += width) {
    width = CharacterWidth(name, i, isLeadByte);
    if (width == 2) continue;  // a double-byte character: no separator, whatever its trail byte
    unsigned char u = static_cast<unsigned char>(name[i]);
    if (u < 32) return false;
    if (isLeadByte && isLeadByte(u)) return false;  // a lead byte without its trail byte
    switch (name[i]) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default: break;
    }
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsDeviceName(name, isLeadByte == nullptr);
}

}  // namespace tarn
