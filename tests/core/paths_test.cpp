// Proves the path rules in a double-byte code page: the same bytes split
// into characters by code page 932 and by 1252 give different answers, and a
// trail byte 0x5C is never taken for a backslash; in UTF-8 a character is a
// whole well-formed sequence, counted as Windows counts its wide text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "names.h"
#include "paths.h"

namespace {

// Shift-JIS characters whose trail bytes are ASCII: 0x5C (a backslash in
// code page 1252), 0x74 ('t') and 0x67 ('g').
const std::string Hyo = "\x95\x5C", Ji = "\x8E\xA6", So = "\x83\x5C", Fu = "\x83\x74", To = "\x83\x67";
const auto npos = std::string::npos;

struct Answers {
  std::size_t lastBackslash;
  bool endsWithBackslash;
  std::string withoutTrailingBackslash;
  std::string joined;  // with the name "x"
  std::size_t characters;
};

struct PathCase {
  std::string path;
  Answers cp932, cp1252;
};

TEST(Paths, SplitTheSameBytesByTheCodePage) {
  const std::string deep = "C:\\" + Hyo + Ji + "\\" + So + Fu + To;
  const PathCase cases[] = {
      {deep, {7, false, deep, deep + "\\x", 9}, {9, false, deep, deep + "\\x", 14}},
      {"C:\\" + Hyo, {2, false, "C:\\" + Hyo, "C:\\" + Hyo + "\\x", 4},
       {4, true, "C:\\\x95", "C:\\" + Hyo + "x", 5}},
      {"C:\\" + Hyo + "\\", {5, true, "C:\\" + Hyo, "C:\\" + Hyo + "\\x", 5},
       {5, true, "C:\\" + Hyo, "C:\\" + Hyo + "\\x", 6}},
      // 0xE9 is a letter in 1252 and a lead byte in 932.
      {"C:\\caf\xE9\\", {2, false, "C:\\caf\xE9\\", "C:\\caf\xE9\\\\x", 7},
       {7, true, "C:\\caf\xE9", "C:\\caf\xE9\\x", 8}},
      // A lead byte before a byte that cannot be a trail byte stands alone.
      {"C:\\\x95\\\\", {5, true, "C:\\\x95\\", "C:\\\x95\\\\x", 5}, {5, true, "C:\\\x95\\", "C:\\\x95\\\\x", 6}},
      {"C:\\a\x95", {2, false, "C:\\a\x95", "C:\\a\x95\\x", 5}, {2, false, "C:\\a\x95", "C:\\a\x95\\x", 5}},
      {"D:", {npos, false, "D:", "D:\\x", 2}, {npos, false, "D:", "D:\\x", 2}},
      {"", {npos, false, "", "x", 0}, {npos, false, "", "x", 0}},
  };
  for (const PathCase& c : cases) {
    for (unsigned codePage : {932u, 1252u}) {
      SCOPED_TRACE(::testing::PrintToString(c.path) + " in code page " + std::to_string(codePage));
      const tarn::LeadBytePredicate lead = tarn::LeadBytesOfCodePage(codePage);
      const Answers& a = codePage == 932 ? c.cp932 : c.cp1252;
      EXPECT_EQ(tarn::LastBackslash(c.path, lead), a.lastBackslash);
      EXPECT_EQ(tarn::EndsWithBackslash(c.path, lead), a.endsWithBackslash);
      EXPECT_EQ(tarn::WithoutTrailingBackslash(c.path, lead), a.withoutTrailingBackslash);
      EXPECT_EQ(tarn::JoinPath(c.path, "x", lead), a.joined);
      EXPECT_EQ(tarn::CharacterCount(c.path, lead), a.characters);
      // WithTrailingSlash follows the same rule.
      EXPECT_EQ(tarn::WithTrailingSlash(c.path, lead), c.path.empty() ? "" : a.joined.substr(0, a.joined.size() - 1));
    }
  }
}

TEST(Paths, FindTheLastOfSeveralCharacters) {
  // The folder part of a module path ends at the last backslash or colon.
  const std::string path = "C:" + So + "setup.exe";
  EXPECT_EQ(tarn::FindLastOf(path, "\\:", tarn::IsLeadByte932), 1u);
  EXPECT_EQ(tarn::FindLastOf(path, "\\:", nullptr), 3u);
  EXPECT_EQ(tarn::FindLastOf("abc", "\\:", nullptr), npos);
}

TEST(Paths, EndsWithWholeCharactersOnly) {
  // 0x83 0x74 is one character in 932, so "tarnetc.w17" does not end the text there.
  const std::string glued = "C:\\\x83tarnetc.w17", apart = "C:\\" + So + "tarnetc.w17";
  EXPECT_FALSE(tarn::EndsWithCharacters(glued, "tarnetc.w17", tarn::IsLeadByte932));
  EXPECT_TRUE(tarn::EndsWithCharacters(glued, "tarnetc.w17", nullptr));
  EXPECT_TRUE(tarn::EndsWithCharacters(apart, "tarnetc.w17", tarn::IsLeadByte932));
  EXPECT_FALSE(tarn::EndsWithCharacters("w17", "tarnetc.w17", nullptr));
  EXPECT_FALSE(tarn::EndsWithCharacters(apart, "TARNETC.W17", nullptr));
  auto ignoringCase = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  EXPECT_TRUE(tarn::EndsWithCharacters(apart, "TARNETC.W17", tarn::IsLeadByte932, ignoringCase));
  EXPECT_FALSE(tarn::EndsWithCharacters(glued, "TARNETC.W17", tarn::IsLeadByte932, ignoringCase));
}

TEST(Paths, TellDrivePrefixes) {
  for (tarn::LeadBytePredicate lead : {tarn::LeadBytesOfCodePage(1252), tarn::LeadBytesOfCodePage(932)}) {
    EXPECT_TRUE(tarn::StartsWithDriveRoot("C:\\" + Hyo, lead));
    EXPECT_TRUE(tarn::StartsWithDriveRoot("C:\\", lead));
    EXPECT_FALSE(tarn::StartsWithDriveRoot("C:x", lead));
    EXPECT_TRUE(tarn::StartsWithDriveColon("C:x", lead));
    EXPECT_FALSE(tarn::StartsWithDriveRoot("\\\\server\\share", lead));
    EXPECT_FALSE(tarn::StartsWithDriveColon("C", lead));
  }
  // The colon is never a trail byte, so the drive prefix reads alike in
  // both; the backslash after it must be one of its own.
  EXPECT_FALSE(tarn::StartsWithDriveRoot("C" + Hyo, tarn::IsLeadByte932));
  EXPECT_FALSE(tarn::StartsWithDriveRoot("C:" + So, tarn::IsLeadByte932));
}

TEST(Paths, KnowTheLeadBytesOfEachDoubleByteCodePage) {
  struct Case {
    unsigned char byte;
    bool cp932, cp936, cp949, cp950;
  };
  const Case cases[] = {
      {0x7F, false, false, false, false}, {0x80, false, false, false, false}, {0x81, true, true, true, true},
      {0x9F, true, true, true, true},     {0xA0, false, true, true, true},    {0xDF, false, true, true, true},
      {0xE0, true, true, true, true},     {0xFC, true, true, true, true},     {0xFD, false, true, true, true},
      {0xFE, false, true, true, true},    {0xFF, false, false, false, false}, {0x5C, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(tarn::LeadBytesOfCodePage(932)(c.byte), c.cp932);
    EXPECT_EQ(tarn::LeadBytesOfCodePage(936)(c.byte), c.cp936);
    EXPECT_EQ(tarn::LeadBytesOfCodePage(949)(c.byte), c.cp949);
    EXPECT_EQ(tarn::LeadBytesOfCodePage(950)(c.byte), c.cp950);
  }
  for (unsigned singleByte : {1250u, 1252u, 874u, 437u}) EXPECT_EQ(tarn::LeadBytesOfCodePage(singleByte), nullptr);
}

// Windows turns a UTF-8 text into wide text sequence by sequence; a byte
// that starts no well-formed sequence becomes a character of its own (the
// replacement character), and a 4-byte sequence two (a surrogate pair).
TEST(Paths, SplitUtf8IntoWholeSequences) {
  struct Case {
    std::string text;
    std::size_t firstWidth, characters;
  };
  const Case cases[] = {
      {"a", 1, 1},
      {"\xC3\xA9", 2, 1},               // e acute
      {"\xE3\x82\xBD", 3, 1},           // katakana so
      {"\xED\x9F\xBF", 3, 1},           // U+D7FF, the last before the surrogates
      {"\xEF\xBF\xBF", 3, 1},           // U+FFFF
      {"\xF0\x9F\x98\x80", 4, 2},       // U+1F600: a surrogate pair
      {"\xF4\x8F\xBF\xBF", 4, 2},       // U+10FFFF
      {"\xC2\xB9\xC2\xB2", 2, 2},       // superscripts one and two
      // Bytes that start no sequence stand alone.
      {"\x80", 1, 1},
      {"\xBF\xBF", 1, 2},                 // continuation bytes without a lead
      {"\xC3", 1, 1},                     // cut at the end
      {"\xC3(", 1, 2},                    // cut by an ASCII character
      {"\xE3\x82\\", 1, 3},              // cut by a backslash, which is still seen
      {"\xC0\xAF", 1, 2},                 // an overlong slash
      {"\xC1\xBF", 1, 2},
      {"\xE0\x80\xAF", 1, 3},             // an overlong slash in three bytes
      {"\xED\xA0\x80", 1, 3},             // a surrogate's sequence
      {"\xF0\x8F\xBF\xBF", 1, 4},         // overlong in four bytes
      {"\xF4\x90\x80\x80", 1, 4},         // above U+10FFFF
      {"\xF5\x80\x80\x80", 1, 4},
      {"\xFF", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(tarn::CharacterWidth(c.text, 0, tarn::IsLeadByteUtf8), c.firstWidth);
    EXPECT_EQ(tarn::CharacterCount(c.text, tarn::IsLeadByteUtf8), c.characters);
  }
  EXPECT_EQ(tarn::LeadBytesOfCodePage(tarn::Utf8CodePage), tarn::IsLeadByteUtf8);
  for (unsigned byte = 0; byte < 256; ++byte)
    EXPECT_EQ(tarn::IsLeadByteUtf8(static_cast<unsigned char>(byte)), byte >= 0x80) << byte;

  // Paths split alike: 0x5C is never inside a sequence, and a character
  // ends only where its sequence does.
  const std::string so = "\xE3\x82\xBD", deep = "C:\\" + so + so + "\\" + so;
  EXPECT_EQ(tarn::LastBackslash(deep, tarn::IsLeadByteUtf8), 9u);
  EXPECT_EQ(tarn::CharacterCount(deep, tarn::IsLeadByteUtf8), 7u);
  EXPECT_EQ(tarn::WithTrailingSlash(deep, tarn::IsLeadByteUtf8), deep + "\\");
  EXPECT_TRUE(tarn::StartsCharacter(deep, 6, tarn::IsLeadByteUtf8));
  EXPECT_FALSE(tarn::StartsCharacter(deep, 7, tarn::IsLeadByteUtf8));
  EXPECT_FALSE(tarn::EndsWithCharacters("C:\\\xE3\x82\xBD", "\x82\xBD", tarn::IsLeadByteUtf8));
  EXPECT_TRUE(tarn::EndsWithCharacters("C:\\\xE3\x82\xBD", so, tarn::IsLeadByteUtf8));
}

}  // namespace
