// Proves the PAX reader: directory bounds on short and hostile archives,
// per-entry checks, and member extraction with its CRC over the bytes stored.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codepages.h"
#include "pax.h"
#include "paxreader.h"
#include "paxwriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

const tarn::DosDateTime Stamp{0x4B27, 0x96B7};

class Collect : public tarn::MemberSink {
 public:
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    ++writes;
    data.insert(data.end(), bytes, bytes + count);
    return true;
  }
  Bytes data;
  int writes = 0;
};

class Refuse : public tarn::MemberSink {
 public:
  bool Write(const std::uint8_t*, std::size_t) override {
    ++writes;
    return false;
  }
  int writes = 0;
};

Bytes Pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

TEST(PaxReader, ReadsBackWhatTheWriterWrote) {
  Bytes big = Pattern(30000);  // more than one work area of copying
  tarn::PaxWriter w;
  w.AddStored("BIG.BIN", big, Stamp);
  w.AddStored("EMPTY.TXT", {}, Stamp);
  w.AddStored("ABC.TXT", BytesOf("abc"), Stamp);
  Bytes archive = w.Finish();

  tarn::MemorySource source(archive.data(), archive.size());
  tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
  EXPECT_FALSE(dir.headerShort);
  EXPECT_EQ(dir.missingEntries, 0u);
  ASSERT_EQ(dir.entries.size(), 3u);

  tarn::MemberReader reader(source);
  const Bytes expected[] = {big, {}, BytesOf("abc")};
  for (std::size_t k = 0; k < 3; ++k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    EXPECT_EQ(tarn::CheckEntry(e, source.Size(), testcp::Cp1252), tarn::EntryProblem::None);
    Collect sink;
    tarn::MemberResult r = reader.Extract(e, sink);
    EXPECT_EQ(sink.data, expected[k]) << k;
    EXPECT_TRUE(r.crcMatches) << k;
    EXPECT_TRUE(r.Sound(e)) << k;
    EXPECT_EQ(r.bytesRead, expected[k].size());
    EXPECT_EQ(r.bytesWritten, expected[k].size());
  }
  EXPECT_EQ(dir.entries[2].MemberCrc, 0xE181u);
}

// A source that cannot lend its bytes, as a file read piece by piece.
class CopyingSource final : public tarn::ByteSource {
 public:
  explicit CopyingSource(const Bytes& bytes) : inner_(bytes.data(), bytes.size()) {}
  std::uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override {
    return inner_.ReadAt(offset, buffer, count);
  }

 private:
  tarn::MemorySource inner_;
};

// Whether the source lends its bytes or copies them, the sink sees the same
// blocks and the member the same CRC.
TEST(PaxReader, StoredDataIsCopiedInBoundedBlocks) {
  constexpr std::size_t Block = tarn::StoredBlockSize;
  tarn::PaxWriter w;
  w.AddStored("BIG.BIN", Pattern(3 * Block + 3392), Stamp);
  Bytes archive = w.Finish();
  tarn::MemorySource lending(archive.data(), archive.size());
  CopyingSource copying(archive);
  for (tarn::ByteSource* source : {static_cast<tarn::ByteSource*>(&lending), static_cast<tarn::ByteSource*>(&copying)}) {
    tarn::MemberReader reader(*source);
    class Blocks : public tarn::MemberSink {
     public:
      bool Write(const std::uint8_t* bytes, std::size_t count) override {
        sizes.push_back(count);
        content.insert(content.end(), bytes, bytes + count);
        return true;
      }
      std::vector<std::size_t> sizes;
      Bytes content;
    } sink;
    const tarn::DirectoryEntry entry = tarn::ReadArchiveDirectory(*source).entries.at(0);
    tarn::MemberResult result = reader.Extract(entry, sink);
    // Full blocks, then the rest; no empty block is handed on.
    EXPECT_EQ(sink.sizes, (std::vector<std::size_t>{Block, Block, Block, 3392}));
    EXPECT_EQ(sink.content, Pattern(3 * Block + 3392));
    EXPECT_TRUE(result.Sound(entry));
  }
}

TEST(PaxReader, EntryCountZeroIgnoresTheDirectoryOffset) {
  std::uint8_t header[12] = {1, 2, 3, 4, 0, 0, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF};
  tarn::MemorySource source(header, sizeof header);
  tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
  EXPECT_FALSE(dir.headerShort);
  EXPECT_TRUE(dir.entries.empty());
  EXPECT_EQ(dir.missingEntries, 0u);
}

