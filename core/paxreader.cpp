#include "paxreader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "crc.h"
#include "names.h"

namespace tarn {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (offset >= size_) return 0;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  if (n != 0) std::memcpy(buffer, data_ + offset, n);
  return n;
}

ArchiveDirectory ReadArchiveDirectory(ByteSource& source) {
  ArchiveDirectory dir;
  std::uint8_t headerBytes[ArchiveHeaderSize] = {};
  dir.headerShort = source.ReadAt(0, headerBytes, ArchiveHeaderSize) < ArchiveHeaderSize;
  dir.header = ParseArchiveHeader(headerBytes);

  // Only as many entries as fit in the source can be read whole; the
  // count is bounded by 65,535 anyway.
  const std::uint64_t size = source.Size();
  const std::uint64_t start = dir.header.DirectoryOffset;
  std::uint64_t fitting = start < size ? (size - start) / DirectoryEntrySize : 0;
  std::uint32_t wanted = dir.header.EntryCount;
  dir.entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, fitting)));
  for (std::uint32_t k = 0; k < wanted; ++k) {
    std::uint8_t bytes[DirectoryEntrySize];
    if (source.ReadAt(start + std::uint64_t{DirectoryEntrySize} * k, bytes, DirectoryEntrySize) != DirectoryEntrySize) {
      dir.missingEntries = wanted - k;
      break;
    }
    dir.entries.push_back(ParseDirectoryEntry(bytes));
  }
  return dir;
}

EntryProblem CheckEntry(const DirectoryEntry& entry, std::uint64_t sourceSize, LeadBytePredicate isLeadByte) {
  if (!entry.HasValidNameLength()) return EntryProblem::NameTooLong;
  if (!IsPlainFileName(entry.Name(), isLeadByte)) return EntryProblem::NameNotPlain;
  if (entry.DataOffset > MaxArchiveOffset) return EntryProblem::OffsetTooLarge;
  std::uint64_t stored = entry.IsStored() ? entry.UncompressedSize : entry.CompressedSize;
  if (std::uint64_t{entry.DataOffset} + stored > sourceSize) return EntryProblem::DataBeyondArchive;
  return EntryProblem::None;
}

const char* EntryProblemText(EntryProblem problem) {
  switch (problem) {
    case EntryProblem::None: return "sound";
    case EntryProblem::NameTooLong: return "name length above 12";
    case EntryProblem::NameNotPlain: return "not a plain file name";
    case EntryProblem::DataBeyondArchive: return "data beyond the end of the archive";
    case EntryProblem::OffsetTooLarge: return "data offset at or above 2 GiB";
  }
  return "unknown problem";
}

// The decoder's context: where the member's stored bytes are, the running
// CRC, and where the content goes.
struct MemberReader::State {
  ByteSource& source;
  CrcTableEntries crcTable;
  std::array<std::uint8_t, ExplodeWorkAreaSize> workArea;
  // Stored members move in larger blocks: fewer calls to the source and sink.
  std::vector<std::uint8_t> copyBuffer = std::vector<std::uint8_t>(StoredBlockSize);
  std::uint64_t position = 0;
  std::uint64_t remaining = 0;
  MemberSink* sink = nullptr;
  MemberResult result;

  explicit State(ByteSource& s) : source(s) { BuildCrcTable(crcTable); }

  std::size_t Read(std::uint8_t* buffer, std::size_t requested) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(requested, remaining));
    std::size_t got = n == 0 ? 0 : source.ReadAt(position, buffer, n);
    if (got < n) result.dataShort = true;
    result.crc = UpdateCrc(result.crc, buffer, got, crcTable);
    result.bytesRead += got;
    position += got;
    remaining -= got;
    return got;
  }

  void Write(const std::uint8_t* bytes, std::size_t count) {
    if (result.writeFailed || count == 0) return;
    if (!sink->Write(bytes, count)) {
      result.writeFailed = true;
      return;
    }
    result.bytesWritten += count;
  }

  static unsigned ReadStep(char* buffer, unsigned* size, void* context) {
    auto* self = static_cast<State*>(context);
    return static_cast<unsigned>(self->Read(reinterpret_cast<std::uint8_t*>(buffer), *size));
  }
  static void WriteStep(char* buffer, unsigned* size, void* context) {
    static_cast<State*>(context)->Write(reinterpret_cast<const std::uint8_t*>(buffer), *size);
  }
};

MemberReader::MemberReader(ByteSource& source) : state_(std::make_unique<State>(source)) {}
MemberReader::~MemberReader() = default;

MemberResult MemberReader::Extract(const DirectoryEntry& entry, MemberSink& sink) {
  State& s = *state_;
  s.result = MemberResult{};
  s.sink = &sink;
  s.position = entry.DataOffset;
  if (entry.IsStored()) {
    s.remaining = entry.UncompressedSize;
    for (;;) {
      std::size_t got = s.Read(s.copyBuffer.data(), s.copyBuffer.size());
      if (got == 0) break;
      s.Write(s.copyBuffer.data(), got);
    }
  } else {
    s.remaining = entry.CompressedSize;
    s.result.stream = Explode(&State::ReadStep, &State::WriteStep, s.workArea.data(), &s);
    // A stream that ends before its stored length leaves bytes unread;
    // they still belong to the member's CRC.
    std::array<std::uint8_t, 2048> rest;
    while (s.remaining != 0 && s.Read(rest.data(), rest.size()) != 0) {
    }
  }
  s.result.crcMatches = s.result.crc == entry.MemberCrc;
  s.sink = nullptr;
  return s.result;
}

}  // namespace tarn
