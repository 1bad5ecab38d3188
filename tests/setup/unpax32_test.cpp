// Proves ExtractArchive on archives made here with the core's writer: every
// member kind comes out whole, the progress positions (sent only when they
// change), damaged members (reported once their file is written out),
// damaged directories (files that are no archive, directories out of place
// or on junk), names that are not plain passed over, the rename list (a long
// name over an older file only on an update and for a member written whole,
// never over a file of this run, also where renaming numbers a file anew),
// file times and attributes, and the failures that are reported or raised.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "crc.h"
#include "extraction_support.h"
#include "pax.h"
#include "paxwriter.h"
#include "unpax32.h"
#include "win/handles.h"
#include "win/process.h"
#include "win/replace.h"

namespace {

using namespace extraction_test;

std::uint32_t CrcOf(std::span<const std::uint8_t> bytes) {
  tarn::CrcTableEntries table;
  tarn::BuildCrcTable(table);
  return tarn::UpdateCrc(0, bytes.data(), bytes.size(), table);
}

// A stored member whose entry is written as given: name (any length byte),
// data and CRC.
void AddRawStored(tarn::PaxWriter& writer, std::string_view name, const Bytes& data, std::uint32_t crc,
                  std::size_t nameLength) {
  tarn::DirectoryEntry entry;
  tarn::SetMemberName(entry, name);
  entry.nameLength = static_cast<std::uint8_t>(nameLength);
  entry.DosDate = SampleStamp.date;
  entry.DosTime = SampleStamp.time;
  entry.UncompressedSize = static_cast<std::uint32_t>(data.size());
  entry.MemberCrc = crc;
  writer.AddRaw(entry, data);
}

struct Member {
  std::string name;
  Bytes content;
  bool imploded = false;
  tarn::ImplodeOptions options{};
};

Member Stored(std::string name, Bytes content) { return {std::move(name), std::move(content), false, {}}; }
Member Imploded(std::string name, Bytes content, tarn::LiteralMode mode = tarn::LiteralMode::Ascii,
                unsigned dictionaryBits = 6) {
  return {std::move(name), std::move(content), true, {mode, dictionaryBits}};
}

void Add(tarn::PaxWriter& writer, const Member& m) {
  if (m.imploded)
    writer.AddImploded(m.name, m.content, SampleStamp, m.options);
  else
    writer.AddStored(m.name, m.content, SampleStamp);
}

Bytes ArchiveOf(const std::vector<Member>& members) {
  tarn::PaxWriter writer;
  for (const Member& m : members) Add(writer, m);
  return writer.Finish();
}

// Output blocks a member takes: stored members move in pieces of the work
// area's size plus the final empty one; the decoder writes 4,096-byte blocks
// and a final block with the rest, possibly empty.
// An empty content's stream is 4 bytes, which gives no write at all.
std::size_t BlocksOf(const Member& m) {
  if (m.imploded) return m.content.empty() ? 0 : m.content.size() / 4096 + 1;
  return (m.content.size() + 12595) / 12596 + 1;
}

// The bar is sent a position only when it changes: at most one per output
// block, each higher than the last, ending at exactly 100.
void ExpectRisingTo100(const std::vector<int>& positions, std::size_t blocks) {
  ASSERT_FALSE(positions.empty());
  EXPECT_LE(positions.size(), blocks);
  EXPECT_EQ(std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<int>()), positions.end())
      << "a position sent twice or going back";
  EXPECT_EQ(positions.back(), 100);
}

class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    destination = temp / "dest";
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
  }

  void Extract(const Bytes& archive) {
    WriteFileBytes(archivePath, archive);
    ExtractArchive(archivePath, destination, recorder.Window());
  }
  std::string In(std::string_view name) const { return destination + "\\" + std::string(name); }

  // A fresh destination for the next case of a table.
  void NewDestination(const std::string& name) {
    destination = temp / name;
    ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
    boxes.Clear();
    recorder.Clear();
  }

  // The run ends at "Damaged PAX File" (exit code 1) before anything in
  // the destination changes: it keeps exactly `listing`.
  void ExpectDamaged(const Bytes& archive, const std::vector<std::string>& listing) {
    WriteFileBytes(archivePath, archive);
    try {
      ExtractArchive(archivePath, destination, recorder.Window());
      ADD_FAILURE() << "returned";
    } catch (const ProcessExit& exit) {
      EXPECT_EQ(exit.code, 1u);
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Damaged PAX File");
    EXPECT_EQ(boxes.Shown()[0].caption, ErrorCaption);
    EXPECT_EQ(boxes.Shown()[0].flags, ErrorFlags);
    EXPECT_EQ(boxes.Shown()[0].owner, nullptr);
    EXPECT_EQ(Listing(destination), listing);
    EXPECT_TRUE(recorder.Positions().empty());
  }

  TempFolder temp;
  std::string archivePath = temp / "TEST.PAX";
  std::string destination;
  ScriptedBoxes boxes;
  PositionRecorder recorder;
};

TEST_F(Extraction, MembersOfEveryKindComeOutWhole) {
  struct Case {
    std::string label;
    std::vector<Member> members;
  };
  std::vector<Case> cases = {
      {"stored", {Stored("README.TXT", ProseText(5000)), Stored("DATA.BIN", Noise(9000, 1))}},
      {"mixed and empty",
       {Stored("A.TXT", ProseText(100)), Imploded("B.TXT", ProseText(9000)), Stored("EMPTY.DAT", {}),
        Imploded("EMPTYZ.DAT", {}), Stored("C.BIN", Noise(12596, 2))}},
  };
  for (auto mode : {tarn::LiteralMode::Binary, tarn::LiteralMode::Ascii}) {
    for (unsigned bits : {4u, 5u, 6u}) {
      std::string label = std::string(mode == tarn::LiteralMode::Binary ? "binary" : "ascii") + " literals, " +
                          std::to_string(64u << bits) + "-byte dictionary";
      cases.push_back({label,
                       {Imploded("TEXT.TXT", ProseText(20000), mode, bits),
                        Imploded("NOISE.BIN", Noise(5000, bits), mode, bits),
                        Imploded("BLOCK.TXT", ProseText(8192), mode, bits)}});
    }
  }

  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDestination("case" + std::to_string(++n));
    Extract(ArchiveOf(c.members));

    std::vector<std::string> names;
    std::size_t blocks = 0;
    for (const Member& m : c.members) {
      names.push_back(m.name);
      blocks += BlocksOf(m);
      EXPECT_TRUE(SameBytes(ReadFileBytes(In(m.name)), m.content)) << m.name;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Listing(destination), names);
    EXPECT_TRUE(boxes.Shown().empty());

    ExpectRisingTo100(recorder.Positions(), blocks);
  }
}

