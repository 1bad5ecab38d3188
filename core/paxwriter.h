// Builds PAX archives in memory: used by paxtool, the tests and the demo.
//
// Layout written: the 12-byte header, the members' data in the order added,
// then the directory. Output is a function of the inputs alone (byte-identical
// for identical input). Every member's MemberCrc is computed over its data as
// stored, unless a test overrides it through AddRaw.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "implode.h"
#include "pax.h"

namespace tarn {

// One member ready to be written: its entry (all but DataOffset) and its
// data as stored, with MemberCrc computed over that data. Members may be
// packed on several threads and written in order afterwards.
struct PackedMember {
  DirectoryEntry entry;
  std::vector<std::uint8_t> data;
};
PackedMember PackStored(std::string_view name, std::vector<std::uint8_t> content, DosDateTime stamp);
PackedMember PackCompressed(std::string_view name, std::uint32_t uncompressedSize, std::vector<std::uint8_t> stream,
                            DosDateTime stamp);

// The directory's bytes: 33 per entry, in order, each with its DataOffset.
std::vector<std::uint8_t> SerializeDirectory(std::span<const DirectoryEntry> entries);

class PaxWriter {
 public:
  void AddStored(std::string_view name, std::span<const std::uint8_t> content, DosDateTime stamp);
  void AddImploded(std::string_view name, std::span<const std::uint8_t> content, DosDateTime stamp,
                   const ImplodeOptions& options);
  // Adds an imploded stream made beforehand (when the caller chose between
  // storing and imploding itself); `uncompressedSize` is the content's size.
  void AddCompressed(std::string_view name, std::uint32_t uncompressedSize, std::span<const std::uint8_t> stream,
                     DosDateTime stamp);
  // Adds `data` as stored in the archive with the entry's fields taken as
  // given (name length, sizes, CRC); DataOffset is set by the writer.
  // For tests that need damaged or unusual entries.
  void AddRaw(const DirectoryEntry& entry, std::span<const std::uint8_t> data);
  void Add(PackedMember member);
  std::size_t MemberCount() const { return entries_.size(); }
  std::vector<std::uint8_t> Finish() const;

 private:
  std::vector<DirectoryEntry> entries_;
  std::vector<std::vector<std::uint8_t>> data_;
};

}  // namespace tarn
