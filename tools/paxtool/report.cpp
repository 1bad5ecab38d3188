/*
 * Makes text fit for a terminal and writes one-line messages.
 */
#include "report.h"

#include <cstdio>

namespace paxtool {

std::string Printable(std::string_view text, bool escapeNonAscii) {
  std::string out;
  for (char c : text) {
    // Unsigned, so that bytes from 0x80 up do not compare as negative.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || (escapeNonAscii && u > 0x7F)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

void Report(std::string_view file, std::string_view cause) {
  std::string line = "paxtool: ";
  if (!file.empty()) {
    line += Printable(file);
    line += ": ";
  }
  line += cause;
  line += '\n';
  // Pushes out earlier stdout text first, so the message follows it.
  std::fflush(stdout);
  std::fputs(line.c_str(), stderr);
}

}  // namespace paxtool