TEST(PaxReader, ShortHeaderCountsMissingBytesAsZero) {
  for (std::size_t size : {0, 1, 5, 11}) {
    std::uint8_t bytes[12] = {0, 0, 0, 0, 3, 0, 0, 0, 12, 0, 0, 0};
    tarn::MemorySource source(bytes, size);
    tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
    EXPECT_TRUE(dir.headerShort) << size;
    EXPECT_TRUE(dir.entries.empty()) << size;
    EXPECT_EQ(dir.header.EntryCount, size >= 5 ? 3 : 0) << size;  // its low byte is byte 4
    EXPECT_EQ(dir.missingEntries, dir.header.EntryCount) << size;
  }
}

TEST(PaxReader, ShortDirectoryKeepsTheEntriesReadWhole) {
  tarn::PaxWriter w;
  for (const char* name : {"A", "B", "C", "D"}) w.AddStored(name, BytesOf(name), Stamp);
  Bytes archive = w.Finish();
  const std::size_t directory = archive.size() - 4 * 33;
  // Cut inside the third entry, at its first byte, and just before its end.
  for (std::size_t cut : {directory + 2 * 33 + 10, directory + 2 * 33, directory + 3 * 33 - 1}) {
    tarn::MemorySource source(archive.data(), cut);
    tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
    ASSERT_EQ(dir.entries.size(), 2u) << cut;
    EXPECT_EQ(dir.entries[1].Name(), "B");
    EXPECT_EQ(dir.missingEntries, 2u) << cut;
  }
}

TEST(PaxReader, HostileDirectoryPlacementReadsNothingBeyondTheSource) {
  struct Case { std::uint16_t count; std::uint32_t offset; std::size_t whole; };
  const Case cases[] = {
      {65535, 12, 1},           // huge count, room for one entry
      {65535, 0xFFFFFFFF, 0},   // offset far beyond the end
      {3, 0xFFFFFFF0, 0},       // offset plus 33 * k would wrap in 32 bits
      {2, 0, 1},                // directory overlapping the header: one entry fits in 45 bytes
  };
  for (const Case& c : cases) {
    Bytes bytes(45, 0);
    tarn::SerializeArchiveHeader({c.count, c.offset}, bytes.data());
    tarn::MemorySource source(bytes.data(), bytes.size());
    tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
    EXPECT_EQ(dir.entries.size(), c.whole) << c.offset;
    EXPECT_EQ(dir.missingEntries, c.count - c.whole) << c.offset;
  }
}

TEST(PaxReader, CheckEntryNamesEachProblem) {
  auto entry = [](std::string_view name, std::uint32_t offset, std::uint32_t size, std::uint32_t packed) {
    tarn::DirectoryEntry e;
    tarn::SetMemberName(e, name);
    e.DataOffset = offset;
    e.UncompressedSize = size;
    e.CompressedSize = packed;
    return e;
  };
  tarn::DirectoryEntry tooLong = entry("A", 12, 0, 0);
  tooLong.nameLength = 13;
  struct Case { tarn::DirectoryEntry e; tarn::EntryProblem problem; };
  const Case cases[] = {
      {entry("A.TXT", 12, 88, 0), tarn::EntryProblem::None},           // ends exactly at the end
      {entry("A.TXT", 100, 0, 0), tarn::EntryProblem::None},           // empty, offset at the end
      {entry("A.TXT", 12, 1000000, 88), tarn::EntryProblem::None},     // packed size is what counts
      {tooLong, tarn::EntryProblem::NameTooLong},
      {entry("", 12, 0, 0), tarn::EntryProblem::NameNotPlain},
      {entry("..", 12, 0, 0), tarn::EntryProblem::NameNotPlain},
      {entry("a\\b", 12, 0, 0), tarn::EntryProblem::NameNotPlain},
      {entry("c:x", 12, 0, 0), tarn::EntryProblem::NameNotPlain},
      {entry("NUL.TXT", 12, 0, 0), tarn::EntryProblem::NameNotPlain},
      {entry("COM\xB9.TXT", 12, 0, 0), tarn::EntryProblem::NameNotPlain},  // a port in 1252
      {entry("A.TXT", 12, 89, 0), tarn::EntryProblem::DataBeyondArchive},
      {entry("A.TXT", 12, 0, 89), tarn::EntryProblem::DataBeyondArchive},
      {entry("A.TXT", 101, 0, 0), tarn::EntryProblem::DataBeyondArchive},
      {entry("A.TXT", 0xFFFFFFFF, 0xFFFFFFFF, 0), tarn::EntryProblem::OffsetTooLarge},
      {entry("A.TXT", 0x80000000, 0, 0), tarn::EntryProblem::OffsetTooLarge},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::CheckEntry(c.e, 100, testcp::Cp1252), c.problem) << c.e.Name() << " " << c.e.DataOffset;
  EXPECT_STREQ(tarn::EntryProblemText(tarn::EntryProblem::NameTooLong), "name length above 12");
}

