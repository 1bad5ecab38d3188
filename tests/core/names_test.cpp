// The portable rules of the driver and the common module: the year-based
// names, the platform's argument splitting, the command-line options, the
// trailing-backslash rule with double-byte characters, quoting, and which
// year and version texts the version file may give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepages.h"
#include "names.h"

namespace {

using Words = std::vector<std::string>;

TEST(NamesForYear, DeriveEveryNameFromTheYearText) {
  struct Case {
    const char* year;
    const char* suffix;
  };
  const Case cases[] = {
      {"2017", "17"}, {"2000", "00"}, {"1999", "99"}, {"2017 ", "17"},  // the blank stays in the year
      {"12", ""},     {"", ""},       {"1", ""},      {"123", "3"},     {"20170", "17"}, {"ab-cd", "-c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    tarn::ProductNames n = tarn::NamesForYear(c.year);
    EXPECT_EQ(n.ProductYear, c.year);
    EXPECT_EQ(n.YearSuffix, c.suffix);
    EXPECT_EQ(n.ProfileKey, std::string("TY_") + c.suffix);
    EXPECT_EQ(n.DisplayName, std::string("Tarn-Etc for ") + c.year);
    EXPECT_EQ(n.DefaultFolderName, std::string("tarnetc.w") + c.suffix);
    EXPECT_EQ(n.ArchiveName, std::string(c.suffix) + "one.pax");
  }
  // The whole set for the year the product ships with, spelt out once.
  tarn::ProductNames n = tarn::NamesForYear("2017");
  EXPECT_EQ(n.ProfileKey, "TY_17");
  EXPECT_EQ(n.DisplayName, "Tarn-Etc for 2017");
  EXPECT_EQ(n.DefaultFolderName, "tarnetc.w17");
  EXPECT_EQ(n.ArchiveName, "17one.pax");
}

TEST(IsUsableYearText, RefusesYearsThatCannotBePartOfAFileName) {
  struct Case {
    std::string year;
    bool usable;
  };
  const Case cases[] = {
      // Ordinary years, as the version file has always given them.
      {"2017", true}, {"12", true}, {"", true}, {"2017 ", true}, {"1", true}, {"123", true}, {"ab-cd", true},
      {"2017.5", true}, {".", true}, {"2017-2018 Edition", true},
      // Ways out of the folder a name is made for.
      {"2017\\..\\..\\StartUp\\evil", false}, {"2017\\evil", false}, {"2017/evil", false},
      {"C:\\evil", false}, {"20:17", false}, {"..", false}, {"...", false}, {"2017..", false},
      {"20..17", false},
      // Control and wildcard characters and the other characters no name may hold.
      {"2017\t", false}, {std::string("20\0" "17", 5), false}, {"\x1F", false}, {"20*7", false},
      {"20?7", false}, {"20\"17", false}, {"20<17", false}, {"20>17", false}, {"20|17", false},
      // Device names, with an extension or blanks too.
      {"NUL", false}, {"con", false}, {"COM1", false}, {"lpt9", false}, {"AUX.2017", false}, {"PRN ", false},
      {"CONIN$", false}, {"NULL", true}, {"COM10", true},
      // A suffix that no folder name can end with.
      {"20.", false}, {"20 ", false}, {"20 .", false}, {"20. 17", false}, {"20.17", true},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::IsUsableYearText(c.year, testcp::Cp1252), c.usable) << '"' << c.year << '"';
}

// The names made of the year must be possible: the Uninstall entry's key
// "HKEY_LOCAL_MACHINE\Software\...\Uninstall\Tarn-Etc for " + year (84
// characters before the year) within 255 characters, so a year of at most
// 171, and the shortcut "Tarn-Etc for " + year + ".lnk" within 255; counted
// as characters of the code page.
TEST(IsUsableYearText, RefusesYearsTooLongForTheNamesMadeOfThem) {
  struct Case {
    std::string year;
    const tarn::CodePageTraits* codePage;
    bool usable;
  };
  const Case cases[] = {
      {"20" + std::string(169, '7'), &testcp::Cp1252, true},
      {"20" + std::string(170, '7'), &testcp::Cp1252, false},
      {std::string(200, '2'), &testcp::Cp1252, false},
      {"2017" + testcp::Katakana(167), &testcp::Cp932, true},  // 171 characters, 338 bytes
      {"2017" + testcp::Katakana(168), &testcp::Cp932, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::IsUsableYearText(c.year, *c.codePage), c.usable) << c.year.size() << " bytes";
}

// A year that is a superscript port of the code page is a device name.
TEST(IsUsableYearText, RefusesTheSuperscriptPortsOfTheCodePage) {
  EXPECT_FALSE(tarn::IsUsableYearText("COM\xB9", testcp::Cp1252));
  EXPECT_TRUE(tarn::IsUsableYearText("COM\xB9", testcp::Cp932));
}

TEST(IsUsableVersionText, RefusesControlCharacters) {
  for (const char* text : {"", "3", "12", "10.0 beta", "*", "\xE9"})
    EXPECT_TRUE(tarn::IsUsableVersionText(text)) << text;
  for (std::string text : {std::string("3\t"), std::string("\x1B[2J"), std::string("1\x7"), std::string("1\0", 2)})
    EXPECT_FALSE(tarn::IsUsableVersionText(text));
}

TEST(SplitArguments, FollowsThePlatformsWordRules) {
  struct Case {
    std::string commandLine;
    Words words;
  };
  const Case cases[] = {
      {"", {}},
      {"setup.exe", {}},
      {"   setup.exe   ", {}},
      {"setup.exe /U", {"/U"}},
      {"\"C:\\Program Files\\setup.exe\" /U x", {"/U", "x"}},  // a quoted program path
      {"C:\\My\"\" Apps\\setup.exe a", {"Apps\\setup.exe", "a"}},  // an empty pair joins nothing
      {"setup.exe a\tb\x01" "c\x1F" "d\n\re", {"a", "b", "c", "d", "e"}},  // codes 1..32 separate
      {"setup.exe \"\" x", {"x"}},                                 // empty quotes give no word
      {"setup.exe \"\"\"\" x \"\"", {"x"}},
      {"setup.exe \"\"x", {"x"}},
      {"setup.exe x\"\"y", {"xy"}},
      {"setup.exe \" \"", {" "}},                                   // quoted blanks are a word
      {"setup.exe \"/D=C:\\My Apps\\Tarn\"", {"/D=C:\\My Apps\\Tarn"}},
      {"setup.exe /D=\"C:\\My Apps\" /u", {"/D=C:\\My Apps", "/u"}},
      {"setup.exe a\"b c\"d e", {"ab cd", "e"}},
      {"setup.exe \"open to the end", {"open to the end"}},        // an unclosed quote
      {"setup.exe C:\\dir\\ \"x\\\" y", {"C:\\dir\\", "x\\", "y"}},  // backslashes are plain characters
      {"setup.exe \"a\\\"b\"", {"a\\b"}},  // no escaped quotes: \" closes, the last " opens
      {"setup.exe \xE9t\xE9 \xFF", {"\xE9t\xE9", "\xFF"}},          // bytes above 127 are characters
      {"\"\" setup.exe a", {"a"}},
      // A lone quote at the end opens nothing, as an empty pair gives nothing.
      {"setup.exe /U \"", {"/U"}},
      {"setup.exe /U \" \t", {"/U"}},
      {"setup.exe \"", {}},
      {"setup.exe \"\" \"", {}},
      {"setup.exe /U\"", {"/U"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.commandLine));
    EXPECT_EQ(tarn::SplitArguments(c.commandLine.c_str()), c.words);
  }
  EXPECT_EQ(tarn::SplitArguments(nullptr), Words{});
}

TEST(ParseOptions, SetsTheDestinationAndTheKind) {
  using K = tarn::InstallKindValue;
  const std::string long300(300, 'p');
  struct Case {
    Words arguments;
    std::string destination;
    K kind;
  };
  const Case cases[] = {
      {{}, "", K::Unset},
      {{"/u", "/x"}, "", K::Existing},  // the last U or X wins
      {{"/x", "/u"}, "", K::Update},
      {{"/Uninstall"}, "", K::Update},  // only the first letter counts
      {{"U"}, "", K::Update},
      {{"-x"}, "", K::Existing},
      {{"Xanything"}, "", K::Existing},
      {{"/DEST=C:\\X"}, "", K::Unset},
      {{"/D:C:\\X"}, "", K::Unset},
      {{"/D"}, "", K::Unset},
      {{"D"}, "", K::Unset},
      {{"/"}, "", K::Unset},
      {{"-"}, "", K::Unset},
      {{"   "}, "", K::Unset},
      {{""}, "", K::Unset},
      {{"--U"}, "", K::Unset},  // one prefix character only
      {{"//x"}, "", K::Unset},
      {{"-/D=C:\\x"}, "", K::Unset},
      {{"/ U"}, "", K::Unset},  // blanks go from the ends only
      {{"/Q", "/?", "SETUP"}, "", K::Unset},
      {{"\xFC"}, "", K::Unset},  // only a-z are made upper case
      {{"D=E:\\Apps"}, "E:\\Apps", K::Unset},
      {{"/D=E:\\Apps"}, "E:\\Apps", K::Unset},
      {{"-d=E:\\Apps"}, "E:\\Apps", K::Unset},
      {{"/d=e:\\Mixed Case"}, "e:\\Mixed Case", K::Unset},  // case kept
      {{" \t/D=C:\\x \t\x01"}, "C:\\x", K::Unset},            // the ends trimmed first
      {{"/D= C:\\x"}, " C:\\x", K::Unset},                     // not trimmed again after D=
      {{"/D==x"}, "=x", K::Unset},
      {{"/D=a", "/D=b"}, "b", K::Unset},
      {{"/D=a", "/D="}, "", K::Unset},  // D= empties it
      {{"/D=a", "/D"}, "a", K::Unset},
      {{"/D=" + long300}, long300.substr(0, 255), K::Unset},
      {{"/D=" + long300.substr(0, 255)}, long300.substr(0, 255), K::Unset},
      {{"/D=C:\\x", "/X", "junk", "/U"}, "C:\\x", K::Update},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    tarn::CommandLineOptions options = tarn::ParseOptions(c.arguments);
    EXPECT_EQ(options.forcedDestination, c.destination);
    EXPECT_EQ(options.kind, c.kind);
  }
}

TEST(ParseOptions, TakesAQuotedDestinationWithBlanksWhole) {
  tarn::CommandLineOptions options =
      tarn::ParseOptions(tarn::SplitArguments("setup.exe \"/D=C:\\My Apps\\Tarn\" \"\" \" \" /u"));
  EXPECT_EQ(options.forcedDestination, "C:\\My Apps\\Tarn");
  EXPECT_EQ(options.kind, tarn::InstallKindValue::Update);
}

// Lead bytes of Shift-JIS (code page 932), whose trail bytes include 0x5C.
bool ShiftJisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

TEST(WithTrailingSlash, AddsOneBackslashUnlessThereIsOne) {
  struct Case {
    std::string path;
    std::string single;  // single-byte code page
    std::string dbcs;    // Shift-JIS
  };
  const Case cases[] = {
      {"", "", ""},
      {"C:\\A", "C:\\A\\", "C:\\A\\"},
      {"C:\\A\\", "C:\\A\\", "C:\\A\\"},
      {"C:", "C:\\", "C:\\"},
      {"\\", "\\", "\\"},
      {"C:\\A\\\\", "C:\\A\\\\", "C:\\A\\\\"},
      // 0x95 0x5C is one character whose trail byte looks like a backslash.
      {"C:\\\x95\\", "C:\\\x95\\", "C:\\\x95\\\\"},
      {"C:\\\x95\\\\", "C:\\\x95\\\\", "C:\\\x95\\\\"},
      {"\x95\\", "\x95\\", "\x95\\\\"},
      {"C:\\\x95\x95\\", "C:\\\x95\x95\\", "C:\\\x95\x95\\"},  // lead, trail 0x95, then a real backslash
      {"C:\\\x95\x95\x95\\", "C:\\\x95\x95\x95\\", "C:\\\x95\x95\x95\\\\"},
      {"C:\\\x95", "C:\\\x95\\", "C:\\\x95\\"},  // a lone lead byte at the end
      {"C:\\a\xE9\\", "C:\\a\xE9\\", "C:\\a\xE9\\\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path));
    EXPECT_EQ(tarn::WithTrailingSlash(c.path), c.single);
    EXPECT_EQ(tarn::WithTrailingSlash(c.path, ShiftJisLeadByte), c.dbcs);
  }
}

TEST(Quoted, QuotesUnlessTheTextStartsWithAQuote) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"C:\\My Apps\\diradore.exe", "\"C:\\My Apps\\diradore.exe\""},
      {"\"C:\\x\"", "\"C:\\x\""},
      {"\"open", "\"open"},  // only the first character is tested
      {"a\"b", "\"a\"b\""},  // inner quotes are not escaped
      {"D:\\", "\"D:\\\""},
      {" ", "\" \""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(tarn::Quoted(text), quoted) << text;
}

}  // namespace
