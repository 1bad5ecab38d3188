/*
 * Gathers members in two parallel vectors, entries and data as stored, and lays them out as one
 * archive in Finish. AddStored, AddImploded and AddCompressed pack a member and go through Add,
 * while AddRaw fills both vectors itself, so index i means the same member in each. Data offsets
 * are settled only in Finish, which changes nothing it holds and can be called again after further
 * members are added.
 */
#include "paxwriter.h"

#include "crcfast.h"

namespace tarn {

namespace {

std::uint32_t CrcOf(std::span<const std::uint8_t> data) { return UpdateCrcFast(0, data.data(), data.size()); }

DirectoryEntry EntryFor(std::string_view name, DosDateTime stamp) {
  DirectoryEntry e;
  SetMemberName(e, name);
  e.DosDate = stamp.date;
  e.DosTime = stamp.time;
  return e;
}

}  // namespace

PackedMember PackStored(std::string_view name, std::vector<std::uint8_t> content, DosDateTime stamp) {
  PackedMember m{EntryFor(name, stamp), std::move(content)};
  // The size comes from m.data because `content` has already been moved from.
  m.entry.UncompressedSize = static_cast<std::uint32_t>(m.data.size());
  // A stored member carries 0 here, its length standing in UncompressedSize alone.
  m.entry.CompressedSize = 0;
  m.entry.MemberCrc = CrcOf(m.data);
  return m;
}

PackedMember PackCompressed(std::string_view name, std::uint32_t uncompressedSize, std::vector<std::uint8_t> stream,
                            DosDateTime stamp) {
  PackedMember m{EntryFor(name, stamp), std::move(stream)};
  m.entry.UncompressedSize = uncompressedSize;
  m.entry.CompressedSize = static_cast<std::uint32_t>(m.data.size());
  m.entry.MemberCrc = CrcOf(m.data);
  return m;
}

std::vector<std::uint8_t> SerializeDirectory(std::span<const DirectoryEntry> entries) {
  std::vector<std::uint8_t> out(entries.size() * DirectoryEntrySize);
  // Entry i starts at i * 33, so entry 2 begins at byte 66; DataOffset must be set before this.
  for (std::size_t i = 0; i < entries.size(); ++i) SerializeDirectoryEntry(entries[i], out.data() + i * DirectoryEntrySize);
  return out;
}

void PaxWriter::Add(PackedMember member) {
  entries_.push_back(member.entry);
  data_.push_back(std::move(member.data));
}

void PaxWriter::AddStored(std::string_view name, std::span<const std::uint8_t> content, DosDateTime stamp) {
  Add(PackStored(name, std::vector<std::uint8_t>(content.begin(), content.end()), stamp));
}

void PaxWriter::AddImploded(std::string_view name, std::span<const std::uint8_t> content, DosDateTime stamp,
                            const ImplodeOptions& options) {
  std::vector<std::uint8_t> stream = Implode(content, options);
  AddCompressed(name, static_cast<std::uint32_t>(content.size()), stream, stamp);
}

void PaxWriter::AddCompressed(std::string_view name, std::uint32_t uncompressedSize,
                              std::span<const std::uint8_t> stream, DosDateTime stamp) {
  Add(PackCompressed(name, uncompressedSize, std::vector<std::uint8_t>(stream.begin(), stream.end()), stamp));
}

void PaxWriter::AddRaw(const DirectoryEntry& entry, std::span<const std::uint8_t> data) {
  entries_.push_back(entry);
  data_.emplace_back(data.begin(), data.end());
}

std::vector<std::uint8_t> PaxWriter::Finish() const {
  // The header's 12 bytes are reserved first and filled once the directory's offset is known.
  // Members of 5 and 7 bytes get offsets 12 and 17, the directory starts at 24, and its two
  // entries bring the archive to 90 bytes.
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
  std::vector<std::uint8_t> directory = SerializeDirectory(entries);
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

}  // namespace tarn