TEST(PaxReader, DamagedAndTruncatedStoredMembers) {
  Bytes content = BytesOf("123456789");
  tarn::PaxWriter w;
  w.AddStored("GOOD", content, Stamp);
  tarn::DirectoryEntry flipped;
  tarn::SetMemberName(flipped, "FLIPPED");
  flipped.UncompressedSize = 9;
  flipped.MemberCrc = 0x4E7F;
  w.AddRaw(flipped, BytesOf("123456780"));
  tarn::DirectoryEntry upper = flipped;
  tarn::SetMemberName(upper, "UPPER");
  upper.MemberCrc = 0x00014E7F;  // right low half, upper bits set: never matches
  w.AddRaw(upper, content);
  Bytes archive = w.Finish();

  tarn::MemorySource source(archive.data(), archive.size());
  tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
  ASSERT_EQ(dir.entries.size(), 3u);
  tarn::MemberReader reader(source);
  const bool matches[] = {true, false, false};
  for (std::size_t k = 0; k < 3; ++k) {
    Collect sink;
    tarn::MemberResult r = reader.Extract(dir.entries[k], sink);
    EXPECT_EQ(r.crcMatches, matches[k]) << k;
    EXPECT_EQ(r.Sound(dir.entries[k]), matches[k]) << k;
    EXPECT_EQ(sink.data.size(), 9u) << k;  // the data is still handed over
  }

  // The source ends inside the first member's data: the reader stops there.
  tarn::MemorySource cut(archive.data(), 12 + 4);
  tarn::MemberReader cutReader(cut);
  Collect sink;
  tarn::MemberResult r = cutReader.Extract(dir.entries[0], sink);
  EXPECT_TRUE(r.dataShort);
  EXPECT_EQ(r.bytesRead, 4u);
  EXPECT_EQ(sink.data, BytesOf("1234"));
  EXPECT_FALSE(r.crcMatches);
  EXPECT_FALSE(r.Sound(dir.entries[0]));
}

TEST(PaxReader, RefusedWritesStillCheckTheWholeMember) {
  tarn::PaxWriter w;
  w.AddStored("BIG.BIN", Pattern(30000), Stamp);
  Bytes archive = w.Finish();
  tarn::MemorySource source(archive.data(), archive.size());
  tarn::MemberReader reader(source);
  Refuse sink;
  const tarn::DirectoryEntry e = tarn::ReadArchiveDirectory(source).entries.at(0);
  tarn::MemberResult r = reader.Extract(e, sink);
  EXPECT_EQ(sink.writes, 1);  // nothing more after the first refusal
  EXPECT_TRUE(r.writeFailed);
  EXPECT_EQ(r.bytesRead, 30000u);
  EXPECT_TRUE(r.crcMatches);
  EXPECT_FALSE(r.Sound(e));
}

