// Proves the PAX byte layout (header, 33-byte entry with the date before the
// time, little-endian fields, a directory that must lie within the file), the
// writer's layout and determinism, and the DOS and civil time conversions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "crc.h"
#include "pax.h"
#include "paxwriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without a terminating zero, so "abc" becomes three bytes and the archive
// sizes expected below add up.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The top byte is widened to unsigned before the shift. As a plain int, a value of 0x80 or more,
// such as the 0x96 read in the entry test, would be shifted into the sign bit.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }

TEST(PaxLayout, HeaderFieldsAreLittleEndianAtTheirOffsets) {
  std::uint8_t bytes[12];
  // The fill makes bytes 0-3 and 6-7 count in the comparison: the serialiser must write their
  // zeros itself, since any byte it skipped would still hold 0xEE.
  std::memset(bytes, 0xEE, sizeof bytes);
  tarn::SerializeArchiveHeader({0x1234, 0x89ABCDEF}, bytes);
  const std::uint8_t expected[12] = {0, 0, 0, 0, 0x34, 0x12, 0, 0, 0xEF, 0xCD, 0xAB, 0x89};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 12));

  // The reader ignores bytes 0-3 and 6-7 whatever they hold.
  std::uint8_t noisy[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0xFF, 0xFF, 0x0C, 0, 0, 0};
  tarn::ArchiveHeader h = tarn::ParseArchiveHeader(noisy);
  EXPECT_EQ(h.EntryCount, 0x0102);
  EXPECT_EQ(h.DirectoryOffset, 12u);
}

TEST(PaxLayout, EntryBytesOfTheDatedExample) {
  // 7 September 2017, 18:53:46.
  tarn::DosDateTime stamp = tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46});
  // The date is (2017 - 1980) << 9 | 9 << 5 | 7, which is 0x4A00 + 0x120 + 7. The time is 18 << 11
  // | 53 << 5 | 46 / 2, which is 0x9000 + 0x6A0 + 0x17.
  EXPECT_EQ(stamp.date, 0x4B27);
  EXPECT_EQ(stamp.time, 0x96B7);

  tarn::DirectoryEntry e;
  tarn::SetMemberName(e, "DIRADORE.EXE");
  // Date, time and sizes have bytes that differ from one another, so a swapped field or a wrong
  // byte order changes the result.
  e.DosDate = stamp.date;
  e.DosTime = stamp.time;
  e.UncompressedSize = 0x01020304;
  e.CompressedSize = 0x0A0B0C0D;
  e.MemberCrc = 0x0000BEEF;
  e.DataOffset = 0x7FFFFFFF;
  std::uint8_t bytes[tarn::DirectoryEntrySize];
  tarn::SerializeDirectoryEntry(e, bytes);

  const std::uint8_t expected[33] = {12, 'D', 'I', 'R', 'A', 'D', 'O', 'R', 'E', '.', 'E', 'X', 'E',
                                     0x27, 0x4B, 0xB7, 0x96,           // date first, then time
                                     0x04, 0x03, 0x02, 0x01,           // UncompressedSize
                                     0x0D, 0x0C, 0x0B, 0x0A,           // CompressedSize
                                     0xEF, 0xBE, 0x00, 0x00,           // MemberCrc
                                     0xFF, 0xFF, 0xFF, 0x7F};          // DataOffset
  EXPECT_EQ(0, std::memcmp(bytes, expected, 33));
  // Read as one 32-bit value: date in the low half, time in the high half.
  EXPECT_EQ(Le32(bytes + 13), 0x96B74B27u);

  tarn::DirectoryEntry back = tarn::ParseDirectoryEntry(bytes);
  EXPECT_EQ(back.Name(), "DIRADORE.EXE");
  EXPECT_EQ(back.DosDate, 0x4B27);
  EXPECT_EQ(back.DosTime, 0x96B7);
  EXPECT_EQ(back.UncompressedSize, 0x01020304u);
  EXPECT_EQ(back.CompressedSize, 0x0A0B0C0Du);
  EXPECT_EQ(back.MemberCrc, 0xBEEFu);
  EXPECT_EQ(back.DataOffset, 0x7FFFFFFFu);
  // The nonzero CompressedSize decides this; stored members carry 0 there, as the writer's layout
  // test shows.
  EXPECT_FALSE(back.IsStored());
}