// The golden streams, made by an outside encoder, as members.
Bytes VectorFile(const std::string& relative) {
  std::string path = TARN_VECTORS_DIR "/" + relative;
  if (path[0] == '/') path = "Z:" + path;  // Wine's drive for the Unix root
  return ReadFileBytes(path);
}

TEST_F(Extraction, GoldenStreamsComeOutAsTheirOriginals) {
  const char* const originals[][2] = {
      {"text_100k.txt", "TEXT.TXT"}, {"random_4k.bin", "RANDOM.BIN"},
      {"zeros_64k.bin", "ZEROS.BIN"}, {"empty.bin", "EMPTY.BIN"}};
  int n = 0;
  for (const char* mode : {"lm0", "lm1"}) {
    for (const char* dictionary : {"ds4", "ds5", "ds6"}) {
      SCOPED_TRACE(std::string(mode) + "." + dictionary);
      NewDestination("case" + std::to_string(++n));
      tarn::PaxWriter writer;
      std::size_t blocks = 0;
      for (const auto& [original, name] : originals) {
        const Bytes content = VectorFile(std::string("orig/") + original);
        const Bytes stream =
            VectorFile(std::string("imploded/") + original + "." + mode + "." + dictionary + ".imp");
        writer.AddCompressed(name, static_cast<std::uint32_t>(content.size()), stream, SampleStamp);
        blocks += BlocksOf(Imploded(name, content));
      }
      Extract(writer.Finish());

      for (const auto& [original, name] : originals)
        EXPECT_TRUE(SameBytes(ReadFileBytes(In(name)), VectorFile(std::string("orig/") + original)))
            << name;
      EXPECT_TRUE(boxes.Shown().empty());
      ExpectRisingTo100(recorder.Positions(), blocks);
    }
  }
}

TEST_F(Extraction, EmptyArchiveExtractsNothingAndDropsAStaleRenameList) {
  Bytes farDirectory(tarn::ArchiveHeaderSize);
  tarn::SerializeArchiveHeader({0, 0xFFFFFFF0u}, farDirectory.data());
  struct Case {
    const char* label;
    Bytes archive;
  } cases[] = {
      {"no members", tarn::PaxWriter().Finish()},
      {"no members, directory offset beyond the file", farDirectory},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDestination("case" + std::to_string(++n));
    WriteFileText(In("A.TXT"), "earlier");
    WriteFileText(In("LONGNAME.$$$"), "A.TXT\r\nAlpha.txt\r\n");

    Extract(c.archive);

    EXPECT_EQ(Listing(destination), std::vector<std::string>{"A.TXT"});
    EXPECT_TRUE(recorder.Positions().empty());
    EXPECT_TRUE(boxes.Shown().empty());
  }
}

TEST_F(Extraction, AllEmptyMembersSendPositionMinusOne) {
  Extract(ArchiveOf({Stored("E1.TXT", {}), Imploded("E2.TXT", {}), Stored("E3.TXT", {})}));

  // One empty piece for each stored member, the imploded one writes nothing,
  // and the position does not change after the first.
  EXPECT_EQ(recorder.Positions(), std::vector<int>{-1});
  for (const char* name : {"E1.TXT", "E2.TXT", "E3.TXT"}) EXPECT_TRUE(ReadFileBytes(In(name)).empty()) << name;
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Extraction, StoredMembersMoveInPiecesOfTheWorkAreaSize) {
  struct Case {
    std::size_t size;
    std::vector<int> positions;
  } cases[] = {
      // The final empty piece, and a piece that leaves the position where it
      // was, send nothing.
      {12596, {100}},           // one full piece, then the empty one
      {12597, {100}},           // one byte more takes a second piece
      {30000, {42, 84, 100}},   // 12,596, 12,596, 4,808, then empty
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    NewDestination("case" + std::to_string(++n));
    Bytes content = Noise(c.size, 7);
    Extract(ArchiveOf({Stored("BIG.BIN", content)}));
    EXPECT_EQ(recorder.Positions(), c.positions);
    EXPECT_TRUE(SameBytes(ReadFileBytes(In("BIG.BIN")), content));
  }
}

TEST_F(Extraction, PositionIsRoundedPercentageAt64Bits) {
  struct Case {
    std::int64_t written, total;
    unsigned count;
    int position;
  } cases[] = {
      {0, 0, 0, -1},
      {0, 0, 4096, -1},
      {0, 200, 1, 1},  // one half rounds up
      {0, 201, 1, 0},
      {2'900'000'000, 3'000'000'000, 4096, 97},
      {0x7FFFFFFF, 0x100000000, 1, 50},
      {4'000'000'000'000, 8'000'000'000'000, 0, 50},
      {300, 200, 0, 100},  // more output than the entries announced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.written << " + " << c.count << " of " << c.total);
    recorder.Clear();
    ExtractionContext context;
    context.ProgressBar = recorder.Window();
    context.TotalSize = c.total;
    context.Written = c.written;
    char block[4096] = {};
    unsigned count = c.count;
    WriteOutputBlock(block, &count, &context);
    EXPECT_EQ(context.Written, c.written + c.count);
    EXPECT_EQ(recorder.Positions(), std::vector<int>{c.position});
  }
}

TEST_F(Extraction, ZeroTotalWithDataSendsOnePositionForTheWholeRun) {
  // Entries that announce no content while their streams hold 2 MiB: the
  // total is 0, so every one of the 514 output blocks gives position -1,
  // and the bar is sent it once.
  const Bytes prose = ProseText(1 << 20);
  tarn::PaxWriter writer;
  writer.AddImploded("PROSE.TXT", prose, SampleStamp, {tarn::LiteralMode::Ascii, 6});
  writer.AddImploded("MORE.TXT", prose, SampleStamp, {tarn::LiteralMode::Binary, 5});
  Bytes archive = writer.Finish();
  const std::uint32_t directory = tarn::ParseArchiveHeader(archive.data()).DirectoryOffset;
  for (std::size_t k : {0u, 1u})  // UncompressedSize, at byte 17 of each entry
    std::fill_n(archive.begin() + directory + tarn::DirectoryEntrySize * k + 17, 4, std::uint8_t{0});

  Extract(archive);

  EXPECT_EQ(recorder.Positions(), std::vector<int>{-1});
  EXPECT_TRUE(SameBytes(ReadFileBytes(In("PROSE.TXT")), prose));
  EXPECT_TRUE(SameBytes(ReadFileBytes(In("MORE.TXT")), prose));
  EXPECT_TRUE(boxes.Shown().empty());
}