Bytes ReadVector(const std::string& name) {
  std::ifstream in(std::filesystem::path(TARN_SHARED_DIR) / "vectors" / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(PaxReader, ImplodedMembersDecodeThroughTheReader) {
  const char* originals[] = {"text_5000.txt", "elf_64k.bin", "aiai_13.txt", "empty.bin"};
  const char* settings[] = {".lm0.ds4.imp", ".lm1.ds6.imp", ".lm0.ds5.imp"};
  for (const char* original : originals) {
    for (const char* setting : settings) {
      Bytes content = ReadVector(std::string("orig/") + original);
      Bytes stream = ReadVector(std::string("imploded/") + original + setting);
      tarn::PaxWriter w;
      w.AddStored("FIRST", BytesOf("before"), Stamp);
      w.AddCompressed("MEMBER", static_cast<std::uint32_t>(content.size()), stream, Stamp);
      Bytes archive = w.Finish();
      tarn::MemorySource source(archive.data(), archive.size());
      tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
      ASSERT_EQ(dir.entries.size(), 2u);
      tarn::MemberReader reader(source);
      Collect sink;
      tarn::MemberResult r = reader.Extract(dir.entries[1], sink);
      EXPECT_EQ(sink.data, content) << original << setting;
      EXPECT_EQ(r.bytesRead, stream.size()) << original << setting;
      EXPECT_TRUE(r.Sound(dir.entries[1])) << original << setting;
    }
  }
}

TEST(PaxReader, DamagedImplodedMembersAreNeverSound) {
  Bytes content = ReadVector("orig/text_5000.txt");
  Bytes stream = ReadVector("imploded/text_5000.txt.lm1.ds6.imp");
  ASSERT_GT(stream.size(), 100u);

  // Cut short, with a CRC that matches the cut bytes: the stream ends early.
  Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  // A byte changed after the CRC was taken: the CRC catches it.
  // Trailing bytes after the end mark still belong to the member's CRC.
  Bytes trailing = stream;
  trailing.insert(trailing.end(), 3000, 0x55);

  tarn::PaxWriter w;
  w.AddCompressed("CUT", static_cast<std::uint32_t>(content.size()), cut, Stamp);
  w.AddCompressed("FLIPPED", static_cast<std::uint32_t>(content.size()), stream, Stamp);
  w.AddCompressed("TRAILING", static_cast<std::uint32_t>(content.size()), trailing, Stamp);
  w.AddCompressed("WRONGSIZE", static_cast<std::uint32_t>(content.size() + 1), stream, Stamp);
  Bytes archive = w.Finish();
  tarn::MemorySource probe(archive.data(), archive.size());
  const std::uint32_t flippedOffset = tarn::ReadArchiveDirectory(probe).entries.at(1).DataOffset;
  archive[flippedOffset + 40] ^= 0x10;

  tarn::MemorySource source(archive.data(), archive.size());
  tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
  tarn::MemberReader reader(source);
  Collect cutSink, flippedSink, trailingSink, sizeSink;
  tarn::MemberResult rCut = reader.Extract(dir.entries[0], cutSink);
  EXPECT_TRUE(rCut.crcMatches);
  EXPECT_EQ(rCut.stream, tarn::ExplodeStatus::InputEnded);
  EXPECT_FALSE(rCut.Sound(dir.entries[0]));
  EXPECT_LT(cutSink.data.size(), content.size());

  tarn::MemberResult rFlipped = reader.Extract(dir.entries[1], flippedSink);
  EXPECT_FALSE(rFlipped.crcMatches);
  EXPECT_FALSE(rFlipped.Sound(dir.entries[1]));

  tarn::MemberResult rTrailing = reader.Extract(dir.entries[2], trailingSink);
  EXPECT_EQ(rTrailing.bytesRead, trailing.size());
  EXPECT_TRUE(rTrailing.crcMatches);
  EXPECT_EQ(trailingSink.data, content);

  tarn::MemberResult rSize = reader.Extract(dir.entries[3], sizeSink);
  EXPECT_TRUE(rSize.crcMatches);
  EXPECT_FALSE(rSize.Sound(dir.entries[3]));  // one byte short of what the directory says
}

TEST(PaxReader, WriterImplodedMembersRoundTripInEveryMode) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "Tarn-Etc member line " + std::to_string(i % 23) + "\r\n";
  const Bytes content = BytesOf(text);
  for (tarn::LiteralMode mode : {tarn::LiteralMode::Binary, tarn::LiteralMode::Ascii}) {
    for (unsigned bits : {4u, 5u, 6u}) {
      tarn::PaxWriter w;
      w.AddImploded("TEXT.TXT", content, Stamp, {mode, bits});
      Bytes archive = w.Finish();
      tarn::MemorySource source(archive.data(), archive.size());
      const tarn::DirectoryEntry e = tarn::ReadArchiveDirectory(source).entries.at(0);
      ASSERT_FALSE(e.IsStored());
      EXPECT_EQ(e.UncompressedSize, content.size());
      EXPECT_LT(e.CompressedSize, content.size() / 4);
      EXPECT_EQ(archive[e.DataOffset], static_cast<std::uint8_t>(mode));  // the stream's own header
      EXPECT_EQ(archive[e.DataOffset + 1], bits);
      tarn::MemberReader reader(source);
      Collect sink;
      tarn::MemberResult r = reader.Extract(e, sink);
      EXPECT_TRUE(r.Sound(e)) << int(mode) << " " << bits;
      EXPECT_EQ(sink.data, content);
    }
  }
}

}  // namespace
