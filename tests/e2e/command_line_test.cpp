// The installer's command line as Windows hands it over: split by the
// product's own rules from the raw text (not the C runtime's, which treat
// backslashes before quotes and doubled quotes differently), then the
// options D=, U and X.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "driver.h"

namespace {

struct Case {
  const char* arguments;  // the raw text after the program's quoted path
  const char* destination;
  int kind;
  std::vector<std::string> words;
};

TEST(CommandLine, IsSplitFromTheRawTextAndParsed) {
  const Case cases[] = {
      {"", "", 0, {}},
      {"/u /x", "", 3, {"/u", "/x"}},
      {"-X /Uninstall", "", 2, {"-X", "/Uninstall"}},
      {"\"/D=C:\\My Apps\\Tarn\" /u", "C:\\My Apps\\Tarn", 2, {"/D=C:\\My Apps\\Tarn", "/u"}},
      // A backslash before a quote is a plain character here.
      {"/D=\"C:\\dir\\\" /X", "C:\\dir\\", 3, {"/D=C:\\dir\\", "/X"}},
      {"\"\" \" \" d=e:\\x \"\"", "e:\\x", 0, {" ", "d=e:\\x"}},
      {"/D=a\"\"\"b c\" /DEST=x", "ab c", 0, {"/D=ab c", "/DEST=x"}},
      {"\t/D=C:\\x\t/U\t", "C:\\x", 2, {"/D=C:\\x", "/U"}},
      // A quote left open at the end encloses nothing: no argument.
      {"/U \"", "", 2, {"/U"}},
  };
  e2e::Folder dist = e2e::Folder::Fresh("command_line");
  ASSERT_TRUE(CopyFileA(e2e::WindowsPath(PROBE).c_str(), dist.File("probe.exe").c_str(), FALSE));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    DeleteFileA(dist.File("probe.txt").c_str());
    e2e::SetupProcess probe(dist.Path(), c.arguments, "probe.exe");
    ASSERT_EQ(probe.WaitForExit(), 0u);
    std::ifstream in(dist.File("probe.txt"), std::ios::binary);
    std::string destination, kind, word;
    std::getline(in, destination);
    std::getline(in, kind);
    std::vector<std::string> words;
    while (std::getline(in, word)) words.push_back(word);
    EXPECT_EQ(destination, c.destination);
    EXPECT_EQ(kind, std::to_string(c.kind));
    EXPECT_EQ(words, c.words);
  }
}

}  // namespace