// With the read-ahead too: it reads no further than the member's end
// either, so the archive stands right after the member.
TEST_F(Extraction, ReadStepNeverPassesTheMembersEndAndFoldsTheCrc) {
  const Bytes bytes = AsBytes("abcdefghij");
  WriteFileBytes(archivePath, bytes);
  std::vector<char> ahead(ExtractionContext::Staging::Size);
  for (char* staging : {static_cast<char*>(nullptr), ahead.data()}) {
    SCOPED_TRACE(staging ? "read ahead" : "read as asked");
    win::UniqueFile archive(CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    ASSERT_TRUE(archive);
    ExtractionContext context;
    context.ArchiveFile = archive.get();
    context.Input.bytes = staging;
    context.Remaining = 7;

    char buffer[2048];
    unsigned requested = 3;
    EXPECT_EQ(ReadArchiveBlock(buffer, &requested, &context), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    requested = 2048;
    EXPECT_EQ(ReadArchiveBlock(buffer, &requested, &context), 4u);
    EXPECT_EQ(std::string(buffer, 4), "defg");
    EXPECT_EQ(context.Remaining, 0u);
    EXPECT_EQ(ReadArchiveBlock(buffer, &requested, &context), 0u);
    EXPECT_EQ(context.Crc, CrcOf(std::span(bytes).first(7)));
    LARGE_INTEGER at{};
    ASSERT_TRUE(SetFilePointerEx(archive.get(), LARGE_INTEGER{}, &at, FILE_CURRENT));
    EXPECT_EQ(at.QuadPart, 7);
  }
}

// The output's staging gathers blocks and writes them when full or flushed;
// the bar moves with every block all the same.
TEST_F(Extraction, StagedOutputIsWrittenWhenFullOrFlushed) {
  const std::string path = In("OUT.BIN");
  win::UniqueFile output(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr));
  ASSERT_TRUE(output);
  std::vector<char> staging(ExtractionContext::Staging::Size);
  ExtractionContext context;
  context.OutputFile = output.get();
  context.Output.bytes = staging.data();
  context.ProgressBar = recorder.Window();
  const unsigned blocks = ExtractionContext::Staging::Size / 4096 + 1;
  context.TotalSize = std::int64_t{4096} * blocks + 10;
  const Bytes content = Noise(static_cast<std::size_t>(context.TotalSize), 5);

  auto block = [&](std::size_t at, unsigned count) {
    std::vector<char> copy(content.begin() + static_cast<std::ptrdiff_t>(at),
                           content.begin() + static_cast<std::ptrdiff_t>(at + count));
    WriteOutputBlock(copy.data(), &count, &context);
  };
  for (unsigned i = 0; i + 1 < blocks; ++i) block(4096 * i, 4096);
  EXPECT_TRUE(ReadFileBytes(path).empty());  // all of it still staged: the staging is full, not over
  block(4096 * (blocks - 1), 4096);
  EXPECT_EQ(ReadFileBytes(path).size(), ExtractionContext::Staging::Size);
  block(4096 * blocks, 10);
  FlushOutput(context);
  EXPECT_TRUE(SameBytes(ReadFileBytes(path), content));
  // A position for every block, though the file got two writes.
  EXPECT_EQ(recorder.Positions(),
            (std::vector<int>{6, 12, 18, 24, 29, 35, 41, 47, 53, 59, 65, 71, 76, 82, 88, 94, 100}));
}

TEST_F(Extraction, DamagedMembersAreReportedAndTheNextIsStillExtracted) {
  const Bytes text = ProseText(20000);
  Bytes flipped = text;
  flipped[1000] ^= 0x20;

  // An imploded member with one byte of its stream changed.
  tarn::PaxWriter implodedWriter;
  implodedWriter.AddImploded("BAD.TXT", text, SampleStamp, {tarn::LiteralMode::Ascii, 6});
  implodedWriter.AddStored("NEXT.TXT", AsBytes("next"), SampleStamp);
  Bytes damagedStream = implodedWriter.Finish();
  damagedStream[EntryOf(damagedStream, 0).DataOffset + 40] ^= 0x55;

  tarn::PaxWriter storedWriter;
  AddRawStored(storedWriter, "BAD.TXT", flipped, CrcOf(text), 7);
  storedWriter.AddStored("NEXT.TXT", AsBytes("next"), SampleStamp);

  tarn::PaxWriter upperBitsWriter;  // the data is intact, the CRC field is not 16-bit
  AddRawStored(upperBitsWriter, "BAD.TXT", text, CrcOf(text) | 0x10000u, 7);
  upperBitsWriter.AddStored("NEXT.TXT", AsBytes("next"), SampleStamp);

  struct Case {
    const char* label;
    Bytes archive;
    const Bytes* written;  // what BAD.TXT keeps, or nullptr when not checked
  } cases[] = {
      {"stored member with a changed byte", storedWriter.Finish(), &flipped},
      {"imploded member with a changed byte", damagedStream, nullptr},
      {"CRC with upper bits set", upperBitsWriter.Finish(), &text},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDestination("case" + std::to_string(++n));
    WriteFileBytes(archivePath, c.archive);
    // What the file holds when the message is shown: all that was written,
    // the last staged bytes included.
    Bytes whenShown;
    boxes.SetAnswer([&](const ShownBox&) {
      try {
        whenShown = ReadFileBytes(In("BAD.TXT"));
      } catch (const std::exception&) {
      }
      return IDOK;
    });
    // Given with a trailing backslash: the message still has one.
    ExtractArchive(archivePath, destination + "\\", recorder.Window());
    boxes.SetAnswer(nullptr);

    ASSERT_EQ(boxes.Shown().size(), 1u);
    const ShownBox& box = boxes.Shown()[0];
    EXPECT_EQ(box.text, "CRC MISMATCH \"" + In("BAD.TXT") + "\"");
    EXPECT_EQ(box.caption, ErrorCaption);
    EXPECT_EQ(box.flags, ErrorFlags);
    EXPECT_EQ(box.owner, nullptr);
    if (c.written) EXPECT_TRUE(SameBytes(ReadFileBytes(In("BAD.TXT")), *c.written));
    EXPECT_TRUE(SameBytes(whenShown, ReadFileBytes(In("BAD.TXT"))));
    EXPECT_TRUE(SameBytes(ReadFileBytes(In("NEXT.TXT")), AsBytes("next")));
  }
}

// On an update, a member that failed its CRC takes no older file's place:
// it keeps its short name, and the older file its content. A free long name
// it still takes, and sound members replace older files as ever.
TEST_F(Extraction, DamagedMembersTakeNoOlderFilesPlace) {
  for (const char* name : {"SETUP.DAT", "Alpha.txt", "Beta.txt"}) WriteFileText(In(name), "earlier");
  tarn::PaxWriter writer;
  AddRawStored(writer, "A.TXT", AsBytes("damaged a"), CrcOf(AsBytes("sound a")), 5);
  writer.AddStored("B.TXT", AsBytes("sound b"), SampleStamp);
  AddRawStored(writer, "C.TXT", AsBytes("damaged c"), CrcOf(AsBytes("sound c")), 5);
  writer.AddStored("LONGNAME.$$$", AsBytes("A.TXT\r\nAlpha.txt\r\nB.TXT\r\nBeta.txt\r\nC.TXT\r\nFree.txt\r\n"),
                   SampleStamp);
  Extract(writer.Finish());

  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "CRC MISMATCH \"" + In("A.TXT") + "\"");
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"A.TXT", "Alpha.txt", "Beta.txt", "Free.txt", "SETUP.DAT"}));
  for (const auto& [name, content] : {std::pair{"A.TXT", "damaged a"}, std::pair{"Alpha.txt", "earlier"},
                                      std::pair{"Beta.txt", "sound b"}, std::pair{"Free.txt", "damaged c"}})
    EXPECT_TRUE(SameBytes(ReadFileBytes(In(name)), AsBytes(content))) << name;
}