TEST(PaxLayout, NameBytesBeyondTheLengthAreIgnoredAndWrittenAsZero) {
  std::uint8_t bytes[33] = {};
  bytes[0] = 3;
  std::memcpy(bytes + 1, "A.BXXXXXXXXX", 12);
  tarn::DirectoryEntry e = tarn::ParseDirectoryEntry(bytes);
  EXPECT_EQ(e.Name(), "A.B");

  tarn::SetMemberName(e, "LONGNAME.$$$");  // exactly 12: fits whole
  EXPECT_EQ(e.Name(), "LONGNAME.$$$");
  // The shorter name replaces one that filled the field, so the zeros checked below also prove
  // that nothing of "LONGNAME.$$$" stays behind it.
  tarn::SetMemberName(e, "X");
  std::uint8_t out[33];
  tarn::SerializeDirectoryEntry(e, out);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 'X');
  for (int i = 2; i <= 12; ++i) EXPECT_EQ(out[i], 0) << i;
}

TEST(PaxLayout, NameLengthAboveTwelveMakesTheEntryUnusable) {
  // 13 is the first length above the 12-byte field and 255 the largest a byte can hold. Name()
  // must answer with an empty name for these and not read on into the fields behind the name.
  for (std::uint8_t length : {std::uint8_t{13}, std::uint8_t{40}, std::uint8_t{255}}) {
    std::uint8_t bytes[33] = {};
    bytes[0] = length;
    std::memcpy(bytes + 1, "ABCDEFGHIJKL", 12);
    tarn::DirectoryEntry e = tarn::ParseDirectoryEntry(bytes);
    EXPECT_FALSE(e.HasValidNameLength()) << int{length};
    EXPECT_TRUE(e.Name().empty()) << int{length};
    // Serialising keeps the damaged length byte as it was.
    std::uint8_t out[33];
    tarn::SerializeDirectoryEntry(e, out);
    EXPECT_EQ(0, std::memcmp(bytes, out, 33));
  }
}

tarn::DosDateTime Stamp() { return tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46}); }

