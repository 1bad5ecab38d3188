#include "paxreader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "crcfast.h"
#include "names.h"

namespace tarn {

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (offset >= size_) return 0;
  std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  if (n != 0) std::memcpy(buffer, data_ + offset, n);
  return n;
}

const std::uint8_t* MemorySource::Lend(std::uint64_t offset, std::size_t count) {
  if (offset > size_ || count > size_ - offset) return nullptr;
  return data_ + offset;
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
  const std::size_t whole = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, fitting));
  dir.entries.reserve(whole);
  // One read for the whole directory (at most 65,535 entries, about 2 MiB).
  std::vector<std::uint8_t> bytes(whole * DirectoryEntrySize);
  const std::size_t got = whole == 0 ? 0 : source.ReadAt(start, bytes.data(), bytes.size());
  for (std::size_t k = 0; k < got / DirectoryEntrySize; ++k)
    dir.entries.push_back(ParseDirectoryEntry(bytes.data() + k * DirectoryEntrySize));
  dir.missingEntries = wanted - static_cast<std::uint32_t>(dir.entries.size());
  return dir;
}

bool DamagesArchive(EntryProblem problem) {
  return problem != EntryProblem::None && problem != EntryProblem::NameNotPlain &&
         problem != EntryProblem::NameIsDevice;
}

namespace {
// Whether [start, start + length) and [otherStart, otherEnd) share a byte;
// an empty range shares none.
bool Overlaps(std::uint64_t start, std::uint64_t length, std::uint64_t otherStart, std::uint64_t otherEnd) {
  return length != 0 && otherStart < otherEnd && start < otherEnd && otherStart < start + length;
}

bool IsAllZero(const DirectoryEntry& e) {
  for (char c : e.MemberName)
    if (c != 0) return false;
  return e.nameLength == 0 && e.DosDate == 0 && e.DosTime == 0 && e.UncompressedSize == 0 && e.CompressedSize == 0 &&
         e.MemberCrc == 0 && e.DataOffset == 0;
}

// What of the name no code page explains: a length byte above 12, or a byte
// below 32, which no file name holds and no code page's trail byte is.
EntryProblem NameStructure(const DirectoryEntry& entry) {
  if (!entry.HasValidNameLength()) return EntryProblem::NameTooLong;
  for (char c : entry.Name())
    if (static_cast<unsigned char>(c) < 32) return EntryProblem::NameHasControlByte;
  return EntryProblem::None;
}
}  // namespace

EntryProblem CheckEntryName(const DirectoryEntry& entry, const CodePageTraits& codePage) {
  if (const EntryProblem structure = NameStructure(entry); structure != EntryProblem::None) return structure;
  if (!IsWellFormedFileName(entry.Name(), codePage)) return EntryProblem::NameNotPlain;
  if (IsDeviceName(entry.Name(), codePage)) return EntryProblem::NameIsDevice;
  return EntryProblem::None;
}

EntryProblem CheckEntryData(const DirectoryEntry& entry, const ArchiveHeader& header, std::uint64_t sourceSize) {
  const std::uint64_t stored = entry.IsStored() ? entry.UncompressedSize : entry.CompressedSize;
  // Nothing is read for an empty member: its offset names no bytes.
  if (stored == 0) return EntryProblem::None;
  if (entry.DataOffset > MaxArchiveOffset) return EntryProblem::OffsetTooLarge;
  const std::uint64_t start = entry.DataOffset;
  if (start + stored > sourceSize) return EntryProblem::DataBeyondArchive;
  if (Overlaps(start, stored, 0, ArchiveHeaderSize)) return EntryProblem::DataOverlapsHeader;
  const std::uint64_t directory = header.DirectoryOffset;
  if (Overlaps(start, stored, directory, directory + std::uint64_t{DirectoryEntrySize} * header.EntryCount))
    return EntryProblem::DataOverlapsDirectory;
  return EntryProblem::None;
}

EntryProblem CheckEntryStructure(const DirectoryEntry& entry, const ArchiveHeader& header, std::uint64_t sourceSize) {
  if (IsAllZero(entry)) return EntryProblem::EntryOfZeros;
  if (const EntryProblem name = NameStructure(entry); name != EntryProblem::None) return name;
  return CheckEntryData(entry, header, sourceSize);
}

EntryProblem CheckEntry(const DirectoryEntry& entry, const ArchiveHeader& header, std::uint64_t sourceSize,
                        const CodePageTraits& codePage) {
  const EntryProblem damage = CheckEntryStructure(entry, header, sourceSize);
  return damage != EntryProblem::None ? damage : CheckEntryName(entry, codePage);
}

