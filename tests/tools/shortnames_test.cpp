// Proves paxtool's short names: 8.3 form, upper case, unique, plain, and a
// function of the set of long names alone (not of their order).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "names.h"
#include "shortnames.h"

namespace {

// Pairs each long name with the short name at the same index, so the order of the input no longer
// shows in the map and two results can be compared directly.
std::map<std::string, std::string> Assign(std::vector<std::string> names) {
  std::vector<std::string> shorts = paxtool::AssignShortNames(names, {"LONGNAME.$$$"});
  std::map<std::string, std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) out[names[i]] = shorts[i];
  return out;
}

TEST(ShortNames, ShortFormTable) {
  // The lengths sit on the limits: 8 plus 3 characters pass, 9 in the base or 4 in the extension
  // fail. NUL.TXT and COM1 fit the pattern but are device names on Windows.
  const std::pair<const char*, bool> cases[] = {
      {"README.TXT", true}, {"A", true}, {"ABCDEFGH.ABC", true}, {"DIRADO~1.EXE", true}, {"X$Y.{}~", true},
      {"readme.txt", false}, {"ABCDEFGHI.TXT", false}, {"A.ABCD", false}, {"A.", false}, {".TXT", false},
      {"A.B.C", false}, {"A B.TXT", false}, {"A+B.TXT", false}, {"", false}, {"NUL.TXT", false}, {"COM1", false},
  };
  for (auto [name, expected] : cases) EXPECT_EQ(paxtool::IsShortNameForm(name), expected) << name;
}

TEST(ShortNames, AssignsTheExpectedNames) {
  auto got = Assign({"README.TXT", "readme first.txt", "Thread Support Library.dll", "diradore.exe", "GCCRT.DLL",
                     "bc-README", ".hidden", "a.b.c.d", "x+y;z.txt", "caf\xE9.txt", "archive.tar.gz",
                     "README~1.TXT"});
  // The last dot starts the extension and earlier dots drop out: "archive.tar.gz" gives the base
  // ARCHIVETAR, cut to ARCHIV so that ~1 still fits in 8 characters.
  const std::map<std::string, std::string> expected = {
      {"README.TXT", "README.TXT"},          // already a short name
      {"README~1.TXT", "README~1.TXT"},      // already a short name, and kept
      {"readme first.txt", "README~2.TXT"},  // so this one moves on to ~2
      {"Thread Support Library.dll", "THREAD~1.DLL"},
      {"diradore.exe", "DIRADORE.EXE"},      // only the case differs
      {"GCCRT.DLL", "GCCRT.DLL"},
      {"bc-README", "BC-REA~1"},
      {".hidden", "HIDDEN~1"},
      {"a.b.c.d", "ABC~1.D"},
      {"x+y;z.txt", "X_Y_Z~1.TXT"},
      {"caf\xE9.txt", "CAF_~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
  };
  EXPECT_EQ(got, expected);
}

TEST(ShortNames, ManyCollisionsStayWithinTwelveCharactersAndUnique) {
  std::vector<std::string> names;
  for (int i = 0; i < 120; ++i) names.push_back("Long file name " + std::to_string(i) + ".text");
  names.push_back("longname.$$$x");  // would clean to the reserved name's base
  auto got = Assign(names);
  std::vector<std::string> shorts;
  for (const auto& [longName, shortName] : got) {
    EXPECT_LE(shortName.size(), 12u) << shortName;
    EXPECT_TRUE(paxtool::IsShortNameForm(shortName)) << shortName;
    shorts.push_back(shortName);
  }
  // Equal neighbours show up only in a sorted list. The map is keyed by long name, so a short name
  // given to two files would appear here twice.
  std::sort(shorts.begin(), shorts.end());
  EXPECT_EQ(std::adjacent_find(shorts.begin(), shorts.end()), shorts.end());
  // The base gives up a letter for each further digit: LONGFI~1, LONGF~10 and LONG~100 are all 8
  // characters long.
  EXPECT_EQ(std::count(shorts.begin(), shorts.end(), "LONGFI~1.TEX"), 1);
  EXPECT_EQ(std::count(shorts.begin(), shorts.end(), "LONGF~10.TEX"), 1);
  EXPECT_EQ(std::count(shorts.begin(), shorts.end(), "LONG~100.TEX"), 1);
}

TEST(ShortNames, DependOnTheSetOfNamesNotTheirOrder) {
  // "Alpha File.txt" and "alpha filer.txt" both shorten to ALPHAF, so which of them gets ~1 must
  // not follow from its place in the list.
  std::vector<std::string> names = {"zeta file.txt", "Alpha File.txt", "alpha filer.txt", "ALPHA.TXT", "alpha.doc",
                                    "Beta.Long.Name.dat"};
  auto first = Assign(names);
  std::reverse(names.begin(), names.end());
  EXPECT_EQ(Assign(names), first);
  // Rotates the list already reversed, which gives a third order.
  std::rotate(names.begin(), names.begin() + 2, names.end());
  EXPECT_EQ(Assign(names), first);
}

}  // namespace
