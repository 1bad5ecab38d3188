#include "paxwriter.h"

#include "crc.h"

namespace tarn {

namespace {

std::uint32_t CrcOf(std::span<const std::uint8_t> data) {
  static const auto table = [] {
    struct Holder { CrcTableEntries t; } h{};
    BuildCrcTable(h.t);
    return h;
  }();
  return UpdateCrc(0, data.data(), data.size(), table.t);
}

DirectoryEntry EntryFor(std::string_view name, DosDateTime stamp) {
  DirectoryEntry e;
  SetMemberName(e, name);
  e.DosDate = stamp.date;
  e.DosTime = stamp.time;
  return e;
}

}  // namespace

void PaxWriter::AddStored(std::string_view name, std::span<const std::uint8_t> content, DosDateTime stamp) {
  DirectoryEntry e = EntryFor(name, stamp);
  e.UncompressedSize = static_cast<std::uint32_t>(content.size());
  e.CompressedSize = 0;
  e.MemberCrc = CrcOf(content);
  entries_.push_back(e);
  data_.emplace_back(content.begin(), content.end());
}

void PaxWriter::AddImploded(std::string_view name, std::span<const std::uint8_t> content, DosDateTime stamp,
                            const ImplodeOptions& options) {
  std::vector<std::uint8_t> stream = Implode(content, options);
  AddCompressed(name, static_cast<std::uint32_t>(content.size()), stream, stamp);
}

void PaxWriter::AddCompressed(std::string_view name, std::uint32_t uncompressedSize,
                              std::span<const std::uint8_t> stream, DosDateTime stamp) {
  DirectoryEntry e = EntryFor(name, stamp);
  e.UncompressedSize = uncompressedSize;
  e.CompressedSize = static_cast<std::uint32_t>(stream.size());
  e.MemberCrc = CrcOf(stream);
  entries_.push_back(e);
  data_.emplace_back(stream.begin(), stream.end());
}

void PaxWriter::AddRaw(const DirectoryEntry& entry, std::span<const std::uint8_t> data) {
  entries_.push_back(entry);
  data_.emplace_back(data.begin(), data.end());
}

std::vector<std::uint8_t> PaxWriter::Finish() const {
  std::vector<std::uint8_t> out(ArchiveHeaderSize);
  std::vector<DirectoryEntry> entries = entries_;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].DataOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), data_[i].begin(), data_[i].end());
  }
  ArchiveHeader header;
  header.EntryCount = static_cast<std::uint16_t>(entries.size());
  header.DirectoryOffset = static_cast<std::uint32_t>(out.size());
  SerializeArchiveHeader(header, out.data());
  for (const DirectoryEntry& e : entries) {
    std::uint8_t bytes[DirectoryEntrySize];
    SerializeDirectoryEntry(e, bytes);
    out.insert(out.end(), bytes, bytes + DirectoryEntrySize);
  }
  return out;
}

}  // namespace tarn
