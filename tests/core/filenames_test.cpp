// Proves the one rule for names that may be written into the destination:
// plain file names pass; paths, devices and names Windows would alter fail.
#include <gtest/gtest.h>

#include <string>

#include "names.h"

namespace {

TEST(PlainFileName, RefusesNamesThatAreNotPlainFiles) {
  const std::string refused[] = {
      "", ".", "..",
      "a\\b", "c:x", "a/b", "\\", "/", "C:", "..\\x", "../x",
      // Devices, in any case, with an extension or blanks before the dot.
      "CON", "con", "Con", "PRN", "AUX", "NUL", "nul", "NUL.TXT", "nul.tar.gz", "con .txt", "CON  ",
      "COM1", "com9", "COM1.LOG", "LPT1", "lpt9", "LPT3.X", "COM0", "LPT0",
      "CONIN$", "conout$", "CONIN$.TXT", "Conout$ .dat",
      "COM\xB9", "LPT\xB2", "com\xB3.txt",  // superscript digits of the ANSI code page
      // Windows strips a trailing dot or blank and would write another name.
      "A.", "A ", "README.TXT.", "X. ",
      // Control characters and characters Windows does not allow.
      std::string("A\x01.TXT"), "TAB\tNAME", "LINE\nFEED", std::string("CR\r"), std::string(1, '\x1F'),
      "A*.TXT", "WHAT?", "QUOTE\"D", "LESS<", "MORE>", "PI|PE",
  };
  for (const std::string& name : refused) EXPECT_FALSE(tarn::IsPlainFileName(name)) << '"' << name << '"';
}

TEST(PlainFileName, AcceptsOrdinaryNames) {
  const std::string accepted[] = {
      "A.EXE", "diradore.exe", "LONGNAME.$$$", "README~1.TXT", "Thread Support Library.dll",
      "COM10", "LPT10", "COMX", "CONSOLE.TXT", "NULL", "AUXILIARY.DAT", "PRN1", "CON1", "XCON",
      ".hidden", "...a", " leading blank", "a..b", "name with [brackets] & {braces}",
      "caf\xE9.txt",  // an ANSI code page letter above 127
      "x~!@#$%^&()-_=+;,'`",
  };
  for (const std::string& name : accepted) EXPECT_TRUE(tarn::IsPlainFileName(name)) << '"' << name << '"';
}

}  // namespace