// A directory that cannot be trusted ends the run before anything in the
// destination changes, not even the stale list's removal: files that are no
// archive, a directory cut short or out of place, a directory offset that
// lands on other bytes of the file (which read as entries of junk), and
// entries whose data is not where data can be. Sound archives laid out
// otherwise than the writer does still extract.
TEST_F(Extraction, DamagedArchiveIsFatalBeforeAnythingChanges) {
  const Bytes whole = ArchiveOf({Stored("ONE.TXT", AsBytes("one")), Stored("TWO.TXT", ProseText(2000)),
                                 Stored("THREE.TXT", AsBytes("three"))});
  const std::uint32_t directory = tarn::ParseArchiveHeader(whole.data()).DirectoryOffset;
  auto withHeader = [&](std::uint16_t count, std::uint32_t offset) {
    Bytes a = whole;
    tarn::SerializeArchiveHeader({count, offset}, a.data());
    return a;
  };
  auto withEntry = [&](std::size_t k, const std::function<void(tarn::DirectoryEntry&)>& change) {
    Bytes a = whole;
    tarn::DirectoryEntry e = EntryOf(a, k);
    change(e);
    tarn::SerializeDirectoryEntry(e, a.data() + directory + tarn::DirectoryEntrySize * k);
    return a;
  };
  auto cut = [](const Bytes& a, std::size_t size) { return Bytes(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(size)); };
  const Bytes first = DirectoryFirst(whole);
  // Zeros before the directory, which the header then points into.
  Bytes zeros =
      ArchiveOf({Stored("ONE.TXT", AsBytes("one")), Stored("BLANK.DAT", Bytes(4 * tarn::DirectoryEntrySize + 7, 0))});
  tarn::SerializeArchiveHeader({3, EntryOf(zeros, 1).DataOffset + 3}, zeros.data());
  const Bytes imploded = DirectoryFirst(ArchiveOf({Imploded("ONE.TXT", ProseText(30000)), Stored("TWO.BIN", Noise(2000, 3))}));

  struct Case {
    const char* label;
    Bytes archive;
  } cases[] = {
      {"empty file", {}},
      {"one byte", {'P'}},
      {"header cut short", {'P', 'A', 'X', 0, 2, 0}},  // two entries, directory at 0 (missing bytes)
      {"header without its last byte", cut(whole, 11)},
      {"junk", AsBytes("This is a text file that somebody renamed to an archive.\r\n")},
      {"last entry cut short", cut(whole, whole.size() - 10)},
      {"more entries counted than present", withHeader(4, directory)},
      {"directory beyond the file", withHeader(4, 0x7FFFFF00u)},
      {"directory at offset 0", withHeader(3, 0)},
      {"directory inside the header", withHeader(3, 4)},
      {"directory in a member's data", withHeader(3, EntryOf(whole, 1).DataOffset + 100)},
      {"directory one entry early", withHeader(3, directory - tarn::DirectoryEntrySize)},
      {"a name length above 12", withEntry(1, [](tarn::DirectoryEntry& e) { e.nameLength = 13; })},
      {"a control character in a name",
       withEntry(1, [](tarn::DirectoryEntry& e) { tarn::SetMemberName(e, "TAB\tX"); })},
      {"a name length above 12 on a name that is not plain",
       withEntry(1, [](tarn::DirectoryEntry& e) { tarn::SetMemberName(e, "..\\TWO.TXT"); e.nameLength = 200; })},
      {"directory on a run of zeros", zeros},
      {"data on the header", withEntry(0, [](tarn::DirectoryEntry& e) { e.DataOffset = 9; })},
      {"data on the directory", withEntry(2, [&](tarn::DirectoryEntry& e) { e.DataOffset = directory + 30; })},
      {"data at 2 GiB", withEntry(0, [](tarn::DirectoryEntry& e) { e.DataOffset = 0x80000000u; })},
      {"cut inside the last stored member", cut(first, EntryOf(first, 2).DataOffset + 3)},
      {"cut inside a middle stored member", cut(first, EntryOf(first, 1).DataOffset + 100)},
      {"cut inside an imploded stream", cut(imploded, EntryOf(imploded, 1).DataOffset - 20)},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    NewDestination("case" + std::to_string(++n));
    WriteFileText(In("LONGNAME.$$$"), "");
    ExpectDamaged(c.archive, {"LONGNAME.$$$"});
  }

  // The same members with the directory first and listed in another order
  // than their data, or sharing one member's data: sound.
  Bytes reordered = first;
  for (std::size_t k : {0u, 2u})
    tarn::SerializeDirectoryEntry(EntryOf(first, 2 - k),
                                  reordered.data() + tarn::ArchiveHeaderSize + tarn::DirectoryEntrySize * k);
  const Bytes shared = withEntry(2, [&](tarn::DirectoryEntry& e) { e = EntryOf(whole, 0); tarn::SetMemberName(e, "COPY.TXT"); });
  // An empty member reads nothing, wherever its offset points.
  const Bytes emptyFar = withEntry(2, [&](tarn::DirectoryEntry& e) {
    e.UncompressedSize = e.MemberCrc = 0;
    e.DataOffset = static_cast<std::uint32_t>(whole.size()) + 5000;
  });
  const Bytes emptyAt2GiB = withEntry(2, [&](tarn::DirectoryEntry& e) {
    e.UncompressedSize = e.MemberCrc = 0;
    e.DataOffset = 0x80000000u;
  });
  for (const auto& [label, archive, files] :
       {std::tuple{"directory first, data in another order", reordered, std::vector<std::string>{"ONE.TXT", "THREE.TXT", "TWO.TXT"}},
        std::tuple{"data shared", shared, std::vector<std::string>{"COPY.TXT", "ONE.TXT", "TWO.TXT"}},
        std::tuple{"an empty member past the end", emptyFar, std::vector<std::string>{"ONE.TXT", "THREE.TXT", "TWO.TXT"}},
        std::tuple{"an empty member at 2 GiB", emptyAt2GiB,
                   std::vector<std::string>{"ONE.TXT", "THREE.TXT", "TWO.TXT"}}}) {
    SCOPED_TRACE(label);
    NewDestination("sound" + std::to_string(++n));
    Extract(archive);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Listing(destination), files);
    EXPECT_TRUE(SameBytes(ReadFileBytes(In("ONE.TXT")), AsBytes("one")));
    if (archive == emptyFar || archive == emptyAt2GiB) {
      EXPECT_TRUE(ReadFileBytes(In("THREE.TXT")).empty());
    }
  }
}

