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
  std::size_t MemberCount() const { return entries_.size(); }
  std::vector<std::uint8_t> Finish() const;

 private:
  std::vector<DirectoryEntry> entries_;
  std::vector<std::vector<std::uint8_t>> data_;
};

}  // namespace tarn
