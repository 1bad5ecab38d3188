// Proves the PAX reader: directory bounds on short and hostile archives,
// per-entry checks, and member extraction with its CRC over the bytes stored.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "codepages.h"
#include "pax.h"
#include "paxreader.h"
#include "paxwriter.h"
#include "testdata.h"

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
    EXPECT_EQ(tarn::CheckEntry(e, dir.header, source.Size(), testcp::Cp1252), tarn::EntryProblem::None);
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
  tarn::DirectoryEntry zeros;  // every byte 0
  tarn::DirectoryEntry emptyName = entry("", 0, 0, 0);
  emptyName.DosDate = 0x4B27;  // one byte not 0
  // A 200-byte archive whose two directory entries lie at 100 to 166.
  const tarn::ArchiveHeader header{2, 100};
  using P = tarn::EntryProblem;
  struct Case { tarn::DirectoryEntry e; P problem; };
  const Case cases[] = {
      {entry("A.TXT", 12, 88, 0), P::None},           // from the header's end to the directory's start
      {entry("A.TXT", 166, 34, 0), P::None},          // from the directory's end to the archive's
      {entry("A.TXT", 200, 0, 0), P::None},           // empty, offset at the end
      {entry("A.TXT", 0, 0, 0), P::None},             // empty data overlaps nothing, not the header
      {entry("A.TXT", 120, 0, 0), P::None},           // nor the directory
      {entry("A.TXT", 201, 0, 0), P::None},           // nor lies past the end: nothing is read for it
      {entry("A.TXT", 0x80000000, 0, 0), P::None},    // wherever its offset points
      {entry("A.TXT", 0xFFFFFFFF, 0, 0), P::None},
      {entry("A.TXT", 12, 1000000, 88), P::None},     // packed size is what counts
      {tooLong, P::NameTooLong},
      {entry("TAB\tX", 12, 0, 0), P::NameHasControlByte},
      {entry(std::string("A\0B", 3), 12, 0, 0), P::NameHasControlByte},
      {zeros, P::EntryOfZeros},
      {emptyName, P::NameNotPlain},                   // an empty name alone is the member's matter
      {entry("..", 12, 0, 0), P::NameNotPlain},
      {entry("a\\b", 12, 0, 0), P::NameNotPlain},
      {entry("c:x", 12, 0, 0), P::NameNotPlain},
      {entry("NOTES.", 12, 0, 0), P::NameNotPlain},
      {entry("NUL.TXT", 12, 0, 0), P::NameIsDevice},
      {entry("COM\xB9.TXT", 12, 0, 0), P::NameIsDevice},  // a port in 1252
      {entry("NUL.TXT", 0, 5, 0), P::DataOverlapsHeader},  // damage goes before a member passed over
      {entry("..", 0, 500, 0), P::DataBeyondArchive},
      {entry("TAB\tX", 0, 500, 0), P::NameHasControlByte},  // the name's damage first
      {entry("A.TXT", 166, 35, 0), P::DataBeyondArchive},
      {entry("A.TXT", 12, 0, 189), P::DataBeyondArchive},
      {entry("A.TXT", 201, 0, 3), P::DataBeyondArchive},   // decodes to nothing, yet its stream is read
      {entry("A.TXT", 0xFFFFFFFF, 0xFFFFFFFF, 0), P::OffsetTooLarge},
      {entry("A.TXT", 0x80000000, 1, 0), P::OffsetTooLarge},
      {entry("A.TXT", 0x80000000, 0, 1), P::OffsetTooLarge},
      {entry("A.TXT", 0, 1, 0), P::DataOverlapsHeader},
      {entry("A.TXT", 11, 1, 0), P::DataOverlapsHeader},
      {entry("A.TXT", 4, 0, 5), P::DataOverlapsHeader},
      {entry("A.TXT", 12, 89, 0), P::DataOverlapsDirectory},   // its last byte is the directory's first
      {entry("A.TXT", 165, 1, 0), P::DataOverlapsDirectory},   // the directory's last byte
      {entry("A.TXT", 120, 0, 10), P::DataOverlapsDirectory},  // inside it
      {entry("A.TXT", 12, 188, 0), P::DataOverlapsDirectory},  // around it
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::CheckEntry(c.e, header, 200, testcp::Cp1252), c.problem) << c.e.Name() << " at " << c.e.DataOffset;
  // Without entries there is no directory to overlap.
  EXPECT_EQ(tarn::CheckEntry(entry("A.TXT", 12, 188, 0), {0, 100}, 200, testcp::Cp1252), P::None);
  EXPECT_STREQ(tarn::EntryProblemText(P::NameTooLong), "name length above 12");
  EXPECT_STREQ(tarn::EntryProblemText(P::DataOverlapsDirectory), "data overlaps the directory");
  EXPECT_STREQ(tarn::EntryProblemText(P::EntryOfZeros), "nothing but zero bytes");
  // Only a name's fit to the code page passes the member over; the rest is damage.
  for (P problem : {P::NameTooLong, P::NameHasControlByte, P::EntryOfZeros, P::OffsetTooLarge, P::DataBeyondArchive,
                    P::DataOverlapsHeader, P::DataOverlapsDirectory})
    EXPECT_TRUE(tarn::DamagesArchive(problem)) << tarn::EntryProblemText(problem);
  for (P problem : {P::None, P::NameNotPlain, P::NameIsDevice})
    EXPECT_FALSE(tarn::DamagesArchive(problem)) << tarn::EntryProblemText(problem);
}