const char* EntryProblemText(EntryProblem problem) {
  switch (problem) {
    case EntryProblem::None: return "sound";
    case EntryProblem::NameTooLong: return "name length above 12";
    case EntryProblem::NameHasControlByte: return "a control character in the name";
    case EntryProblem::EntryOfZeros: return "nothing but zero bytes";
    case EntryProblem::OffsetTooLarge: return "data offset at or above 2 GiB";
    case EntryProblem::DataBeyondArchive: return "data beyond the end of the archive";
    case EntryProblem::DataOverlapsHeader: return "data overlaps the archive header";
    case EntryProblem::DataOverlapsDirectory: return "data overlaps the directory";
    case EntryProblem::NameNotPlain: return "not a plain file name";
    case EntryProblem::NameIsDevice: return "a device name, not a file";
  }
  return "unknown problem";
}

DirectoryVerdict JudgeDirectory(const ArchiveDirectory& directory, std::uint64_t sourceSize) {
  DirectoryVerdict verdict;
  if (directory.headerShort || sourceSize < ArchiveHeaderSize) {
    verdict.problem = DirectoryProblem::HeaderShort;
  } else if (!DirectoryFitsArchive(directory.header, sourceSize) || directory.missingEntries != 0) {
    verdict.problem = DirectoryProblem::DirectoryMisplaced;  // a failed read too: entries are missing
  } else {
    for (std::size_t k = 0; k < directory.entries.size(); ++k) {
      const EntryProblem problem = CheckEntryStructure(directory.entries[k], directory.header, sourceSize);
      if (problem == EntryProblem::None) continue;
      verdict.problem = DirectoryProblem::DamagedEntry;
      verdict.entry = k;
      verdict.entryProblem = problem;
      break;
    }
  }
  return verdict;
}

std::string DirectoryVerdictText(const DirectoryVerdict& verdict) {
  switch (verdict.problem) {
    case DirectoryProblem::None: return "sound";
    case DirectoryProblem::HeaderShort: return "archive shorter than its 12-byte header";
    case DirectoryProblem::DirectoryMisplaced:
      return "directory does not lie between the header and the end of the archive";
    case DirectoryProblem::DamagedEntry:
      return "entry " + std::to_string(verdict.entry + 1) + ": " + EntryProblemText(verdict.entryProblem);
  }
  return "unknown problem";
}

// The decoder's context: where the member's stored bytes are, the running
// CRC, and where the content goes.
struct MemberReader::State {
  ByteSource& source;
  std::array<std::uint8_t, ExplodeWorkAreaSize> workArea;
  // Stored members move in larger blocks: fewer calls to the source and
  // sink. Made on first use, for a source that cannot lend its bytes.
  std::unique_ptr<std::uint8_t[]> copyBuffer;
  std::uint64_t position = 0;
  std::uint64_t remaining = 0;
  MemberSink* sink = nullptr;
  MemberResult result;

  explicit State(ByteSource& s) : source(s) {}

  // Up to `requested` of the member's next bytes: lent in place when the
  // source can (`buffer` is then untouched), else copied into `buffer`, or
  // into the copy buffer when `buffer` is null (`requested` at most
  // StoredBlockSize then). Either way they are counted and folded into the CRC.
  const std::uint8_t* Next(std::uint8_t* buffer, std::size_t requested, std::size_t& got) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(requested, remaining));
    const std::uint8_t* bytes = n == 0 ? nullptr : source.Lend(position, n);
    if (bytes != nullptr) {
      got = n;
    } else {
      if (buffer == nullptr) {
        if (!copyBuffer) copyBuffer = std::make_unique_for_overwrite<std::uint8_t[]>(StoredBlockSize);
        buffer = copyBuffer.get();
      }
      got = n == 0 ? 0 : source.ReadAt(position, buffer, n);
      bytes = buffer;
    }
    if (got < n) result.dataShort = true;
    result.crc = UpdateCrcFast(result.crc, bytes, got);
    result.bytesRead += got;
    position += got;
    remaining -= got;
    return bytes;
  }

  std::size_t Read(std::uint8_t* buffer, std::size_t requested) {
    std::size_t got = 0;
    const std::uint8_t* bytes = Next(buffer, requested, got);
    if (bytes != buffer && got != 0) std::memcpy(buffer, bytes, got);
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
      std::size_t got = 0;
      const std::uint8_t* bytes = s.Next(nullptr, StoredBlockSize, got);
      if (got == 0) break;
      s.Write(bytes, got);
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
