// Proves the destination rules that need no Windows: size texts, the
// byte-wise version comparison, the short remembered-value rule, the split of
// a path into folders and which destinations can hold the installation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codepages.h"
#include "names.h"

namespace {

TEST(FormatSize, GivesTruncatedTextsWithOneDecimalAndPluralUnits) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 bytes"},
      {1023, "1023 bytes"},
      {1024, "1 KB"},
      {1535, "1.4 KB"},
      {1536, "1.5 KB"},
      {1048575, "1023.9 KB"},
      {1048576, "1 MB"},
      {73400319, "69.9 MB"},
      {73400320, "70 MB"},
      {68157440 - 4096, "64.9 MB"},
      {1073741824, "1 GB"},
      {1099511627776, "1 TB"},
      {std::int64_t{1} << 50, "1024 TB"},
      {(std::int64_t{1} << 50) * 3, "3072 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(VersionTextLess, ComparesTextsByteByByteNotAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  const Case cases[] = {
      {"10.0", "9.9", true},    // '1' < '9': the text, not the number, decides
      {"9.9", "10.0", false},
      {"5.2", "5.10", false},   // '2' > '1'
      {"5.10", "5.2", true},
      {"3.1", "3.1", false},    // equal is not less
      {"3.", "3.1", true},      // a leading part is less
      {"3.1", "3.", false},
      {".", "1.0", true},
      {"A.1", "a.1", true},     // case counts
      {"\x7f.1", "\x80.1", true},  // bytes compare unsigned
      {"\xe9.1", "z.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::VersionTextLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(ApplyShortValueRule, CompletesBareDrivesOnly) {
  struct Case {
    const char* stored;
    const char* proposed;
  };
  const Case cases[] = {
      {"D:", "D:\\tarnetc.w17"},
      {"D:\\", "D:\\tarnetc.w17"},
      {"D", "D\\tarnetc.w17"},
      {"\\", "\\tarnetc.w17"},
      {"D:\\A", "D:\\A"},
      {"D:\\Apps\\tarnetc.w17", "D:\\Apps\\tarnetc.w17"},
      {"abcd", "abcd"},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::ApplyShortValueRule(c.stored, "tarnetc.w17"), c.proposed) << c.stored;
}

// Characters and the final backslash as the code page sees them: 0x95 0x5C
// is one character in 932 and ends in a backslash byte in 1252.
TEST(ApplyShortValueRule, CountsCharactersOfTheCodePage) {
  struct Case {
    std::string stored, cp932, cp1252;
  };
  const Case cases[] = {
      {"X\x95\x5C", "X\x95\x5C\\tarnetc.w17", "X\x95\x5Ctarnetc.w17"},
      {"\x95\x5C\x8E\xA6", "\x95\x5C\x8E\xA6\\tarnetc.w17", "\x95\x5C\x8E\xA6"},
      {"D:\\", "D:\\tarnetc.w17", "D:\\tarnetc.w17"},
      {"D:\\A", "D:\\A", "D:\\A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stored));
    EXPECT_EQ(tarn::ApplyShortValueRule(c.stored, "tarnetc.w17", tarn::LeadBytesOfCodePage(932)), c.cp932);
    EXPECT_EQ(tarn::ApplyShortValueRule(c.stored, "tarnetc.w17", tarn::LeadBytesOfCodePage(1252)), c.cp1252);
  }
}

TEST(FolderNames, SplitsBelowTheDriveRootAtBackslashesOfTheirOwn) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(tarn::FolderNames("C:\\"), Names{});
  EXPECT_EQ(tarn::FolderNames("C:\\Games"), (Names{"Games"}));
  EXPECT_EQ(tarn::FolderNames("C:\\Games\\Tarn Etc\\"), (Names{"Games", "Tarn Etc"}));
  EXPECT_EQ(tarn::FolderNames("C:\\A\\\\B"), (Names{"A", "", "B"}));  // a doubled backslash: an empty name
  EXPECT_EQ(tarn::FolderNames("C:\\A\\\\"), (Names{"A", ""}));
  EXPECT_EQ(tarn::FolderNames("A\\B"), (Names{"A", "B"}));  // no drive root: split whole
  // "\x95\x5C" is one Shift-JIS character: its trail byte is no separator.
  EXPECT_EQ(tarn::FolderNames("C:\\\x95\x5C\\B\\", tarn::IsLeadByte932), (Names{"\x95\x5C", "B"}));
  EXPECT_EQ(tarn::FolderNames("C:\\\x95\x5C\\B\\"), (Names{"\x95", "", "B"}));
}

TEST(IsUsableDestination, RefusesFoldersThatCannotHoldTheInstallation) {
  const std::string deep = "C:\\" + std::string(240, 'a');  // 243 characters
  struct Case {
    std::string destination;
    std::size_t reserve;
    bool usable;
  };
  const Case cases[] = {
      {"C:\\Games\\tarnetc.w17", 12, true},
      {"C:\\Games\\tarnetc.w17\\", 12, true},
      {"C:", 12, true},  // the drive root
      {"C:\\", 12, true},
      {"D:\\My Apps\\Tarn-Etc 2017 (new)", 12, true},
      {"D:\\a.b\\c d", 12, true},
      // Trailing blanks and dots: Windows would create another folder.
      {"C:\\Games.", 12, false},
      {"C:\\Games ", 12, false},
      {"C:\\Games. \\", 12, false},
      {"C:\\Games\\.", 12, false},
      {"C:\\Games\\..\\Tarn", 12, false},
      {"C:\\Games\\ \\Tarn", 12, false},
      // Device names, last or on the way, in any case, with an extension.
      {"C:\\NUL", 12, false},
      {"C:\\Games\\com1", 12, false},
      {"C:\\Games\\LPT1.txt", 12, false},
      {"C:\\CON\\Tarn", 12, false},
      {"C:\\Games\\NULL", 12, true},
      // Names no folder can bear, and an empty one from a doubled backslash.
      {"C:\\Games\\a|b", 12, false},
      {"C:\\Games\\a*", 12, false},
      {"C:\\Games/Tarn", 12, false},
      {"C:\\Games\\Ta:rn", 12, false},
      {"C:\\Games\\\\Tarn", 12, false},
      {"C:\\Games\\\tTarn", 12, false},
      // No drive root.
      {"", 12, false},
      {"C:Games", 12, false},
      {"\\\\server\\share", 12, false},
      // Room for the longest name within 259 characters: path, backslash, name.
      {deep, 259 - 244, true},
      {deep, 259 - 243, false},
      {deep + "\\", 259 - 244, true},
      {"C:\\", 256, true},
      {"C:\\", 257, false},
      {"C:\\" + std::string(300, 'a'), 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::IsUsableDestination(c.destination, c.reserve, testcp::Cp1252), c.usable)
        << '"' << c.destination << "\" reserve " << c.reserve;
  // A Shift-JIS folder name whose trail byte is 0x5C is one plain name in
  // code page 932; read byte by byte it would end in an empty name.
  EXPECT_TRUE(tarn::IsUsableDestination("C:\\\x95\x5C\\Tarn", 12, testcp::Cp932));
  EXPECT_FALSE(tarn::IsUsableDestination("C:\\\x95\x5C\\Tarn", 12, testcp::Cp1252));
  // A superscript port as a folder on the way: a device in 1252 alone.
  EXPECT_FALSE(tarn::IsUsableDestination("C:\\COM\xB9\\Tarn", 12, testcp::Cp1252));
  EXPECT_TRUE(tarn::IsUsableDestination("C:\\COM\xB9\\Tarn", 12, testcp::Cp932));
}

// Windows measures a path in characters once the ANSI text is wide: in code
// page 932 a katakana is two bytes and one character.
TEST(IsUsableDestination, CountsCharactersNotBytes) {
  const std::string_view so = "\x83\x5C";  // "ソ", its trail byte 0x5C
  const std::string k40 = testcp::Katakana(40, so);
  const std::string three = "C:\\" + k40 + "\\" + k40 + "\\" + k40;  // 125 characters, 245 bytes
  const std::string deep = "C:\\" + testcp::Katakana(128, so);  // 131 characters, 259 bytes
  const std::string full = "C:\\" + testcp::Katakana(255, so);  // 258 characters, 513 bytes
  struct Case {
    std::string destination;
    std::size_t reserve;
    bool usable;
  };
  const Case cases[] = {
      // 126 characters with the backslash: room for names up to 133.
      {three, 12, true}, {three, 133, true}, {three, 134, false}, {three + "\\", 133, true},
      {deep, 0, true}, {deep, 127, true}, {deep, 128, false},
      {full, 0, true}, {full, 1, false}, {full + "\x83\x5C", 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::IsUsableDestination(c.destination, c.reserve, testcp::Cp932), c.usable)
        << tarn::CharacterCount(c.destination, tarn::IsLeadByte932) << " characters, " << c.destination.size()
        << " bytes, reserve " << c.reserve;
}

// In UTF-8 a character takes 1 to 4 bytes; Windows counts its wide text,
// where a 4-byte sequence is a surrogate pair of two.
TEST(IsUsableDestination, CountsUtf8Characters) {
  const std::string so = "\xE3\x82\xBD";  // katakana so, three bytes
  std::string k40;
  for (int k = 0; k < 40; ++k) k40 += so;
  const std::string three = "C:\\" + k40 + "\\" + k40 + "\\" + k40;  // 125 characters, 365 bytes
  std::string wide127;
  for (int k = 0; k < 127; ++k) wide127 += "\xF0\x9F\x98\x80";
  const std::string pairs = "C:\\" + wide127;  // 3 + 254 characters in wide text, 511 bytes
  struct Case {
    std::string destination;
    std::size_t reserve;
    bool usable;
  };
  const Case cases[] = {
      {three, 12, true}, {three, 133, true}, {three, 134, false},
      {pairs, 0, true}, {pairs, 1, true}, {pairs, 2, false}, {pairs + "\xF0\x9F\x98\x80", 0, false},
      {"C:\\caf\xC3\xA9", 12, true},
      {"C:\\caf\xE9", 12, false},  // no UTF-8
      {"C:\\COM\xC2\xB9\\Tarn", 12, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::IsUsableDestination(c.destination, c.reserve, testcp::Utf8), c.usable)
        << tarn::CharacterCount(c.destination, tarn::IsLeadByteUtf8) << " characters, " << c.destination.size()
        << " bytes, reserve " << c.reserve;
}

}  // namespace