// A name that is no plain file name in the ANSI code page (here 1252) may
// come from a sound archive made in another one (0x83 0x5C is a katakana in
// code page 932 and ends in a backslash here): that member alone is passed
// over, silently, the others are extracted, and nothing is written outside
// the destination.
TEST_F(Extraction, NamesThatAreNotPlainFilesArePassedOver) {
  const std::string names[] = {"", ".", "..", "a\\b", "a/b", "c:tarnx1", "..\\UP.TXT", "x*y", "x?y", "a<b", "a|b",
                               "a\"b", "DOT.", "BLANK ", "\x83\x5C.TXT", "a\\"};
  int n = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE("\"" + name + "\"");
    NewDestination("case" + std::to_string(++n));
    ASSERT_TRUE(CreateDirectoryA(In("a").c_str(), nullptr));
    tarn::PaxWriter writer;
    writer.AddStored("GOOD.TXT", AsBytes("good"), SampleStamp);
    writer.AddStored(name, AsBytes("unsafe"), SampleStamp);
    writer.AddStored("LAST.TXT", AsBytes("last"), SampleStamp);
    Extract(writer.Finish());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Listing(destination), (std::vector<std::string>{"GOOD.TXT", "LAST.TXT", "a"}));
    EXPECT_TRUE(Listing(In("a")).empty());
    EXPECT_TRUE(SameBytes(ReadFileBytes(In("LAST.TXT")), AsBytes("last")));
  }
  EXPECT_FALSE(FileExists(temp / "UP.TXT"));
  EXPECT_FALSE(FileExists("c:tarnx1"));
  EXPECT_EQ(Listing(temp.Path()).size(), std::size(names) + 2);  // the destinations, "dest" and the archive
}

// A device's name is a name a sound archive may carry (made where it is no
// device): that member alone is passed over, the others are extracted.
TEST_F(Extraction, DeviceNamesArePassedOver) {
  NewDestination("devices");
  tarn::PaxWriter writer;
  for (const char* name : {"NUL", "NUL.TXT", "con", "COM1.DAT", "lpt9", "CONIN$"})
    writer.AddStored(name, AsBytes("device"), SampleStamp);
  writer.AddStored("GOOD.TXT", AsBytes("good"), SampleStamp);
  Extract(writer.Finish());
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"GOOD.TXT"}));
  EXPECT_TRUE(boxes.Shown().empty());
}

