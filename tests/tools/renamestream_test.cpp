// Proves paxtool's streaming pieces: the rename-list splitter gives exactly
// the pairs of the installer's line reader for every text and every way the
// bytes arrive; a pair is judged as extraction applies it; and the fault
// list keeps a bounded number per kind while counting them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive.h"
#include "paxwriter.h"
#include "renamelist.h"
#include "report.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class WholeText : public tarn::TextSource {
 public:
  explicit WholeText(std::string text) : text_(std::move(text)) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t n = text_.copy(buffer, capacity, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

Pairs ByLineReader(const std::string& text) {
  WholeText source(text);
  tarn::LineReader reader(source);
  Pairs pairs;
  tarn::RenamePair p;
  while (tarn::ReadRenamePair(reader, p)) pairs.emplace_back(p.shortName, p.longName);
  return pairs;
}

Pairs ByStream(const std::string& text, std::size_t chunk) {
  Pairs pairs;
  paxtool::RenamePairStream stream([&](const tarn::RenamePair& p) { pairs.emplace_back(p.shortName, p.longName); });
  for (std::size_t at = 0; at < text.size(); at += chunk) stream.Feed(text.data() + at, std::min(chunk, text.size() - at));
  stream.Finish();
  return pairs;
}

TEST(RenamePairStream, GivesTheLineReadersPairsWhateverTheChunks) {
  const std::string texts[] = {
      "",
      "A.TXT\r\nLong name.txt\r\n",
      "A.TXT\nLong\n",
      "A.TXT\nLong",            // no final line end
      "A.TXT\n",                // a pair without its long-name line
      "A.TXT",                  // nor its line end
      "\r",                     // a lone CR begins a pair
      "\n\n\n\n\n",             // empty names, two and a half pairs
      "A\rB.TXT\r\nlo\rng\r\r\n",  // lone CRs dropped, CR CR LF ends the line
      "ABCDEFGHIJKLMNOP\nkept whole\n",  // only 12 characters of a short name
      "A.TXT\nx\x1A" "B.TXT\ny\n",        // Ctrl-Z ends the list
      "\x1A" "A\nB\n",
      "A.TXT\r\nLONG.TXT\r\nB.TXT\r\n\r\nC.TXT\r\nthird\r\n",
  };
  for (const std::string& text : texts) {
    Pairs expected = ByLineReader(text);
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 4096u}) EXPECT_EQ(ByStream(text, chunk), expected) << text << " / " << chunk;
  }
}

TEST(RenamePairStream, KeepsALongNameOnlyJustPastWhatIsAllowed) {
  const std::string text = "A.TXT\n" + std::string(1 << 20, 'n') + "\nB.TXT\nb\n";
  Pairs pairs = ByStream(text, 4096);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].second.size(), paxtool::KeptLongNameBytes);
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"B.TXT", "b"}));
}

TEST(RenamePairCheck, JudgesEachPairAsExtractionWouldApplyIt) {
  tarn::PaxWriter w;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "LONGNAME.$$$"}) w.AddStored(name, {}, {0x4B27, 0x96B7});
  std::vector<std::uint8_t> bytes = w.Finish();
  tarn::MemorySource source(bytes.data(), bytes.size());
  tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
  const paxtool::NameCodePage codePage(1252);
  paxtool::RenamePairCheck check(dir, codePage);
  struct Case { tarn::RenamePair pair; const char* kind; };  // kind empty: applied
  const Case cases[] = {
      {{"a.txt", "First long.txt"}, ""},  // short names found whatever their case
      {{"A.TXT", "again.txt"}, "rename pair: short name given twice"},
      {{"B.TXT", "first long.TXT"}, "rename pair: long name taken"},  // as Windows compares
      {{"B.TXT", "C.TXT"}, "rename pair: long name taken"},
      {{"B.TXT", "b.txt"}, ""},            // a change of case alone
      {{"D.TXT", "d.txt"}, "rename pair: short name is not a member"},
      {{"C.TXT", "../up.txt"}, "rename pair: long name is not a plain file name"},
      {{"C.TXT", std::string(256, 'x')}, "rename pair: long name is too long"},
      {{"C.TXT", std::string(255, 'x')}, ""},
      {{"longname.$$$", "list.txt"}, "rename pair: renames the rename list"},
      {{"A.TXT", "LongName.$$$"}, "rename pair: renames the rename list"},
      {{"", ""}, "rename pair: short name is not a plain file name"},
  };
  std::uint64_t number = 0;
  for (const Case& c : cases) {
    paxtool::FaultList faults;
    bool applied = check.Check(c.pair, ++number, faults);
    EXPECT_EQ(applied, *c.kind == '\0') << c.pair.shortName << " -> " << c.pair.longName;
    if (*c.kind != '\0') {
      ASSERT_FALSE(faults.Shown().empty());
      EXPECT_EQ(faults.Shown()[0].kind, c.kind);
      EXPECT_EQ(faults.Shown()[0].member, "LONGNAME.$$$");
      EXPECT_EQ(faults.Shown()[0].cause.rfind("pair " + std::to_string(number) + ": ", 0), 0u);
    }
  }
}

TEST(FaultList, KeepsABoundedNumberPerKindAndCountsTheRest) {
  paxtool::FaultList faults;
  int made = 0;
  for (int i = 0; i < 100000; ++i)
    faults.Add("kind one", "M", [&] { ++made; return "cause " + std::to_string(i); });
  faults.Add("X.TXT", "CRC mismatch: directory 1, data 2");
  paxtool::FaultList more;
  for (int i = 0; i < 30; ++i) more.Add("Y.TXT", "CRC mismatch: directory 3, data 4");
  faults.Append(more);

  EXPECT_EQ(faults.Total(), 100031u);
  EXPECT_EQ(made, static_cast<int>(paxtool::FaultList::ShownPerKind));  // the texts left out are never made
  EXPECT_EQ(faults.Shown().size(), 2 * paxtool::FaultList::ShownPerKind);
  EXPECT_EQ(faults.LeftOut(), (std::map<std::string, std::uint64_t>{{"CRC mismatch", 11}, {"kind one", 99980}}));
  EXPECT_EQ(faults.LeftOutLines(), (std::vector<std::string>{"and 11 more: CRC mismatch", "and 99980 more: kind one"}));
}

TEST(PrintableCut, CutsLongNamesAndShowsControlBytes) {
  EXPECT_EQ(paxtool::PrintableCut("a\x01" "b"), "a\\x01b");
  std::string cut = paxtool::PrintableCut(std::string(100000, 'n'));
  EXPECT_EQ(cut, std::string(64, 'n') + "...(100000 bytes)");
}

}  // namespace
