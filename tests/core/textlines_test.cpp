// The text-file line reader: line ends, the dropped lone CR, Ctrl-Z, empty
// lines past the end and lines that straddle chunks, whatever amounts the
// source hands over at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "textlines.h"

namespace {

using Lines = std::vector<std::string>;

// Serves a string at most `chunk` bytes per read and counts the reads made
// after it has reported the end.
class StringSource : public tarn::TextSource {
 public:
  StringSource(std::string data, std::size_t chunk) : data_(std::move(data)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    if (ended_) ++readsAfterEnd;
    std::size_t n = std::min({capacity, chunk_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, n, buffer);
    pos_ += n;
    if (n == 0) ended_ = true;
    return n;
  }
  int readsAfterEnd = 0;

 private:
  std::string data_;
  std::size_t chunk_, pos_ = 0;
  bool ended_ = false;
};

const std::size_t Chunks[] = {1, 2, 3, 7, 511, 512, 100000};

TEST(LineReader, SplitsLinesByTheProductsRules) {
  const std::string longLine(1500, 'w');
  struct Case {
    std::string data;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},  // the last line needs no line end
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\rb\r\n", {"ab"}},  // a lone CR is dropped and does not end the line
      {"a\r\r\nb", {"a", "b"}},
      {"a\r", {"a"}},
      {"\r", {""}},
      {"\n", {""}},
      {"a\n\r", {"a", ""}},
      {"a\x1A" "b\nc\n", {"a"}},  // Ctrl-Z ends the file
      {"a\n\x1A" "b", {"a"}},
      {"\x1A" "abc", {}},
      {"a\r\x1A\n", {"a"}},
      {"\xEF\xBB\xBFx\n", {"\xEF\xBB\xBFx"}},  // no byte-order mark is recognised
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {" 2017 \t\n", {" 2017 \t"}},  // blanks are kept
      {longLine + "\r\n" + longLine, {longLine, longLine}},
      {std::string(511, 'x') + "\r\ny", {std::string(511, 'x'), "y"}},  // CR LF across the reader's chunks
      {std::string(512, 'x') + "\r\ny", {std::string(512, 'x'), "y"}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : Chunks) {
      SCOPED_TRACE(::testing::PrintToString(c.data.substr(0, 40)) + " chunk " + std::to_string(chunk));
      StringSource source(c.data, chunk);
      tarn::LineReader reader(source);
      Lines lines;
      while (!reader.AtEnd() && lines.size() <= c.lines.size()) lines.push_back(reader.ReadLine());
      EXPECT_EQ(lines, c.lines);
      // Beyond the end: empty lines, and the source is not asked again.
      EXPECT_EQ(reader.ReadLine(), "");
      EXPECT_EQ(reader.ReadLine(), "");
      EXPECT_TRUE(reader.AtEnd());
      EXPECT_EQ(source.readsAfterEnd, 0);
    }
  }
}

TEST(LineReader, VersionFileLinesReadWithoutAskingAtEnd) {
  // The way VERSION.DAT is read: three lines, whatever the file holds.
  const std::pair<std::string, Lines> cases[] = {
      {"2017\r\n3\r\n12\r\n", {"2017", "3", "12"}},
      {"2017", {"2017", "", ""}},
      {"", {"", "", ""}},
      {"2016\n2\n5\nextra\n", {"2016", "2", "5"}},
  };
  for (const auto& [data, expected] : cases) {
    for (std::size_t chunk : Chunks) {
      StringSource source(data, chunk);
      tarn::LineReader reader(source);
      Lines lines;
      for (int i = 0; i < 3; ++i) lines.push_back(reader.ReadLine());
      EXPECT_EQ(lines, expected) << ::testing::PrintToString(data) << " chunk " << chunk;
    }
  }
}

TEST(LineReader, PrefixTakesTheStartAndSkipsTheRestOfTheLine) {
  for (std::size_t chunk : Chunks) {
    SCOPED_TRACE(chunk);
    StringSource source("abcdef\r\nxy\r\n" + std::string(1000, 'z') + "\nlast", chunk);
    tarn::LineReader reader(source);
    EXPECT_EQ(reader.ReadLinePrefix(3), "abc");
    EXPECT_EQ(reader.ReadLinePrefix(3), "xy");
    EXPECT_EQ(reader.ReadLinePrefix(0), "");
    EXPECT_EQ(reader.ReadLine(), "last");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.ReadLinePrefix(5), "");
  }
}

}  // namespace
