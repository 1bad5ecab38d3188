// Reads PAX archives from any random-access byte source: the directory, a
// member's data (decoded through tarn::Explode or copied when stored) and its
// CRC check. Used by paxtool and the fuzz tests; the format is in pax.h.
//
// Hostile input is expected: every offset and size is checked against the
// source's size, nothing is read beyond it, and memory stays bounded (the
// directory holds at most 65,535 entries; member data is streamed through
// the decoder's work area or a copy buffer and never held whole).
//
// Problems are reported as values, never by exceptions: a short header or
// directory in ArchiveDirectory, per-entry problems from CheckEntry (those
// that damage the archive, and names that pass one member over), the
// verdict on the whole directory from JudgeDirectory, and a member's outcome
// in MemberResult.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "explode.h"
#include "pax.h"
#include "paths.h"

namespace tarn {

// Where the archive's bytes come from. ReadAt copies up to `count` bytes
// from `offset` into `buffer` and returns how many it copied: fewer only at
// the end of the data or on a read error (the source keeps its own record of
// such an error for its caller).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) = 0;
  // The `count` bytes at `offset` in place, when the source holds them in
  // memory and they lie whole within it; nullptr otherwise, and the caller
  // uses ReadAt. Lent bytes stay valid as long as the source. Spares a copy
  // of stored members.
  virtual const std::uint8_t* Lend(std::uint64_t offset, std::size_t count) {
    (void)offset, (void)count;
    return nullptr;
  }
};

// A source over bytes in memory (tests, fuzzing); the bytes must outlive it.
class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override;
  const std::uint8_t* Lend(std::uint64_t offset, std::size_t count) override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

struct ArchiveDirectory {
  ArchiveHeader header;
  bool headerShort = false;             // fewer than 12 bytes; missing bytes count as 0
  std::vector<DirectoryEntry> entries;  // the entries read whole, in directory order
  std::uint32_t missingEntries = 0;     // EntryCount minus the entries read whole
};

// Reads the header and every directory entry that lies whole within the
// source. Entries past the source's end are counted in missingEntries.
ArchiveDirectory ReadArchiveDirectory(ByteSource& source);

enum class EntryProblem {
  None,
  // The archive is damaged: no sound writer makes these, in any code page.
  NameTooLong,             // length byte above 12: the entry is unusable
  NameHasControlByte,      // a byte below 32 (no file name holds one; no trail byte is one)
  EntryOfZeros,            // nothing but zero bytes: a directory offset on a run of zeros
  OffsetTooLarge,          // DataOffset at or above 2^31
  DataBeyondArchive,       // the data's offset or end lies past the source's end
  DataOverlapsHeader,      // the data shares bytes with the 12-byte header
  DataOverlapsDirectory,   // the data shares bytes with the directory
  // The member alone is passed over: a sound archive made in another code
  // page, or where the name is no device, may hold it.
  NameNotPlain,            // not a well-formed file name in the code page (see IsWellFormedFileName)
  NameIsDevice,            // well formed, but a device's (see IsDeviceName)
};
// True for a problem that makes the whole archive damaged.
bool DamagesArchive(EntryProblem problem);
// The entry's name alone: its length byte and control bytes, then the name
// judged in the installing machine's code page (see IsPlainFileName).
EntryProblem CheckEntryName(const DirectoryEntry& entry, const CodePageTraits& codePage);
// Where the entry's data lies: within the source, clear of the header and of
// the directory that `header` places. Empty data (nothing stored) lies
// nowhere, whatever its offset. Members may share data with each other (the
// same content stored once).
EntryProblem CheckEntryData(const DirectoryEntry& entry, const ArchiveHeader& header, std::uint64_t sourceSize);
// What damages the archive, first found: an entry of zeros, the name's
// length byte or control bytes, then the data's place. No code page enters.
EntryProblem CheckEntryStructure(const DirectoryEntry& entry, const ArchiveHeader& header, std::uint64_t sourceSize);
// CheckEntryStructure, then what passes the member over.
EntryProblem CheckEntry(const DirectoryEntry& entry, const ArchiveHeader& header, std::uint64_t sourceSize,
                        const CodePageTraits& codePage);
const char* EntryProblemText(EntryProblem problem);

// Whether a directory can be trusted before anything is extracted. A
// directory offset that lands on other bytes of the file (the header, a
// member's data, a run of zeros) reads junk as entries; such junk shows as
// structure no writer makes (DamagesArchive), and the whole archive is then
// damaged, never extracted in part. A name that is no plain file name in the
// installing machine's code page is no such sign: an archive made in
// another code page holds it soundly, and that member alone is passed over.
enum class DirectoryProblem {
  None,
  HeaderShort,        // fewer than 12 bytes
  DirectoryMisplaced, // the counted entries do not fit between the header's end and the file's
  DamagedEntry,       // an entry fails CheckEntryStructure
};
struct DirectoryVerdict {
  DirectoryProblem problem = DirectoryProblem::None;
  std::size_t entry = 0;  // DamagedEntry: the first such entry, counting from 0
  EntryProblem entryProblem = EntryProblem::None;
  bool Sound() const { return problem == DirectoryProblem::None; }
};
// The installer and paxtool judge archives here alike, whatever the code
// page: names that are not plain are each member's own matter.
DirectoryVerdict JudgeDirectory(const ArchiveDirectory& directory, std::uint64_t sourceSize);
// "entry 3: data beyond the end of the archive" and the like, entries
// counted from 1.
std::string DirectoryVerdictText(const DirectoryVerdict& verdict);

// Receives a member's decoded content in order. Returning false reports a
// failed write; the member is still read to its end so its CRC is checked,
// but nothing more is handed over.
class MemberSink {
 public:
  virtual ~MemberSink() = default;
  virtual bool Write(const std::uint8_t* bytes, std::size_t count) = 0;
};

struct MemberResult {
  std::uint32_t crc = 0;               // over the bytes read, as stored
  bool crcMatches = false;             // compared as 32 bits with MemberCrc
  std::uint64_t bytesRead = 0;         // stored bytes read from the source
  std::uint64_t bytesWritten = 0;      // content bytes handed to the sink
  bool dataShort = false;              // the source ended inside the member's data
  bool writeFailed = false;            // the sink refused a block
  ExplodeStatus stream = ExplodeStatus::Ok;  // Ok for a stored member

  // True when the member's content is exactly what the archive promises.
  // An empty member's stream of 4 bytes or fewer decodes to nothing, which
  // is its whole content.
  bool Sound(const DirectoryEntry& entry) const {
    bool streamOk = stream == ExplodeStatus::Ok || (stream == ExplodeStatus::ShortInput && entry.UncompressedSize == 0);
    return crcMatches && !dataShort && streamOk && bytesWritten == entry.UncompressedSize && !writeFailed;
  }
};

// Stored content reaches the sink in blocks of at most this many bytes: few
// calls to the source and the sink, while a block still stays in the
// processor's cache from its CRC to its write.
constexpr std::size_t StoredBlockSize = 256 * 1024;

// Extracts members one after the other with one work area and, for a
// source that cannot lend its bytes, one copy buffer: at most about 270 KiB
// whatever the archive's size. One reader per thread;
// readers on several threads may share a source whose ReadAt allows it.
class MemberReader {
 public:
  explicit MemberReader(ByteSource& source);
  ~MemberReader();
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  // Reads the entry's data as stored (never past its end, nor past the
  // source's), folds it into the CRC, and hands the content to `sink`:
  // stored bytes as they are (lent by the source when it can, else copied),
  // compressed ones decoded.
  MemberResult Extract(const DirectoryEntry& entry, MemberSink& sink);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarn
