// Proves LongestInstalledName: the longest name an archive leaves in a folder
// counts the members' plain names and the rename list's usable long names,
// read with the list's own line rules, stored or imploded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codepages.h"
#include "namereserve.h"
#include "paths.h"
#include "pax.h"
#include "paxwriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

const tarn::DosDateTime Stamp{0x4B27, 0x96B7};

std::size_t LongestOf(const Bytes& archive, const tarn::CodePageTraits& codePage = testcp::Cp1252) {
  tarn::MemorySource source(archive.data(), archive.size());
  return tarn::LongestInstalledName(source, codePage);
}

Bytes WithList(std::string_view list, bool imploded, std::string_view listName = tarn::RenameListName) {
  tarn::PaxWriter writer;
  writer.AddStored("A.TXT", BytesOf("a"), Stamp);
  writer.AddStored("B.TXT", BytesOf("b"), Stamp);
  if (imploded)
    writer.AddImploded(listName, BytesOf(list), Stamp, {tarn::LiteralMode::Ascii, 6});
  else
    writer.AddStored(listName, BytesOf(list), Stamp);
  return writer.Finish();
}

TEST(LongestInstalledName, CountsMembersAndUsableLongNames) {
  const std::string name40(40, 'n'), name255(255, 'x'), name256(256, 'y');
  struct Case {
    const char* label;
    std::string list;
    std::size_t longest;
  } cases[] = {
      {"long name", "A.TXT\r\n" + name40 + "\r\n", 40},
      {"the longest of several", "A.TXT\r\nAlpha.txt\r\nB.TXT\r\n" + name40 + "\r\n", 40},
      {"last line without a line end", "A.TXT\nAlpha.txt\nB.TXT\n" + name40, 40},
      {"a lone CR is dropped, not counted", "A.TXT\r\n" + std::string(39, 'n') + "\r\r\rn\r\n", 40},
      {"only 12 characters of the short name count", "A.TXTxxxxxxx junk\r\n" + name40 + "\r\n", 40},
      {"Ctrl-Z ends the list", "A.TXT\r\nAlpha.txt\r\n\x1A" "B.TXT\r\n" + name40 + "\r\n", 12},
      {"long name not plain", "A.TXT\r\n" + name40 + ".\r\nB.TXT\r\n..\\" + name40 + "\r\n", 12},
      {"short name not plain", "A:TXT\r\n" + name40 + "\r\n", 12},
      {"longest name a file can have", "A.TXT\r\n" + name255 + "\r\n", 255},
      {"a longer one can never be made", "A.TXT\r\n" + name256 + "\r\n", 12},
      {"empty list", "", 12},
      {"short name without its long name", "A.TXT\r\n", 12},
  };
  for (bool imploded : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (imploded ? ", imploded" : ", stored"));
      EXPECT_EQ(LongestOf(WithList(c.list, imploded)), c.longest);  // 12: "LONGNAME.$$$" itself
    }
  }
  // A long name whose trail byte is 0x5C ("\x83\x5C" is a katakana in code
  // page 932) is a plain name there and counts; in 1252 it holds a backslash.
  const std::string so = "\x83\x5C" + std::string(30, 'f') + ".txt";
  EXPECT_EQ(LongestOf(WithList("A.TXT\r\n" + so + "\r\n", false), testcp::Cp932), so.size() - 1);
  EXPECT_EQ(LongestOf(WithList("A.TXT\r\n" + so + "\r\n", false)), 12u);
  // The list is found in any case of letters, as Windows opens it.
  EXPECT_EQ(LongestOf(WithList("A.TXT\r\n" + name40 + "\r\n", false, "longname.$$$")), 40u);
}

// The limit of a name is in characters: in code page 932 a katakana is two
// bytes and one character, so a long name of 134 of them can be made.
TEST(LongestInstalledName, CountsCharactersOfTheCodePage) {
  struct Case {
    std::size_t characters;
    std::size_t longest;
  } cases[] = {{134, 134}, {255, 255}, {256, 12}, {257, 12}, {1000, 12}};
  for (bool imploded : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.characters) + (imploded ? " katakana, imploded" : " katakana, stored"));
      EXPECT_EQ(LongestOf(WithList("A.TXT\r\n" + testcp::Katakana(c.characters) + "\r\n", imploded), testcp::Cp932), c.longest);
    }
  }
  // A member's name counts in characters too: "ソフト.TXT" is 7 of them.
  tarn::PaxWriter writer;
  writer.AddStored("\x83\x5C\x83\x74\x83\x67.TXT", BytesOf("s"), Stamp);
  const Bytes archive = writer.Finish();
  EXPECT_EQ(LongestOf(archive, testcp::Cp932), 7u);
  EXPECT_EQ(LongestOf(archive, testcp::Cp1252), 0u);  // a backslash in 1252: not extracted
}

TEST(LongestInstalledName, CountsOnlyPlainMemberNames) {
  tarn::PaxWriter writer;
  writer.AddStored("A.TXT", BytesOf("a"), Stamp);
  writer.AddStored("..\\ESCAPE.TX", BytesOf("x"), Stamp);
  EXPECT_EQ(LongestOf(writer.Finish()), 5u);
  EXPECT_EQ(LongestOf(tarn::PaxWriter().Finish()), 0u);
  EXPECT_EQ(LongestOf({}), 0u);
  EXPECT_EQ(LongestOf(BytesOf("junk that is no archive at all")), 0u);
}

}  // namespace