// With entries, the directory must start at byte 12 or later and offset + 33 * count must not
// exceed the size: one entry at 12 needs 12 + 33 = 45 bytes. Without entries the offset does not
// matter, but the 12 header bytes must still be there.
TEST(PaxLayout, DirectoryMustLieWithinTheArchive) {
  struct Case {
    const char* label;
    std::uint16_t count;
    std::uint32_t offset;
    // 64 bits wide because offset plus directory length can pass 32 bits. In the wrap-around case
    // 0xFFFFFFF0 + 66 would wrap to 50, which seems to fit in 100 bytes.
    std::uint64_t size;
    bool fits;
  } cases[] = {
      {"no entries, header only", 0, 12, 12, true},
      {"no entries, offset anywhere", 0, 0xFFFFFFFFu, 12, true},
      {"empty file", 0, 0, 0, false},
      {"one byte", 0, 0, 1, false},
      {"header one byte short", 0, 12, 11, false},
      {"one entry exactly to the end", 1, 12, 45, true},
      {"directory on the header", 1, 0, 100, false},
      {"directory in the header's last byte", 1, 11, 100, false},
      {"one entry one byte short", 1, 12, 44, false},
      {"directory before the data", 3, 12, 12 + 99 + 1000, true},
      {"directory at the end", 2, 1000, 1066, true},
      {"directory past the end", 2, 1000, 1065, false},
      {"offset beyond the file", 1, 0x7FFFFF00u, 4096, false},
      {"offset and count at their largest", 65535, 0xFFFFFFFFu, 0xFFFFFFFFull + 65535 * 33, true},
      {"no 32-bit wrap-around", 2, 0xFFFFFFF0u, 100, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tarn::DirectoryFitsArchive({c.count, c.offset}, c.size), c.fits) << c.label;
}

TEST(PaxWriter, EmptyArchiveIsAHeaderWithNoEntries) {
  tarn::PaxWriter w;
  Bytes archive = w.Finish();
  // Stops the test on a wrong size, because the header is then parsed from the raw pointer, which
  // carries no length.
  ASSERT_EQ(archive.size(), 12u);
  tarn::ArchiveHeader h = tarn::ParseArchiveHeader(archive.data());
  EXPECT_EQ(h.EntryCount, 0);
  EXPECT_EQ(h.DirectoryOffset, 12u);
}

TEST(PaxWriter, LayoutIsHeaderThenDataThenDirectory) {
  tarn::PaxWriter w;
  Bytes first = BytesOf("abc"), second = BytesOf("123456789"), empty;
  w.AddStored("A.TXT", first, Stamp());
  w.AddStored("EMPTY", empty, Stamp());
  w.AddStored("B.BIN", second, Stamp());
  Bytes archive = w.Finish();
  ASSERT_EQ(archive.size(), 12u + 3 + 0 + 9 + 3 * 33);

  tarn::ArchiveHeader h = tarn::ParseArchiveHeader(archive.data());
  EXPECT_EQ(h.EntryCount, 3);
  // The directory follows the last data byte: 12 + 3 + 0 + 9 = 24.
  EXPECT_EQ(h.DirectoryOffset, 24u);

  struct Expect { const char* name; std::uint32_t offset, size, crc; };
  // EMPTY takes no room, so it shares offset 15 with B.BIN, and its CRC over no bytes is 0.
  const Expect table[] = {{"A.TXT", 12, 3, 0xE181}, {"EMPTY", 15, 0, 0}, {"B.BIN", 15, 9, 0x4E7F}};
  for (int k = 0; k < 3; ++k) {
    tarn::DirectoryEntry e = tarn::ParseDirectoryEntry(archive.data() + 24 + 33 * k);
    EXPECT_EQ(e.Name(), table[k].name);
    EXPECT_EQ(e.DataOffset, table[k].offset) << k;
    EXPECT_EQ(e.UncompressedSize, table[k].size) << k;
    EXPECT_EQ(e.CompressedSize, 0u) << k;
    EXPECT_EQ(e.MemberCrc, table[k].crc) << k;
    EXPECT_EQ(e.DosDate, 0x4B27);
    EXPECT_EQ(e.DosTime, 0x96B7);
  }
  EXPECT_EQ(0, std::memcmp(archive.data() + 12, "abc123456789", 12));
}

// AddRaw is how tests build damaged archives: the bad name length, sizes and CRC go out as given,
// though they do not match the seven data bytes. Only DataOffset is replaced, by the place where
// the data lands, 12 + 2 = 14.
TEST(PaxWriter, RawEntriesKeepTheirFieldsButGetTheirOffset) {
  tarn::DirectoryEntry raw;
  raw.nameLength = 20;  // damaged on purpose
  std::memcpy(raw.MemberName, "ABCDEFGHIJKL", 12);
  raw.UncompressedSize = 99;
  raw.CompressedSize = 7;
  raw.MemberCrc = 0x12345678;
  raw.DataOffset = 0xDEAD;
  tarn::PaxWriter w;
  w.AddStored("X", BytesOf("xy"), Stamp());
  w.AddRaw(raw, BytesOf("1234567"));
  Bytes archive = w.Finish();
  // The directory starts at 12 + 2 + 7 = 21, and the raw entry is the second one, 33 bytes further
  // on.
  tarn::DirectoryEntry e = tarn::ParseDirectoryEntry(archive.data() + 12 + 2 + 7 + 33);
  EXPECT_EQ(e.nameLength, 20);
  EXPECT_EQ(e.UncompressedSize, 99u);
  EXPECT_EQ(e.CompressedSize, 7u);
  EXPECT_EQ(e.MemberCrc, 0x12345678u);
  EXPECT_EQ(e.DataOffset, 14u);
}

// Each call uses a fresh writer, so a clock reading or an uninitialised byte reaching the archive
// could make the two results differ.
TEST(PaxWriter, OutputDependsOnTheInputsAlone) {
  auto build = [] {
    tarn::PaxWriter w;
    w.AddStored("ONE", BytesOf("first member"), Stamp());
    w.AddStored("TWO", BytesOf(""), tarn::PackDosDateTime({1999, 12, 31, 23, 59, 58}));
    return w.Finish();
  };
  EXPECT_EQ(build(), build());
}

// The seconds in these cases must be even, since DOS time counts in steps of two and an odd second
// would not come back.
struct DosCase {
  tarn::CivilTime civil;
  std::uint16_t date, time;
};

TEST(DosDateTime, PacksAndUnpacksBothWays) {
  const DosCase cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x0021, 0x0000},      // the earliest stamp
      {{2107, 12, 31, 23, 59, 58}, 0xFF9F, 0xBF7D},  // the latest stamp
      {{2017, 9, 7, 18, 53, 46}, 0x4B27, 0x96B7},
      {{2000, 2, 29, 12, 0, 2}, 0x285D, 0x6001},     // leap day
  };
  for (const DosCase& c : cases) {
    tarn::DosDateTime dt = tarn::PackDosDateTime(c.civil);
    EXPECT_EQ(dt.date, c.date) << c.civil.year;
    EXPECT_EQ(dt.time, c.time) << c.civil.year;
    // Unpacks the table's words and not the packer's result, so an error made alike in both
    // directions cannot cancel out.
    tarn::CivilTime back = tarn::UnpackDosDateTime({c.date, c.time});
    EXPECT_EQ(back.year, c.civil.year);
    EXPECT_EQ(back.month, c.civil.month);
    EXPECT_EQ(back.day, c.civil.day);
    EXPECT_EQ(back.hour, c.civil.hour);
    EXPECT_EQ(back.minute, c.civil.minute);
    EXPECT_EQ(back.second, c.civil.second);
  }
}