// A sound archive with members stored, empty and imploded, its directory
// first or last, and the directory offset turned to other bytes of the file.
TEST(PaxReader, JudgeDirectoryFindsADirectoryOnJunk) {
  tarn::PaxWriter w;
  w.AddStored("README.TXT", BytesOf("Tarn-Etc, the sample product.\r\n"), Stamp);
  w.AddStored("EMPTY.TXT", {}, Stamp);
  w.AddImploded("PROSE.TXT", BytesOf(std::string(3000, 'x') + "tail"), Stamp, {});
  w.AddStored("LIB.DLL", Pattern(4000), Stamp);
  const Bytes last = w.Finish();
  const tarn::ArchiveHeader header = tarn::ParseArchiveHeader(last.data());
  auto entryOf = [&](const Bytes& a, std::size_t k) {
    return tarn::ParseDirectoryEntry(a.data() + tarn::ParseArchiveHeader(a.data()).DirectoryOffset + 33 * k);
  };
  // The same archive with its directory right after the header, the members
  // listed in reverse order of their data.
  Bytes first(12 + 33 * 4);
  tarn::SerializeArchiveHeader({4, 12}, first.data());
  for (std::size_t k = 0; k < 4; ++k) {
    tarn::DirectoryEntry e = entryOf(last, 3 - k);
    e.DataOffset += 33 * 4;
    tarn::SerializeDirectoryEntry(e, first.data() + 12 + 33 * k);
  }
  first.insert(first.end(), last.begin() + 12, last.begin() + header.DirectoryOffset);

  auto withHeader = [](Bytes a, std::uint16_t count, std::uint32_t offset) {
    tarn::SerializeArchiveHeader({count, offset}, a.data());
    return a;
  };
  auto withEntry = [&](Bytes a, std::size_t k, auto change) {
    tarn::DirectoryEntry e = entryOf(a, k);
    change(e);
    tarn::SerializeDirectoryEntry(e, a.data() + tarn::ParseArchiveHeader(a.data()).DirectoryOffset + 33 * k);
    return a;
  };
  const std::uint32_t lib = entryOf(last, 3).DataOffset;
  // The second member shares the first one's data.
  const Bytes shared = withEntry(last, 1, [&](tarn::DirectoryEntry& e) { e = entryOf(last, 0); tarn::SetMemberName(e, "COPY.TXT"); });
  // An archive padded with zeros before its directory.
  tarn::PaxWriter padded;
  padded.AddStored("README.TXT", BytesOf("Tarn-Etc, the sample product.\r\n"), Stamp);
  padded.AddStored("BLANK.DAT", Bytes(4 * 33 + 100, 0), Stamp);
  const Bytes blank = padded.Finish();
  const std::uint32_t zeros = entryOf(blank, 1).DataOffset + 50;

  using D = tarn::DirectoryProblem;
  using P = tarn::EntryProblem;
  struct Case {
    const char* label;
    Bytes archive;
    D problem;
    std::size_t entry = 0;
    P entryProblem = P::None;
  } cases[] = {
      {"directory last", last, D::None},
      {"directory first, members in any order", first, D::None},
      {"no members", tarn::PaxWriter().Finish(), D::None},
      {"no members, offset 0", withHeader(Bytes(12), 0, 0), D::None},
      {"no members, offset beyond the file", withHeader(Bytes(12), 0, 0xFFFFFFFF), D::None},
      {"two members sharing their data", shared, D::None},
      // Names are each member's own matter, whatever the code page.
      {"a name that is not plain",
       withEntry(last, 2, [](tarn::DirectoryEntry& e) { tarn::SetMemberName(e, "..\\UP"); }), D::None},
      {"an empty name", withEntry(last, 2, [](tarn::DirectoryEntry& e) { tarn::SetMemberName(e, ""); }), D::None},
      {"an empty member past the end", withEntry(last, 1, [&](tarn::DirectoryEntry& e) { e.DataOffset = 0x7FFFFFF0; }),
       D::None},
      {"shorter than a header", Bytes(11), D::HeaderShort},
      {"more entries than fit", withHeader(last, 5, header.DirectoryOffset), D::DirectoryMisplaced},
      {"directory at offset 0", withHeader(last, 4, 0), D::DirectoryMisplaced},
      {"directory inside the header", withHeader(last, 1, 11), D::DirectoryMisplaced},
      {"directory in the first member's data", withHeader(last, 4, 12), D::DamagedEntry, 0, P::NameTooLong},
      {"directory in the library's data", withHeader(last, 4, lib + 1), D::DamagedEntry, 0, P::NameHasControlByte},
      {"directory on a run of zeros", withHeader(blank, 2, zeros), D::DamagedEntry, 0, P::EntryOfZeros},
      // Plain names, yet the directory now reaches into the data.
      {"directory one entry on", withHeader(first, 4, 12 + 33), D::DamagedEntry, 0, P::DataOverlapsDirectory},
      {"a control character in a name",
       withEntry(last, 2, [](tarn::DirectoryEntry& e) { tarn::SetMemberName(e, "UP\x1B.TXT"); }), D::DamagedEntry, 2,
       P::NameHasControlByte},
      {"an imploded member that decodes to nothing, its stream past the end",
       withEntry(last, 1,
                 [&](tarn::DirectoryEntry& e) {
                   e.CompressedSize = 4;
                   e.DataOffset = static_cast<std::uint32_t>(last.size());
                 }),
       D::DamagedEntry, 1, P::DataBeyondArchive},
      {"data beyond the end", withEntry(last, 3, [](tarn::DirectoryEntry& e) { e.UncompressedSize += 1000; }),
       D::DamagedEntry, 3, P::DataBeyondArchive},
      {"data on the header", withEntry(last, 1, [](tarn::DirectoryEntry& e) { e.DataOffset = 8; e.UncompressedSize = 8; }),
       D::DamagedEntry, 1, P::DataOverlapsHeader},
      {"data on the directory", withEntry(first, 0, [](tarn::DirectoryEntry& e) { e.DataOffset = 40; }),
       D::DamagedEntry, 0, P::DataOverlapsDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    tarn::MemorySource source(c.archive.data(), c.archive.size());
    const tarn::DirectoryVerdict verdict = tarn::JudgeDirectory(tarn::ReadArchiveDirectory(source), source.Size());
    EXPECT_EQ(verdict.problem, c.problem);
    EXPECT_EQ(verdict.Sound(), c.problem == D::None);
    if (c.problem == D::DamagedEntry) {
      EXPECT_EQ(verdict.entry, c.entry);
      EXPECT_EQ(verdict.entryProblem, c.entryProblem);
    }
  }
  EXPECT_EQ(tarn::DirectoryVerdictText({D::DamagedEntry, 2, P::DataBeyondArchive}),
            "entry 3: data beyond the end of the archive");
}

// An archive made in one code page and installed where another is the ANSI
// code page: a name that is no plain file name there is that member's fault
// alone (it is passed over), never damage of the archive. In code page 932
// the trail byte 0x5C of a character is no backslash; a lead byte before
// the dot is half a character; 0xC9 is a half-width katakana in 932 and a
// lead byte in 936.
TEST(PaxReader, NamesOfAnotherCodePageAreTheMembersMatter) {
  using P = tarn::EntryProblem;
  struct Case {
    std::string name;
    P cp1252, cp932, cp936;
  } cases[] = {
      {"caf\xE9.txt", P::None, P::NameNotPlain, P::NameNotPlain},  // caf\u00E9.txt, made in 1252
      {"CAF\xC9.TXT", P::None, P::None, P::NameNotPlain},          // CAF\u00C9.TXT, made in 1252
      {"\x83\x5C.TXT", P::NameNotPlain, P::None, P::None},        // \u30BD.TXT, made in 932
      {"NOTES.", P::NameNotPlain, P::NameNotPlain, P::NameNotPlain},
      {"NOTES   ", P::NameNotPlain, P::NameNotPlain, P::NameNotPlain},
      {"", P::NameNotPlain, P::NameNotPlain, P::NameNotPlain},      // a length byte of 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.name + "\"");
    tarn::PaxWriter w;
    w.AddStored("README.TXT", BytesOf("read me"), Stamp);
    tarn::DirectoryEntry e;
    tarn::SetMemberName(e, c.name);
    e.DosDate = Stamp.date;
    e.DosTime = Stamp.time;
    e.UncompressedSize = 1;
    w.AddRaw(e, BytesOf("x"));
    w.AddStored("ZULU.TXT", BytesOf("z"), Stamp);
    const Bytes archive = w.Finish();
    tarn::MemorySource source(archive.data(), archive.size());
    const tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
    ASSERT_EQ(dir.entries.size(), 3u);
    EXPECT_TRUE(tarn::JudgeDirectory(dir, archive.size()).Sound());
    for (const auto& [codePage, problem] : {std::pair{&testcp::Cp1252, c.cp1252}, std::pair{&testcp::Cp932, c.cp932},
                                            std::pair{&testcp::Cp936, c.cp936}}) {
      EXPECT_EQ(tarn::CheckEntry(dir.entries[1], dir.header, archive.size(), *codePage), problem);
      for (std::size_t k : {0u, 2u})
        EXPECT_EQ(tarn::CheckEntry(dir.entries[k], dir.header, archive.size(), *codePage), P::None);
    }
  }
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

Bytes ReadVector(const std::string& name) { return tarn::testdata::Read(tarn::testdata::Vectors() / name); }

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
