// Proves the rename list reader: pairs of lines under the text line rules
// (12-character short names, long names whole, CR LF / LF / lone CR, Ctrl-Z,
// a last line without a line feed) and the writer's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renamelist.h"

namespace {

// Delivers the text in chunks of `chunk` bytes, so line ends that straddle
// the reader's refills are exercised too.
class StringSource : public tarn::TextSource {
 public:
  // `chunk` has to be at least 1, because a read of 0 bytes is what marks the end of the text.
  StringSource(std::string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    // `pos_` never passes the end of the text, so the subtraction cannot wrap. A 7-byte text with
    // chunk 3 is handed over as 3, 3, 1 and then 0 bytes.
    std::size_t n = std::min({capacity, chunk_, text_.size() - pos_});
    text_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

std::vector<tarn::RenamePair> ReadAll(const std::string& text, std::size_t chunk = 4096) {
  StringSource source(text, chunk);
  tarn::LineReader reader(source);
  std::vector<tarn::RenamePair> pairs;
  // The same pair object is refilled on each turn, and push_back copies it, so earlier results
  // stay untouched.
  tarn::RenamePair pair;
  while (tarn::ReadRenamePair(reader, pair)) pairs.push_back(pair);
  return pairs;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Standard pairs bring their own equality, which EXPECT_EQ needs to compare whole lists in order.
Pairs Flatten(const std::vector<tarn::RenamePair>& pairs) {
  Pairs out;
  for (const auto& p : pairs) out.emplace_back(p.shortName, p.longName);
  return out;
}

struct Case {
  const char* what;
  std::string text;
  Pairs expected;
};

TEST(RenameList, ReadsPairsUnderTheLineRules) {
  // Literals are split after \x1A where a hex digit follows, since "\x1AB" would be read as one
  // longer escape. In the 15-character case, 8 + 1 + 3 = 12 characters are kept and "XYZ" must be
  // skipped, or it would be taken for the long name.
  const Case cases[] = {
      {"CR LF line ends", "README~1.TXT\r\nReadme first.txt\r\nDIRADO~1.EXE\r\ndiradore.exe\r\n",
       {{"README~1.TXT", "Readme first.txt"}, {"DIRADO~1.EXE", "diradore.exe"}}},
      {"LF line ends", "A.TXT\nalpha.txt\nB.TXT\nbeta.txt\n", {{"A.TXT", "alpha.txt"}, {"B.TXT", "beta.txt"}}},
      {"last line without LF", "A.TXT\r\nalpha.txt\r\nB.TXT\r\nbeta.txt", {{"A.TXT", "alpha.txt"}, {"B.TXT", "beta.txt"}}},
      {"lone CR is dropped, not a line end", "A.T\rXT\r\nlong\rname\r\n", {{"A.TXT", "longname"}}},
      {"15-character short line keeps the first 12", "ABCDEFGH.TXTXYZ\r\nThe long name.txt\r\nC.TXT\r\ncee\r\n",
       {{"ABCDEFGH.TXT", "The long name.txt"}, {"C.TXT", "cee"}}},
      {"long name taken whole", "L.TXT\r\n" + std::string(300, 'x') + "\r\n", {{"L.TXT", std::string(300, 'x')}}},
      {"Ctrl-Z ends the list", "A.TXT\r\nalpha\r\n\x1A" "B.TXT\r\nbeta\r\n", {{"A.TXT", "alpha"}}},
      {"Ctrl-Z inside a long-name line", "A.TXT\r\nal\x1Apha\r\nB\r\nb\r\n", {{"A.TXT", "al"}}},
      {"missing long-name line gives an empty long name", "A.TXT\r\n", {{"A.TXT", ""}}},
      {"empty list", "", {}},
      {"list of only Ctrl-Z", "\x1A", {}},
      {"empty lines still make a pair", "\r\n\r\n", {{"", ""}}},
  };
  for (const Case& c : cases) {
    // Chunk 1 delivers CR and LF in separate reads. Chunk 3 cuts "A.TXT\r\n" into "A.T", "XT\r"
    // and "\n", so the pair is split there too.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}})
      EXPECT_EQ(Flatten(ReadAll(c.text, chunk)), c.expected) << c.what << ", chunk " << chunk;
  }
}

TEST(RenameList, FormattedTextReadsBackToTheSamePairs) {
  // Both short names are exactly 12 characters long, the most the reader keeps, so they must come
  // back uncut.
  const tarn::RenamePair pairs[] = {{"README~1.TXT", "Readme first.txt"}, {"THREAD~1.DLL", "Thread Support Library.dll"}};
  std::string text = tarn::FormatRenameList(pairs, 2);
  EXPECT_EQ(text, "README~1.TXT\r\nReadme first.txt\r\nTHREAD~1.DLL\r\nThread Support Library.dll\r\n");
  EXPECT_EQ(Flatten(ReadAll(text)), (Pairs{{"README~1.TXT", "Readme first.txt"},
                                           {"THREAD~1.DLL", "Thread Support Library.dll"}}));
  // No pairs means no bytes at all, not even a line end, since an empty line would be read back as
  // a pair.
  EXPECT_EQ(tarn::FormatRenameList(nullptr, 0), "");
}

}  // namespace
