// Proves what the installer learns of the system's ANSI code page, in the
// one it runs in: 1252 in the build's prefix, and again in the Japanese (932)
// and the UTF-8 (65001) prefix: how its texts split into characters, how it
// writes the superscript port digits (which Windows refuses to convert for
// UTF-8 with the best-fit flag or a default-character pointer; test builds
// refuse as Windows does), which wide texts it writes exactly, and that a
// folder picked in the browser comes back whole, however many bytes it takes.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "browse.h"
#include "names.h"
#include "util.h"

namespace {

// The code page this run must be in (CTest sets it for each prefix).
UINT ExpectedCodePage() {
  const char* expected = std::getenv("TARN_EXPECTED_ACP");
  return expected ? static_cast<UINT>(std::strtoul(expected, nullptr, 10)) : 1252u;
}

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(GetACP(), ExpectedCodePage()) << "the prefix's locale gives another code page"; }
};

// One expectation per code page.
template <typename T>
struct PerCodePage {
  T cp1252, cp932, utf8;
  const T& operator()(UINT codePage) const { return codePage == 932 ? cp932 : codePage == CP_UTF8 ? utf8 : cp1252; }
};

TEST_F(CodePageTest, SplitsTextsAndKnowsTheSuperscriptPorts) {
  const UINT codePage = GetACP();
  const tarn::CodePageTraits& traits = AnsiCodePage();
  EXPECT_EQ(AnsiLeadBytes(), traits.isLeadByte);
  using Digits = std::array<std::string, 3>;
  const PerCodePage<Digits> superscripts{{"\xB9", "\xB2", "\xB3"}, {"", "", ""}, {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}};
  EXPECT_EQ(traits.superscriptDigits, superscripts(codePage));
  if (codePage == CP_UTF8) {
    EXPECT_EQ(traits.isLeadByte, tarn::IsLeadByteUtf8);
  }

  // Characters of each: "ソ" written in the code page, its width and count.
  struct Split {
    std::string text;
    std::size_t characters;
  };
  const PerCodePage<Split> katakana{{"\x83\x5C", 2}, {"\x83\x5C", 1}, {"\xE3\x82\xBD", 1}};
  const Split& so = katakana(codePage);
  EXPECT_EQ(tarn::CharacterCount(so.text, AnsiLeadBytes()), so.characters);
  // A port by its superscript is a device in the code page that writes one.
  const std::string port = "COM" + superscripts(codePage)[0] + ".TXT";
  EXPECT_EQ(tarn::IsDeviceName(port, traits), codePage != 932) << port;
}

TEST_F(CodePageTest, WritesWideTextsExactlyOrNotAtAll) {
  struct Case {
    std::wstring wide;
    PerCodePage<std::optional<std::string>> ansi;  // nullopt: refused
  };
  const Case cases[] = {
      {L"C:\\Tarn", {"C:\\Tarn", "C:\\Tarn", "C:\\Tarn"}},
      {L"", {"", "", ""}},
      {L"caf\u00E9", {"caf\xE9", std::nullopt, "caf\xC3\xA9"}},
      {L"\u03B1", {std::nullopt, "\x83\xBF", "\xCE\xB1"}},           // alpha
      {L"\u30BD", {std::nullopt, "\x83\x5C", "\xE3\x82\xBD"}},       // katakana so
      {L"\u0101", {std::nullopt, std::nullopt, "\xC4\x81"}},         // a with macron: "a" by best fit
      {L"\U0001F600", {std::nullopt, std::nullopt, "\xF0\x9F\x98\x80"}},
      {std::wstring(1, L'\xD800'), {std::nullopt, std::nullopt, std::nullopt}},  // a lone surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.wide.begin(), c.wide.end())));
    std::string text = "not set";
    const bool exact = ToAnsiExactly(c.wide.data(), static_cast<int>(c.wide.size()), text);
    const std::optional<std::string>& expected = c.ansi(GetACP());
    EXPECT_EQ(exact, expected.has_value());
    EXPECT_EQ(text, expected.value_or(""));
  }
}

// Two folders of 65 alphas below the temporary folder: more than 260 bytes
// in code page 932 and in UTF-8, none of it writable in 1252. (Two, since
// Linux takes no name of more than 255 bytes.)
TEST_F(CodePageTest, BrowsedFolderComesBackWhole) {
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring parent = std::wstring(temp) + std::wstring(65, L'\u03B1');
  const std::wstring folder = parent + L"\\" + std::wstring(65, L'\u03B1');
  const std::wstring plain = std::wstring(temp) + L"tarn_browse";
  CreateDirectoryW(parent.c_str(), nullptr);
  for (const std::wstring& path : {folder, plain}) {
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    PIDLIST_ABSOLUTE items = ILCreateFromPathW(path.c_str());
    ASSERT_NE(items, nullptr);
    std::string picked = "not set", expected;
    const bool usable = FolderPathOf(items, picked);
    ILFree(items);
    RemoveDirectoryW(path.c_str());
    RemoveDirectoryW(parent.c_str());
    if (path == folder && GetACP() == 1252) {
      EXPECT_FALSE(usable);
      EXPECT_EQ(picked, "");
      continue;
    }
    ASSERT_TRUE(ToAnsiExactly(path.data(), static_cast<int>(path.size()), expected));
    EXPECT_TRUE(usable);
    EXPECT_EQ(picked, expected);
    if (path == folder) {
      EXPECT_GT(picked.size(), 260u);
    }
  }
}

}  // namespace