// In code page 1252 (the test prefix's) the bytes 0xB9, 0xB2, 0xB3 are the
// superscripts one, two, three, and Windows takes COM and LPT with them for
// ports; the system's lead-byte test, given all the same, must not hide it.
TEST_F(Extraction, SuperscriptPortsOfTheCodePageAreSkipped) {
  ASSERT_EQ(GetACP(), 1252u) << "this test needs the prefix's code page 1252";
  NewDestination("ports");
  tarn::PaxWriter writer;
  for (const char* name : {"COM\xB9.TXT", "LPT\xB2.DAT", "com\xB3"}) writer.AddStored(name, AsBytes("port"), SampleStamp);
  writer.AddStored("GOOD.TXT", AsBytes("good"), SampleStamp);
  const std::string list = "GOOD.TXT\r\nCOM\xB9.LOG\r\n";
  writer.AddStored("LONGNAME.$$$", AsBytes(list), SampleStamp);
  Extract(writer.Finish());
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"GOOD.TXT"}));  // nor renamed to a port
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Extraction, RenameListRestoresLongNames) {
  struct Case {
    const char* label;
    std::string list;
    std::vector<std::string> members;     // each holds its own name as content
    std::vector<std::string> earlier;     // files already in the destination
    std::vector<std::string> files;       // the destination afterwards
    bool implodedList = false;
    std::vector<std::pair<std::string, std::string>> contents = {};  // files and what they hold afterwards
    bool update = false;  // the destination holds an installation (SETUP.DAT) before the run
  };
  const std::vector<Case> cases = {
      {"long names restored",
       "A.TXT\r\nAlpha Long Name.txt\r\nB.DLL\r\nBeta Library.DLL\r\n",
       {"A.TXT", "B.DLL"}, {}, {"Alpha Long Name.txt", "Beta Library.DLL"}},
      {"compressed list",
       "A.TXT\r\nAlpha Long Name.txt\r\n",
       {"A.TXT"}, {}, {"Alpha Long Name.txt"}, true},
      {"pairs that fail are passed over, the long name kept",
       "MISSING.TXT\r\nGhost.txt\r\nMISSING.TXT\r\nTaken.txt\r\nA.TXT\r\nAlpha.txt\r\n",
       {"A.TXT"}, {"Taken.txt"}, {"Alpha.txt", "Taken.txt"}, false, {{"Taken.txt", "earlier"}}},
      {"an older file under the long name gives way on an update",
       "B.TXT\r\nTaken.txt\r\n", {"B.TXT"}, {"Taken.txt"}, {"Taken.txt"}, false, {{"Taken.txt", "B.TXT"}}, true},
      // A fresh install into a folder that was not empty: the user's own
      // file stays, and the member keeps its short name.
      {"a user's file under the long name stays on a fresh install",
       "B.TXT\r\nRead Me.txt\r\n", {"B.TXT"}, {"Read Me.txt"}, {"B.TXT", "Read Me.txt"}, false,
       {{"Read Me.txt", "earlier"}, {"B.TXT", "B.TXT"}}},
      // A name this run has written is never replaced, on an update either:
      // the rename is passed over and the member keeps its short name.
      {"a long name that is another member stays that member",
       "A.TXT\r\nB.TXT\r\n", {"A.TXT", "B.TXT"}, {}, {"A.TXT", "B.TXT"}, false,
       {{"A.TXT", "A.TXT"}, {"B.TXT", "B.TXT"}}, true},
      {"a long name that is another member in another case",
       "A.TXT\r\nb.txt\r\n", {"A.TXT", "B.TXT"}, {}, {"A.TXT", "B.TXT"}, false,
       {{"A.TXT", "A.TXT"}, {"B.TXT", "B.TXT"}}, true},
      {"a swap of two members keeps both",
       "C.TXT\r\nD.TXT\r\nD.TXT\r\nC.TXT\r\n", {"C.TXT", "D.TXT"}, {}, {"C.TXT", "D.TXT"}, false,
       {{"C.TXT", "C.TXT"}, {"D.TXT", "D.TXT"}}, true},
      {"two members for one long name: the first has it",
       "X.TXT\r\nSame Long.txt\r\nY.TXT\r\nSame Long.txt\r\n", {"X.TXT", "Y.TXT"}, {}, {"Same Long.txt", "Y.TXT"},
       false, {{"Same Long.txt", "X.TXT"}, {"Y.TXT", "Y.TXT"}}, true},
      {"a file this run has not written takes no earlier file's place",
       "OLD.TXT\r\nTaken.txt\r\n", {"A.TXT"}, {"OLD.TXT", "Taken.txt"}, {"A.TXT", "OLD.TXT", "Taken.txt"}, false,
       {{"Taken.txt", "earlier"}}, true},
      {"a member written over an earlier file is this run's",
       "A.TXT\r\nB.TXT\r\n", {"A.TXT", "B.TXT"}, {"B.TXT"}, {"A.TXT", "B.TXT"}, false,
       {{"A.TXT", "A.TXT"}, {"B.TXT", "B.TXT"}}, true},
      {"a 15-character short-name line counts its first 12",
       "LONGSHORT.ABxyz\r\nLong And Short.txt\r\nA.TXT\r\nAlpha.txt\r\n",
       {"LONGSHORT.AB", "A.TXT"}, {}, {"Alpha.txt", "Long And Short.txt"}},
      {"last line without line feed",
       "A.TXT\r\nAlpha.txt\r\nB.TXT\r\nBeta.txt",
       {"A.TXT", "B.TXT"}, {}, {"Alpha.txt", "Beta.txt"}},
      {"line feeds alone, a lone carriage return dropped",
       "A.TXT\nAl\rpha.txt\nB.TXT\nBeta.txt\n",
       {"A.TXT", "B.TXT"}, {}, {"Alpha.txt", "Beta.txt"}},
      {"Ctrl-Z ends the list",
       "A.TXT\r\nAlpha.txt\r\n\x1A" "B.TXT\r\nBeta.txt\r\n",
       {"A.TXT", "B.TXT"}, {}, {"Alpha.txt", "B.TXT"}},
      {"names that are not plain files are passed over",
       "A.TXT\r\n..\\Escaped.txt\r\nB.TXT\r\nsub\\Deep.txt\r\nC.TXT\r\nNUL\r\nD.TXT\r\nc:tarnx2\r\n"
       "E.TXT\r\n\r\n..\r\nDots.txt\r\nF.TXT\r\nTrailing blank \r\n",
       {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT"}, {},
       {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT", "sub"}},
      {"empty list", "", {"A.TXT"}, {}, {"A.TXT"}},
  };
  // Each case also on a volume that numbers files as FAT does: a file
  // renamed to a longer name shows another identity (see the seam).
  for (bool fat : {false, true}) {
    SCOPED_TRACE(fat ? "numbered as on FAT" : "stable numbers");
    win::seam::RenumberLongNames(fat);
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      NewDestination((fat ? "fat" : "case") + std::to_string(++n));
      ASSERT_TRUE(CreateDirectoryA(In("sub").c_str(), nullptr));
      // An earlier installation's files, read-only and hidden.
      std::vector<std::string> earlier = c.earlier;
      if (c.update) earlier.push_back("SETUP.DAT");
      for (const std::string& name : earlier) {
        WriteFileText(In(name), "earlier");
        SetFileAttributesA(In(name).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
      }
      tarn::PaxWriter writer;
      for (const std::string& name : c.members) writer.AddStored(name, AsBytes(name), SampleStamp);
      if (c.implodedList)
        writer.AddImploded("LONGNAME.$$$", AsBytes(c.list), SampleStamp, {tarn::LiteralMode::Ascii, 4});
      else
        writer.AddStored("LONGNAME.$$$", AsBytes(c.list), SampleStamp);
      Extract(writer.Finish());

      std::vector<std::string> expected = c.files;
      if (std::find(expected.begin(), expected.end(), "sub") == expected.end()) expected.push_back("sub");
      if (c.update) expected.push_back("SETUP.DAT");
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Listing(destination), expected);
      EXPECT_TRUE(Listing(In("sub")).empty());
      EXPECT_TRUE(boxes.Shown().empty());
      for (const auto& [name, content] : c.contents)
        EXPECT_TRUE(SameBytes(ReadFileBytes(In(name)), AsBytes(content))) << name;
    }
  }
  win::seam::RenumberLongNames(false);
  EXPECT_TRUE(SameBytes(ReadFileBytes(temp / "case1\\Alpha Long Name.txt"), AsBytes("A.TXT")));
  EXPECT_EQ(AttributesOf(temp / "case1\\Beta Library.DLL"), DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_FALSE(FileExists(temp / "Escaped.txt"));
  EXPECT_FALSE(FileExists("c:tarnx2"));
}

TEST_F(Extraction, RenameListThatCannotBeDeletedRaisesAnInputOutputError) {
  // Another program opens the list as soon as it is written, and lets it be
  // written but not deleted. (Held from before, it would keep its name from
  // the member, which is created new.)
  win::UniqueFile reader;
  recorder.onPosition = [&](int position) {
    if (position == 100 && !reader)
      reader.reset(CreateFileA(In("LONGNAME.$$$").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  };
  tarn::PaxWriter writer;
  writer.AddStored("A.TXT", AsBytes("a"), SampleStamp);
  writer.AddStored("LONGNAME.$$$", AsBytes("A.TXT\r\nAlpha.txt\r\n"), SampleStamp);
  WriteFileBytes(archivePath, writer.Finish());

  try {
    ExtractArchive(archivePath, destination, recorder.Window());
    ADD_FAILURE() << "no error raised";
  } catch (const win::Error& error) {
    EXPECT_EQ(error.subject, In("LONGNAME.$$$"));
    EXPECT_NE(error.code, 0u);
  }
  EXPECT_TRUE(reader);
  EXPECT_TRUE(FileExists(In("Alpha.txt")));
}

FILETIME FileTimeOf(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME civil{};
  civil.wYear = static_cast<WORD>(year);
  civil.wMonth = static_cast<WORD>(month);
  civil.wDay = static_cast<WORD>(day);
  civil.wHour = static_cast<WORD>(hour);
  civil.wMinute = static_cast<WORD>(minute);
  civil.wSecond = static_cast<WORD>(second);
  FILETIME time;
  SystemTimeToFileTime(&civil, &time);
  return time;
}

std::uint64_t Ticks(FILETIME time) { return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

std::uint64_t Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return Ticks(now);
}

TEST_F(Extraction, FilesGetTheArchiveTimeAsCreationAndLastAccess) {
  const std::uint64_t before = Now();
  Extract(ArchiveOf({Stored("STAMPED.TXT", AsBytes("x")), Imploded("STAMPZ.TXT", ProseText(3000))}));
  const std::uint64_t after = Now();

  // The DOS stamp as it stands, with no conversion from local time.
  const std::uint64_t stamp = Ticks(FileTimeOf(2017, 9, 7, 18, 53, 46));
  for (const char* name : {"STAMPED.TXT", "STAMPZ.TXT"}) {
    SCOPED_TRACE(name);
    win::UniqueFile file(CreateFileA(In(name).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    FILETIME creation, access, write;
    ASSERT_TRUE(GetFileTime(file.get(), &creation, &access, &write));
    EXPECT_EQ(Ticks(access), stamp);
    if (!RunningUnderWine()) EXPECT_EQ(Ticks(creation), stamp);
    // The last write is the moment of extraction (file times may be coarse).
    constexpr std::uint64_t TwoSeconds = 20'000'000;
    EXPECT_GE(Ticks(write) + TwoSeconds, before);
    EXPECT_LE(Ticks(write), after + TwoSeconds);
  }
}

TEST_F(Extraction, ProgramFilesInUpperCaseEndReadOnlyAndReplaceEarlierOnes) {
  // An earlier installation's read-only, hidden files.
  for (const char* name : {"OLD.EXE", "OLD.TXT"}) {
    WriteFileText(In(name), "earlier version");
    SetFileAttributesA(In(name).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  }

  struct Case {
    const char* name;
    bool readOnly;
  } cases[] = {
      {"PROG.EXE", true},   {"LIB.DLL", true},    {"X.EXE.TXT", true}, {"OLD.EXE", true},
      {"low.exe", false},   {"low.dll", false},   {"Mixed.Exe", false}, {"DATA.TXT", false},
      {"EXE.TXT", false}, {"OLD.TXT", false},
  };
  std::vector<Member> members;
  for (const Case& c : cases) members.push_back(Stored(c.name, AsBytes(c.name)));
  Extract(ArchiveOf(members));

  EXPECT_TRUE(boxes.Shown().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameBytes(ReadFileBytes(In(c.name)), AsBytes(c.name)));
    DWORD attributes = AttributesOf(In(c.name));
    if (c.readOnly)
      EXPECT_EQ(attributes, DWORD{FILE_ATTRIBUTE_READONLY});
    else
      EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  }
}

TEST_F(Extraction, OutputFileThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  const Bytes data = Noise(3000, 9);
  // One program file held open without sharing, one name taken by a folder.
  WriteFileText(In("HELD.EXE"), "held");
  win::UniqueFile held(CreateFileA(In("HELD.EXE").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ASSERT_TRUE(CreateDirectoryA(In("DIR.TXT").c_str(), nullptr));

  // The system's own texts: a file held without sharing is a sharing
  // violation (which sends the user to the program that holds it), a folder
  // cannot be opened for writing.
  const std::string heldText = SystemText(ERROR_SHARING_VIOLATION);
  const std::string folderText = SystemText(ERROR_ACCESS_DENIED);
  ASSERT_NE(heldText, folderText);

  tarn::PaxWriter writer;
  writer.AddStored("HELD.EXE", data, SampleStamp);
  AddRawStored(writer, "DIR.TXT", data, CrcOf(data) ^ 1u, 7);  // damaged as well
  writer.AddStored("NEXT.TXT", AsBytes("next"), SampleStamp);
  Extract(writer.Finish());

  std::vector<std::string> texts;
  for (const ShownBox& box : boxes.Shown()) {
    texts.push_back(box.text);
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.caption, ErrorCaption);
  }
  // The data of a member without a file is still read and checked.
  EXPECT_EQ(texts, (std::vector<std::string>{heldText, folderText, "CRC MISMATCH \"" + In("DIR.TXT") + "\""}));
  EXPECT_EQ(recorder.Positions().back(), 100);
  EXPECT_TRUE(SameBytes(ReadFileBytes(In("NEXT.TXT")), AsBytes("next")));
  held.reset();
  EXPECT_TRUE(SameBytes(ReadFileBytes(In("HELD.EXE")), AsBytes("held")));
  // A program file that could not be written is made read-only all the same.
  EXPECT_EQ(AttributesOf(In("HELD.EXE")), DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"DIR.TXT", "HELD.EXE", "NEXT.TXT"}));
}

// Links planted in an installed destination under member names and under a
// long name, each pointing at a file outside it: the members are written,
// the links lose their names, and the files outside keep content and
// attributes.
TEST_F(Extraction, LinksInTheDestinationAreNeverWrittenThrough) {
  WriteFileText(In("SETUP.DAT"), "");
  struct Planted {
    const char* name;  // in the destination
    bool hard;
  };
  const Planted planted[] = {{"HARD.DLL", true}, {"SYMBOLIC.EXE", false}, {"LONG.TXT", true},
                             {"Hard Long.txt", true}, {"Symbolic Long.txt", false}};
  for (const Planted& p : planted) {
    const std::string outside = temp / (std::string("outside ") + p.name);
    WriteFileText(outside, "outside");
    if (p.hard) {
      ASSERT_TRUE(CreateHardLinkA(In(p.name).c_str(), outside.c_str(), nullptr));
    } else if (!MakeUnixSymlink(outside, destination, p.name)) {
      GTEST_SKIP() << "no Unix symbolic links here";
    }
  }
  tarn::PaxWriter writer;
  for (const char* name : {"HARD.DLL", "SYMBOLIC.EXE", "LONG.TXT", "LONG2.TXT", "LONG3.TXT"})
    writer.AddStored(name, AsBytes(name), SampleStamp);
  writer.AddStored("LONGNAME.$$$", AsBytes("LONG2.TXT\r\nHard Long.txt\r\nLONG3.TXT\r\nSymbolic Long.txt\r\n"),
                   SampleStamp);
  Extract(writer.Finish());

  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"HARD.DLL", "Hard Long.txt", "LONG.TXT", "SETUP.DAT",
                                                            "SYMBOLIC.EXE", "Symbolic Long.txt"}));
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"HARD.DLL", "HARD.DLL"}, {"SYMBOLIC.EXE", "SYMBOLIC.EXE"}, {"LONG.TXT", "LONG.TXT"},
           {"Hard Long.txt", "LONG2.TXT"}, {"Symbolic Long.txt", "LONG3.TXT"}}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameBytes(ReadFileBytes(In(name)), AsBytes(content)));
    EXPECT_FALSE(win::IsLinked(In(name)));
  }
  EXPECT_EQ(AttributesOf(In("HARD.DLL")), DWORD{FILE_ATTRIBUTE_READONLY});
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.name);
    const std::string outside = temp / (std::string("outside ") + p.name);
    EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
    EXPECT_EQ(AttributesOf(outside), 0u);
  }
}

