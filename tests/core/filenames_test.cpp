// Proves the one rule for names that may be written into the destination:
// plain file names pass; paths, devices and names Windows would alter fail.
#include <gtest/gtest.h>

#include <string>

#include "codepages.h"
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
      "COM\xB9", "LPT\xB2", "com\xB3.txt",  // superscript digits of code page 1252
      // Windows strips a trailing dot or blank and would write another name.
      "A.", "A ", "README.TXT.", "X. ",
      // Control characters and characters Windows does not allow.
      std::string("A\x01.TXT"), "TAB\tNAME", "LINE\nFEED", std::string("CR\r"), std::string(1, '\x1F'),
      "A*.TXT", "WHAT?", "QUOTE\"D", "LESS<", "MORE>", "PI|PE",
  };
  for (const std::string& name : refused) EXPECT_FALSE(tarn::IsPlainFileName(name, testcp::Cp1252)) << '"' << name << '"';
}

TEST(PlainFileName, AcceptsOrdinaryNames) {
  const std::string accepted[] = {
      "A.EXE", "diradore.exe", "LONGNAME.$$$", "README~1.TXT", "Thread Support Library.dll",
      "COM10", "LPT10", "COMX", "CONSOLE.TXT", "NULL", "AUXILIARY.DAT", "PRN1", "CON1", "XCON",
      ".hidden", "...a", " leading blank", "a..b", "name with [brackets] & {braces}",
      "caf\xE9.txt",  // an ANSI code page letter above 127
      "x~!@#$%^&()-_=+;,'`",
  };
  for (const std::string& name : accepted) EXPECT_TRUE(tarn::IsPlainFileName(name, testcp::Cp1252)) << '"' << name << '"';
}

// The same bytes judged as characters of code page 932 and of 1252: a trail
// byte 0x5C is part of a letter in 932 and a backslash in 1252, while a real
// separator is refused in both; the superscript ports exist only in 1252.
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
      // Half-width katakana in 932, superscript ports in 1252.
      {"COM\xB9", true, false}, {"COM\xB9.TXT", true, false}, {"LPT\xB2.DAT", true, false},
      {"lpt\xB3 .log", true, false}, {"COM\xB9\xB9", true, true}, {"XCOM\xB9", true, true},
      {"a\\b", false, false}, {"a/b", false, false}, {"\x95/b", false, false}, {"\x95:b", false, false},
      {"\x95\x5C\\b", false, false},                    // a whole character, then a real backslash
      {std::string("\x95\x01", 2), false, false}, {"\x95\x5C.", false, false}, {"\x95\x5C ", false, false},
      {"NUL.TXT", false, false}, {"COM1.TXT", false, false}, {"README.TXT", true, true}, {"\x95\x5C", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EXPECT_EQ(tarn::IsPlainFileName(c.name, testcp::Cp932), c.cp932);
    EXPECT_EQ(tarn::IsPlainFileName(c.name, testcp::Cp1252), c.cp1252);
  }
}

// In UTF-8 a name is plain only when it is well-formed UTF-8: Windows puts
// the replacement character in the place of any byte that starts no
// sequence, and would write another name. The superscript ports are two
// bytes there.
TEST(PlainFileName, JudgesUtf8Sequences) {
  struct Case {
    std::string name;
    bool plain;
  };
  const Case cases[] = {
      {"\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88.txt", true},  // "ソフト.txt"
      {"caf\xC3\xA9.txt", true},
      {"\xF0\x9F\x98\x80.txt", true},
      {"COM\xC2\xB9\xC2\xB9", true}, {"XCOM\xC2\xB9", true}, {"COM\xC2\xB4", true},  // no port
      {"COM\xC2\xB9", false}, {"COM\xC2\xB9.TXT", false}, {"lpt\xC2\xB2 .log", false}, {"LPT\xC2\xB3.DAT", false},
      {"caf\xE9.txt", false},             // code page 1252's e acute
      {"COM\xB9", false},                 // code page 1252's superscript: no UTF-8 either
      {"x\x80", false}, {"x\xE3\x82", false}, {"\xE3\x82.txt", false},
      {"\xC0\xAF", false}, {"\xED\xA0\x80.txt", false}, {"\xF4\x90\x80\x80", false},
      {"\xE3\x82\xBD.", false}, {"\xE3\x82\xBD/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EXPECT_EQ(tarn::IsPlainFileName(c.name, testcp::Utf8), c.plain);
  }
  EXPECT_TRUE(tarn::IsDeviceName("COM\xC2\xB9.TXT", testcp::Utf8));
  EXPECT_TRUE(tarn::IsWellFormedFileName("COM\xC2\xB9.TXT", testcp::Utf8));
  EXPECT_FALSE(tarn::IsWellFormedFileName("caf\xE9.txt", testcp::Utf8));
}

// Whether a superscript is a port digit is the code page's own answer: not
// to be inferred from whether a lead-byte test is given (the installer
// always gives one, the system's, which in 1252 finds no lead byte).
TEST(DeviceName, TakesTheSuperscriptPortsFromTheCodePage) {
  const tarn::CodePageTraits cp1252WithLeadByteTest{[](unsigned char) { return false; }, testcp::Cp1252.superscriptDigits};
  const tarn::CodePageTraits asciiOnly{};
  struct Case {
    std::string name;
    const tarn::CodePageTraits* codePage;
    bool device;
  };
  const Case cases[] = {
      {"COM\xB9.TXT", &cp1252WithLeadByteTest, true},
      {"LPT\xB2.DAT", &cp1252WithLeadByteTest, true},
      {"COM\xB3", &cp1252WithLeadByteTest, true},
      {"COM\xB9", &asciiOnly, false},
      {"COM\xB9", &testcp::Cp932, false},
      {"COM\xB9", &testcp::Cp1253, false},  // a capital letter in Greek
      {"COM\xB2", &testcp::Cp1253, true},
      {"COM\xA9\xF6.TXT", &testcp::Cp949, true},  // a double-byte superscript one
      {"COM\xA9\xF6", &testcp::Cp1252, false},  // two letters in 1252
      {"COM\xA9\xF9", &testcp::Cp949, false},  // a superscript four is no port
      {"COM1", &asciiOnly, true}, {"LPT0", &testcp::Cp932, true}, {"COM10", &testcp::Cp1252, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EXPECT_EQ(tarn::IsDeviceName(c.name, *c.codePage), c.device);
    EXPECT_EQ(tarn::IsPlainFileName(c.name, *c.codePage), !c.device);
  }
}

}  // namespace
