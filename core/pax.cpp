/*
 * Converts the archive's header and directory entries between bytes and structs, and converts
 * times between DOS, civil and Unix form. Integers are put together byte by byte, so neither the
 * machine's byte order nor struct padding affects the format. Parsing accepts whatever the bytes
 * hold; DirectoryFitsArchive and the name length test are separate steps for the caller. Buffers
 * must cover the whole record, as no length is passed in.
 */
#include "pax.h"

#include <algorithm>
#include <cstring>

namespace tarn {

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened before its shift, since p[3] << 24 as an int could reach the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::string_view DirectoryEntry::Name() const {
  // The length byte can be as high as 255, and a view that long would run past the 12-byte array.
  // The view returned points into this entry and must not outlive it.
  if (!HasValidNameLength()) return {};
  return std::string_view(MemberName, nameLength);
}

ArchiveHeader ParseArchiveHeader(const std::uint8_t* bytes) {
  ArchiveHeader h;
  h.EntryCount = Get16(bytes + 4);
  h.DirectoryOffset = Get32(bytes + 8);
  return h;
}

bool DirectoryFitsArchive(const ArchiveHeader& header, std::uint64_t archiveSize) {
  if (archiveSize < ArchiveHeaderSize) return false;
  if (header.EntryCount == 0) return true;
  // A directory that shares bytes with the header reads the header as entries.
  if (header.DirectoryOffset < ArchiveHeaderSize) return false;
  // Summed in 64 bits, so a large offset cannot wrap round and seem to fit. Two entries at offset
  // 12 need 12 + 66 = 78 bytes; a directory ending exactly at the archive's end fits.
  return std::uint64_t{header.DirectoryOffset} + std::uint64_t{DirectoryEntrySize} * header.EntryCount <= archiveSize;
}

void SerializeArchiveHeader(const ArchiveHeader& header, std::uint8_t* out) {
  // Clears the bytes that no field covers, so equal headers give equal output.
  std::memset(out, 0, ArchiveHeaderSize);
  Put16(out + 4, header.EntryCount);
  Put32(out + 8, header.DirectoryOffset);
}

DirectoryEntry ParseDirectoryEntry(const std::uint8_t* bytes) {
  DirectoryEntry e;
  // Kept even above 12, so that later checks can still see the damage.
  e.nameLength = bytes[0];
  std::memcpy(e.MemberName, bytes + 1, MaxMemberNameLength);
  e.DosDate = Get16(bytes + 13);
  e.DosTime = Get16(bytes + 15);
  e.UncompressedSize = Get32(bytes + 17);
  e.CompressedSize = Get32(bytes + 21);
  e.MemberCrc = Get32(bytes + 25);
  e.DataOffset = Get32(bytes + 29);
  return e;
}

void SerializeDirectoryEntry(const DirectoryEntry& entry, std::uint8_t* out) {
  out[0] = entry.nameLength;
  std::memcpy(out + 1, entry.MemberName, MaxMemberNameLength);
  Put16(out + 13, entry.DosDate);
  Put16(out + 15, entry.DosTime);
  Put32(out + 17, entry.UncompressedSize);
  Put32(out + 21, entry.CompressedSize);
  Put32(out + 25, entry.MemberCrc);
  Put32(out + 29, entry.DataOffset);
}

void SetMemberName(DirectoryEntry& entry, std::string_view name) {
  std::size_t n = std::min(name.size(), MaxMemberNameLength);
  // Clearing first leaves no bytes of a longer earlier name behind the new one.
  std::memset(entry.MemberName, 0, MaxMemberNameLength);
  std::memcpy(entry.MemberName, name.data(), n);
  entry.nameLength = static_cast<std::uint8_t>(n);
}

DosDateTime PackDosDateTime(const CivilTime& t) {
  // Outside the format's range the nearest representable moment is used, so
  // a field never overflows into its neighbour.
  if (t.year < 1980) return {static_cast<std::uint16_t>((1 << 5) | 1), 0};
  if (t.year > 2107) return {static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31), static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};
  DosDateTime dt;
  // The year needs no mask, as the checks above leave 0 to 127, which fits its 7 bits. 2024-03-15
  // gives 44 << 9 | 3 << 5 | 15 = 0x586F.
  dt.date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | ((t.month & 0x0F) << 5) | (t.day & 0x1F));
  dt.time = static_cast<std::uint16_t>(((t.hour & 0x1F) << 11) | ((t.minute & 0x3F) << 5) | ((t.second / 2) & 0x1F));
  return dt;
}

// Fields come out unchecked: a zero date gives month 0 and day 0, and the seconds can reach 62.
CivilTime UnpackDosDateTime(DosDateTime dt) {
  CivilTime t;
  t.year = 1980 + (dt.date >> 9);
  t.month = (dt.date >> 5) & 0x0F;
  t.day = dt.date & 0x1F;
  t.hour = dt.time >> 11;
  t.minute = (dt.time >> 5) & 0x3F;
  t.second = (dt.time & 0x1F) * 2;
  return t;
}

// Days from civil and back: the proleptic Gregorian calendar, counted from
// 1970-01-01, valid far beyond the DOS range.
namespace {
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0, and (153 * month + 2) / 5 is the number of days before it: 0, 31, 61
  // and so on.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the days in 400 years, and 719468 those from 0000-03-01 to 1970-01-01. For
  // 1970-01-01, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

CivilTime CivilFromUnixSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division truncates toward zero, so -1 second gives day 0 and rest -1; this turns it into day
  // -1 and 86399, or 23:59:59 on 1969-12-31.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365. The last term matters on an era's final day:
  // 146096 gives 145999 / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Needs t.month already set, as January and February move back into the next calendar year.
  t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

std::int64_t UnixSecondsFromCivil(const CivilTime& t) {
  // Time fields are simply added up, so second 62 runs on into the next minute.
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
         t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace tarn