// A link that keeps a member's name (a Unix link to a folder outside, which
// Wine reaches only through the folder) is reported, and the rename step
// leaves it under that name: moving it would move the folder.
TEST_F(Extraction, ALinkThatKeepsAMembersNameIsNotRenamed) {
  const std::string outsideFolder = temp / "outside folder";
  ASSERT_TRUE(CreateDirectoryA(outsideFolder.c_str(), nullptr));
  WriteFileText(In("SETUP.DAT"), "");
  if (!MakeUnixSymlink(outsideFolder, destination, "TOOL.EXE")) GTEST_SKIP() << "no Unix symbolic links here";
  tarn::PaxWriter writer;
  writer.AddStored("TOOL.EXE", AsBytes("tool"), SampleStamp);
  writer.AddStored("LONGNAME.$$$", AsBytes("TOOL.EXE\r\nTool Long Name.exe\r\n"), SampleStamp);
  Extract(writer.Finish());

  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, SystemText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Listing(destination), (std::vector<std::string>{"SETUP.DAT", "TOOL.EXE"}));
  EXPECT_EQ(AttributesOf(outsideFolder), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_TRUE(Listing(outsideFolder).empty());
  RemoveUnixSymlink(destination, "TOOL.EXE");
}

TEST_F(Extraction, MissingArchiveIsFatal) {
  WriteFileText(In("LONGNAME.$$$"), "");
  for (const std::string& path : {temp / "NONE.PAX", destination}) {
    SCOPED_TRACE(path);
    boxes.Clear();
    try {
      ExtractArchive(path, destination, recorder.Window());
      ADD_FAILURE() << "returned";
    } catch (const ProcessExit& exit) {
      EXPECT_EQ(exit.code, 1u);
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Missing PAX File");
    EXPECT_EQ(boxes.Shown()[0].caption, ErrorCaption);
    EXPECT_EQ(boxes.Shown()[0].flags, ErrorFlags);
    EXPECT_EQ(boxes.Shown()[0].owner, nullptr);
  }
  // Nothing happened in the destination, not even the stale list's removal.
  EXPECT_EQ(Listing(destination), std::vector<std::string>{"LONGNAME.$$$"});
}

// A full disk: needs a small drive, which the full-disk test's script mounts
// and names in TARN_FULL_DISK_FOLDER; skipped otherwise.
TEST(FullDisk, FailedWritesAreReportedOncePerMember) {
  char folder[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("TARN_FULL_DISK_FOLDER", folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) GTEST_SKIP() << "no small drive given";
  const std::string destination = folder;

  TempFolder temp;
  ScriptedBoxes boxes;
  PositionRecorder recorder;
  const Bytes big = Noise(200'000, 11), prose = ProseText(300'000);
  const std::string archivePath = temp / "FULL.PAX";
  // An update: a member that could not be written whole takes no older
  // file's place under its long name.
  WriteFileText(destination + "\\SETUP.DAT", "");
  WriteFileText(destination + "\\Big Binary.bin", "older");
  WriteFileBytes(archivePath, ArchiveOf({Stored("SMALL.TXT", AsBytes("small")),
                                         Stored("LONGNAME.$$$", AsBytes("BIG.BIN\r\nBig Binary.bin\r\n")),
                                         Stored("BIG.BIN", big), Imploded("BIGZ.TXT", prose)}));
  ExtractArchive(archivePath, destination, recorder.Window());

  std::vector<std::string> texts;
  for (const ShownBox& box : boxes.Shown()) texts.push_back(box.text);
  const std::string full = SystemText(ERROR_DISK_FULL);
  EXPECT_EQ(texts, (std::vector<std::string>{full, full}));
  EXPECT_TRUE(SameBytes(ReadFileBytes(destination + "\\Big Binary.bin"), AsBytes("older")));
  ASSERT_TRUE(FileExists(destination + "\\BIG.BIN"));
  EXPECT_TRUE(SameBytes(ReadFileBytes(destination + "\\SMALL.TXT"), AsBytes("small")));
  EXPECT_LT(ReadFileBytes(destination + "\\BIG.BIN").size(), big.size());
  EXPECT_LT(ReadFileBytes(destination + "\\BIGZ.TXT").size(), prose.size());
  EXPECT_EQ(recorder.Positions().back(), 100);
  for (const char* name : {"SMALL.TXT", "BIG.BIN", "BIGZ.TXT", "SETUP.DAT", "Big Binary.bin"})
    DeleteFileA((destination + "\\" + name).c_str());
}

// Offsets at or above 2 GiB lie beyond any archive: the reader must find
// nothing there, never bytes from where the file happened to stand. The trap:
// the first member's entry describes the 33 bytes that follow it (the second
// entry) with their true CRC, so a seek that failed and left the position
// after the entry would extract them without a word. Either far offset makes
// the archive damaged before any entry is extracted.
TEST_F(Extraction, OffsetsAtOrAbove2GiBReadAsDamaged) {
  const Bytes two = AsBytes("the second member");
  const Bytes archive = ArchiveOf({Stored("ONE.TXT", AsBytes("first")), Stored("TWO.TXT", two)});
  const std::size_t directory = tarn::ParseArchiveHeader(archive.data()).DirectoryOffset;
  const Bytes secondEntry(archive.begin() + static_cast<std::ptrdiff_t>(directory + tarn::DirectoryEntrySize),
                          archive.begin() + static_cast<std::ptrdiff_t>(directory + 2 * tarn::DirectoryEntrySize));
  int n = 0;
  for (std::uint32_t offset : {0x80000000u, 0xC0000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    NewDestination("member" + std::to_string(++n));
    Bytes farMember = archive;
    tarn::DirectoryEntry entry = EntryOf(archive, 0);
    entry.DataOffset = offset;
    entry.UncompressedSize = tarn::DirectoryEntrySize;
    entry.MemberCrc = CrcOf(secondEntry);
    tarn::SerializeDirectoryEntry(entry, farMember.data() + directory);
    ExpectDamaged(farMember, {});

    NewDestination("directory" + std::to_string(n));
    Bytes farDirectory = archive;
    tarn::SerializeArchiveHeader({2, offset}, farDirectory.data());
    ExpectDamaged(farDirectory, {});
  }
}

}  // namespace
