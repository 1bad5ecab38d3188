// Fuzz target: the PAX reader on any bytes reads only within them, and
// every member it extracts is checked without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "paxreader.h"

namespace {

class CountingSink : public tarn::MemberSink {
 public:
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    // Touch every byte handed over, so the sanitizers see any bad pointer.
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    total += count;
    return (total & 0x10000) == 0;  // refuse now and then, as a full disk would
  }
  std::uint64_t sum = 0, total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarn::MemorySource source(data, size);
  tarn::ArchiveDirectory dir = tarn::ReadArchiveDirectory(source);
  if (dir.entries.size() + dir.missingEntries != dir.header.EntryCount) std::abort();
  tarn::MemberReader reader(source);
  // A directory may name the same bytes many times; a few members suffice.
  std::size_t limit = dir.entries.size() < 64 ? dir.entries.size() : 64;
  for (std::size_t k = 0; k < limit; ++k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    tarn::EntryProblem problem = tarn::CheckEntry(e, dir.header, size, tarn::CodePageTraits{tarn::IsLeadByte932, {}});
    CountingSink sink;
    tarn::MemberResult r = reader.Extract(e, sink);
    if (!r.writeFailed && r.bytesWritten != sink.total) std::abort();
    std::uint64_t stored = e.IsStored() ? e.UncompressedSize : e.CompressedSize;
    if (r.bytesRead > stored) std::abort();
    if (!tarn::DamagesArchive(problem) && r.dataShort) std::abort();
    if (r.Sound(e) && !r.crcMatches) std::abort();
  }
  return 0;
}