TEST(DosDateTime, OddSecondsRoundDownAndOutOfRangeYearsClampWhole) {
  // 47 / 2 gives 23, the same field value as for second 46.
  EXPECT_EQ(tarn::PackDosDateTime({2017, 9, 7, 18, 53, 47}).time, 0x96B7);
  // Before 1980: the earliest moment, not 1980 with the old month and day.
  tarn::DosDateTime early = tarn::PackDosDateTime({1979, 12, 31, 23, 59, 59});
  EXPECT_EQ(early.date, 0x0021);
  EXPECT_EQ(early.time, 0x0000);
  // 2200 - 1980 = 220 does not fit the seven year bits, which end at 127, so the whole stamp
  // becomes the latest one and June is not kept.
  tarn::DosDateTime late = tarn::PackDosDateTime({2200, 6, 1, 1, 2, 3});
  EXPECT_EQ(late.date, 0xFF9F);
  EXPECT_EQ(late.time, 0xBF7D);
}

TEST(DosDateTime, UnpacksEveryBitOfInvalidFieldsWithoutLoss) {
  // Month 15, day 31, hour 31, minute 63, seconds 62: invalid, but unpacked
  // field by field so a caller can refuse them.
  tarn::CivilTime t = tarn::UnpackDosDateTime({0xFFFF, 0xFFFF});
  // With all bits set, the year is 1980 + 127 and the seconds are 31 * 2 = 62.
  EXPECT_EQ(t.year, 2107);
  EXPECT_EQ(t.month, 15);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.hour, 31);
  EXPECT_EQ(t.minute, 63);
  EXPECT_EQ(t.second, 62);
}

// Seconds are signed and 64 bits wide: the last moment of 2107 is above 4294967295, and -1 must
// fall on the day before 1970, where a division rounding towards zero would give day 0. Odd
// seconds survive here, unlike in a DOS stamp.
TEST(CivilTime, UnixSecondsBothWays) {
  struct Case { std::int64_t seconds; tarn::CivilTime civil; };
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {315532800, {1980, 1, 1, 0, 0, 0}},
      {951782400, {2000, 2, 29, 0, 0, 0}},
      {1504810426, {2017, 9, 7, 18, 53, 46}},
      {4354819199, {2107, 12, 31, 23, 59, 59}},
      {-1, {1969, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    tarn::CivilTime t = tarn::CivilFromUnixSeconds(c.seconds);
    EXPECT_EQ(t.year, c.civil.year) << c.seconds;
    EXPECT_EQ(t.month, c.civil.month) << c.seconds;
    EXPECT_EQ(t.day, c.civil.day) << c.seconds;
    EXPECT_EQ(t.hour, c.civil.hour) << c.seconds;
    EXPECT_EQ(t.minute, c.civil.minute) << c.seconds;
    EXPECT_EQ(t.second, c.civil.second) << c.seconds;
    // Starts from the table's civil time, so this direction is checked even when the other one
    // fails.
    EXPECT_EQ(tarn::UnixSecondsFromCivil(c.civil), c.seconds);
  }
}

}  // namespace
