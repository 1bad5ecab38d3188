// The PAX archive format: the one definition that the installer, paxtool and
// the tests share.
//
// Format notes. All integers little-endian, no padding anywhere.
//   ArchiveHeader (12 bytes at offset 0):
//     0  4  not examined          4  2  EntryCount
//     6  2  not examined          8  4  DirectoryOffset
//   DirectoryEntry (33 bytes; entry k at DirectoryOffset + 33 * k):
//     0  1  name length (0..12)   1 12  MemberName (ANSI, unused bytes ignored)
//    13  2  DosDate              15  2  DosTime   (date first, unlike FAT/ZIP)
//    17  4  UncompressedSize     21  4  CompressedSize (0: stored)
//    25  4  MemberCrc (16-bit CRC over the data as stored; upper half 0)
//    29  4  DataOffset
// Offsets are absolute and stay below 2^31 (the installer seeks with a signed
// 32-bit distance). A compressed member's data is one imploded stream of
// CompressedSize bytes; a stored member's data is UncompressedSize bytes.
// The member "LONGNAME.$$$" is the rename list (see renamelist.h).
//
// Parsing and serialising work on byte arrays; no function here does I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

constexpr std::size_t ArchiveHeaderSize = 12;
constexpr std::size_t DirectoryEntrySize = 33;
constexpr std::size_t MaxMemberNameLength = 12;
constexpr std::uint32_t MaxArchiveOffset = 0x7FFFFFFF;
constexpr std::string_view RenameListName = "LONGNAME.$$$";

struct ArchiveHeader {
  std::uint16_t EntryCount = 0;
  std::uint32_t DirectoryOffset = 0;
};

struct DirectoryEntry {
  std::uint8_t nameLength = 0;  // as stored; may exceed 12 in a damaged entry
  char MemberName[MaxMemberNameLength] = {};
  std::uint16_t DosDate = 0;
  std::uint16_t DosTime = 0;
  std::uint32_t UncompressedSize = 0;
  std::uint32_t CompressedSize = 0;
  std::uint32_t MemberCrc = 0;
  std::uint32_t DataOffset = 0;

  bool IsStored() const { return CompressedSize == 0; }
  // The name's bytes; empty when the length byte is above 12 (no such name
  // can be stored, so the entry is treated as unusable).
  std::string_view Name() const;
  bool HasValidNameLength() const { return nameLength <= MaxMemberNameLength; }
};

// `bytes` must hold ArchiveHeaderSize bytes.
ArchiveHeader ParseArchiveHeader(const std::uint8_t* bytes);
void SerializeArchiveHeader(const ArchiveHeader& header, std::uint8_t* out);
// True when an archive of `archiveSize` bytes holds its whole header and,
// after it, every directory entry the header counts. A header that counts no
// entries needs no directory, wherever its offset points.
bool DirectoryFitsArchive(const ArchiveHeader& header, std::uint64_t archiveSize);

// `bytes` must hold DirectoryEntrySize bytes.
DirectoryEntry ParseDirectoryEntry(const std::uint8_t* bytes);
// Writes 33 bytes; unused name bytes are zero.
void SerializeDirectoryEntry(const DirectoryEntry& entry, std::uint8_t* out);
// Sets name and length; the name must be at most 12 bytes.
void SetMemberName(DirectoryEntry& entry, std::string_view name);

// MS-DOS packed date and time. Date: bits 0-4 day, 5-8 month, 9-15 years
// since 1980. Time: bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours.
struct CivilTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
// A moment before 1980 packs as 1980-01-01 00:00:00, one after 2107 as
// 2107-12-31 23:59:58; odd seconds round down. Fields are masked to their
// widths, never carried into a neighbour.
DosDateTime PackDosDateTime(const CivilTime& t);
CivilTime UnpackDosDateTime(DosDateTime dt);
// UTC seconds since 1970 to civil time (used for SOURCE_DATE_EPOCH and
// file times in the tools).
CivilTime CivilFromUnixSeconds(std::int64_t seconds);
std::int64_t UnixSecondsFromCivil(const CivilTime& t);

}  // namespace tarn
