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

// The same bytes judged as characters of code page 932 and of 1252: a trail
// byte 0x5C is part of a letter in 932 and a backslash in 1252, while a real
// separator is refused in both.
TEST(PlainFileName, JudgesTheCharactersOfTheCodePage) {
  struct Case {
    std::string name;
    bool cp932, cp1252;
  };
  const Case cases[] = {
      {"\x83\x5C\x83\x74\x83\x67.txt", true, false},  // "ソフト.txt"
      {"\x95\x5C\x8E\xA6.txt", true, false},            // "表示.txt"
      {"\x83|.txt", true, false},                        // a trail byte 0x7C, not a bar
      {"caf\xE9.txt", false, true},                      // 0xE9 is a lead byte in 932, and '.' no trail byte
      {"x\x95", false, true},                            // a lead byte without its trail byte
      {"COM\xB9", true, false},                          // a katakana in 932, a superscript port in 1252
      {"a\\b", false, false}, {"a/b", false, false}, {"\x95/b", false, false}, {"\x95:b", false, false},
      {"\x95\x5C\\b", false, false},                    // a whole character, then a real backslash
      {std::string("\x95\x01", 2), false, false}, {"\x95\x5C.", false, false}, {"\x95\x5C ", false, false},
      {"NUL.TXT", false, false}, {"README.TXT", true, true}, {"\x95\x5C", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EXPECT_EQ(tarn::IsPlainFileName(c.name, tarn::LeadBytesOfCodePage(932)), c.cp932);
    EXPECT_EQ(tarn::IsPlainFileName(c.name, tarn::LeadBytesOfCodePage(1252)), c.cp1252);
    EXPECT_EQ(tarn::IsPlainFileName(c.name), c.cp1252);  // the single-byte rule by default
  }
}

}  // namespace
