// paxtool list and test: what an archive holds, and whether it is sound.
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>

#include "archive.h"
#include "commands.h"
#include "jsonout.h"
#include "parallel.h"
#include "progress.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

// Counts content for the progress bar and throws it away.
class ProgressSink : public tarn::MemberSink {
 public:
  explicit ProgressSink(Progress& progress) : progress_(progress) {}
  // ArchiveFaults gives one sink to all its worker threads, so this can run on several at once.
  bool Write(const std::uint8_t*, std::size_t count) override {
    progress_.Advance(count);
    return true;
  }

 private:
  Progress& progress_;
};

std::string Method(tarn::ByteSource& source, const tarn::DirectoryEntry& e) {
  MemberMethod m = MethodOf(source, e);
  if (m.stored) return "stored";
  // The question mark stands where MethodOf gives no literal mode for an imploded member.
  if (!m.literalMode) return "imploded ?";
  return std::string("imploded ") + (*m.literalMode == tarn::LiteralMode::Ascii ? "ascii" : "binary") + " " +
         std::to_string(m.dictionary);
}

// Packed size as a percentage, rounded to the nearest whole: 336 bytes for 1000 gives (33600 +
// 500) / 1000 = 34%. The 64-bit type keeps a 32-bit size times 100 from overflowing, and an empty
// member is answered first because the division would be by zero.
std::string Ratio(const tarn::DirectoryEntry& e) {
  if (e.UncompressedSize == 0) return "-";
  std::uint64_t packed = e.IsStored() ? e.UncompressedSize : e.CompressedSize;
  return std::to_string((packed * 100 + e.UncompressedSize / 2) / e.UncompressedSize) + "%";
}

// The fields are printed without a range check, so an invalid stamp appears as it was unpacked;
// extract checks them before setting a time.
std::string Stamp(const tarn::DirectoryEntry& e) {
  tarn::CivilTime t = tarn::UnpackDosDateTime({e.DosDate, e.DosTime});
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// index counts from 0 and the label from 1, so index 4 gives "entry 5". The length is tested
// first, so that Name is not asked of an entry whose length is invalid.
std::string MemberLabel(const tarn::DirectoryEntry& e, std::size_t index, const NameCodePage& codePage) {
  if (!e.HasValidNameLength()) return "entry " + std::to_string(index + 1);
  if (e.Name().empty()) return "entry " + std::to_string(index + 1) + " (empty name)";
  return codePage.Display(e.Name());
}

}  // namespace

// Why a member is not sound, from what extraction found.
std::vector<std::string> MemberFaults(const tarn::DirectoryEntry& e, const tarn::MemberResult& r) {
  // Extract groups these faults by the text before the first colon, so figures that differ between
  // members belong after it: "CRC mismatch: directory ..." is counted as "CRC mismatch".
  std::vector<std::string> faults;
  char text[96];
  if (r.dataShort) faults.push_back("data beyond the end of the archive");
  if (!r.crcMatches) {
    std::snprintf(text, sizeof text, "CRC mismatch: directory %08" PRIX32 ", data %04" PRIX32, e.MemberCrc, r.crc);
    faults.push_back(text);
  }
  // A stream that ends early is no fault for an empty member, which has no content to lose. Other
  // stream damage skips the size test below, since a wrong length would only follow from it; data
  // cut off by the end of the archive skips it too.
  if (r.stream != tarn::ExplodeStatus::Ok && !(r.stream == tarn::ExplodeStatus::ShortInput && e.UncompressedSize == 0))
    faults.push_back(std::string("damaged stream: ") + tarn::ExplodeStatusText(r.stream));
  else if (!r.dataShort && r.bytesWritten != e.UncompressedSize)
    faults.push_back("size mismatch: content is " + std::to_string(r.bytesWritten) + " bytes, directory says " +
                     std::to_string(e.UncompressedSize));
  return faults;
}

int List(const fs::path& path, unsigned codePageNumber, Output output) {
  const NameCodePage codePage(codePageNumber);
  OpenArchive archive(path);
  const tarn::ArchiveDirectory& dir = archive.directory;
  RenameList renames = ReadRenameList(archive, codePage);
  FaultList faults;
  for (std::size_t k = 0; k < dir.entries.size(); ++k) {
    tarn::EntryProblem problem =
        tarn::CheckEntry(dir.entries[k], dir.header, archive.source.Size(), codePage.Traits());
    if (problem != tarn::EntryProblem::None)
      faults.Add(tarn::EntryProblemText(problem), MemberLabel(dir.entries[k], k, codePage),
                 [&] { return EntryProblemText(problem, codePage); });
  }
  for (const std::string& fault : DirectoryFaults(dir, archive.source.Size())) faults.Add("", fault);
  // Tested before any output, so that a failed read ends the command and does not pass for damage
  // in the archive.
  if (archive.source.ReadFailed()) throw ToolError(PathText(path), "read failed");
  if (output == Output::Json) {
    PrintArchiveJson(archive, renames, faults, codePage);
    return faults.Empty() ? ExitOk : ExitFaults;
  }

  // The widths here must match those of the row format below; Stamp fills the 19 columns of the
  // date.
  std::printf("%-12s %10s %10s %5s  %-19s  %-4s  %-20s %s\n", "Name", "Size", "Packed", "Ratio", "Date and time",
              "CRC", "Method", "Long name");
  // The sums need 64 bits, as the 32-bit sizes of two members can already pass 4 GiB.
  std::uint64_t size = 0, packed = 0;
  for (std::size_t k = 0; k < dir.entries.size(); ++k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    std::string name = MemberLabel(e, k, codePage), note;
    tarn::EntryProblem problem = tarn::CheckEntry(e, dir.header, archive.source.Size(), codePage.Traits());
    if (problem != tarn::EntryProblem::None) {
      note = "(" + EntryProblemText(problem, codePage) + ")";
    } else if (auto it = renames.longNames.find(UpperAscii(e.Name(), codePage.LeadBytes()));
               it != renames.longNames.end()) {
      note = codePage.Display(it->second);
    }
    std::printf("%-12s %10" PRIu32 " %10" PRIu32 " %5s  %s  %04" PRIX32 "  %-20s %s\n", name.c_str(),
                e.UncompressedSize, e.IsStored() ? e.UncompressedSize : e.CompressedSize, Ratio(e).c_str(),
                Stamp(e).c_str(), e.MemberCrc, Method(archive.source, e).c_str(), note.c_str());
    size += e.UncompressedSize;
    packed += e.IsStored() ? e.UncompressedSize : e.CompressedSize;
  }
  std::printf("%zu member%s, %" PRIu64 " bytes, %" PRIu64 " packed\n", dir.entries.size(),
              dir.entries.size() == 1 ? "" : "s", size, packed);
  // Member problems already stand in their rows, so the faults of the directory as a whole are
  // left to report.
  for (const std::string& fault : DirectoryFaults(dir, archive.source.Size())) Report(PathText(path), fault);
  return faults.Empty() ? ExitOk : ExitFaults;
}

FaultList ArchiveFaults(OpenArchive& archive, const NameCodePage& codePage, RenameList* renamesOut,
                        unsigned threads) {
  const tarn::ArchiveDirectory& dir = archive.directory;
  FaultList faults;
  for (const std::string& f : DirectoryFaults(dir, archive.source.Size())) faults.Add("", f);

  std::uint64_t total = 0;
  for (const tarn::DirectoryEntry& e : dir.entries) total += e.UncompressedSize;
  Progress progress("paxtool: testing " + PathText(archive.path.filename()), total);
  ProgressSink sink(progress);
  // A name can be refused because an earlier member has it, so the check is asked in the in-order
  // step, not by the workers.
  MemberNameCheck names(codePage);
  // Members are checked side by side, one reader per thread; their faults
  // are listed in directory order.
  threads = ThreadCount(threads);
  std::vector<std::unique_ptr<tarn::MemberReader>> readers;
  // A worker uses only the reader at its own number, so the workers share no reader.
  for (unsigned w = 0; w < threads; ++w) readers.push_back(std::make_unique<tarn::MemberReader>(archive.source));
  ProduceInOrder<tarn::MemberResult>(
      dir.entries.size(), threads,
      [&](unsigned worker, std::size_t k) { return readers[worker]->Extract(dir.entries[k], sink); },
      [&](std::size_t k, tarn::MemberResult& result) {
        const tarn::DirectoryEntry& e = dir.entries[k];
        std::string label = MemberLabel(e, k, codePage);
        if (std::optional<NameRefusal> refusal = names.Refusal(e))
          faults.Add(refusal->kind, label, [&] { return refusal->cause + "; it would not be extracted"; });
        // Where the data lies; a name is judged above, data past the end
        // by the reading.
        const tarn::EntryProblem data = tarn::CheckEntryData(e, dir.header, archive.source.Size());
        if (data != tarn::EntryProblem::None && data != tarn::EntryProblem::DataBeyondArchive)
          faults.Add(label, tarn::EntryProblemText(data));
        for (const std::string& f : MemberFaults(e, result)) faults.Add(label, f);
      });
  RenameList renames = ReadRenameList(archive, codePage);
  faults.Append(renames.faults);
  // Tested after the rename list is read too, as the failure flag stays set. The faults found are
  // then dropped, for they may come from the failed read and not from the archive.
  if (archive.source.ReadFailed()) throw ToolError(PathText(archive.path), "read failed");
  // Comes after Append, as the move may leave the list without its faults.
  if (renamesOut != nullptr) *renamesOut = std::move(renames);
  return faults;
}

int Test(const fs::path& path, unsigned codePageNumber, Output output, unsigned threads) {
  const NameCodePage codePage(codePageNumber);
  OpenArchive archive(path);
  RenameList renames;
  // The members are judged in full before the output form is chosen, so text and JSON lead to the
  // same exit code.
  FaultList faults = ArchiveFaults(archive, codePage, &renames, threads);
  if (output == Output::Json) {
    PrintArchiveJson(archive, renames, faults, codePage);
    return faults.Empty() ? ExitOk : ExitFaults;
  }
  ReportFaults(PathText(path), faults);
  std::size_t members = archive.directory.entries.size();
  if (faults.Empty()) {
    std::printf("%s: OK, %zu member%s\n", PathText(path).c_str(), members, members == 1 ? "" : "s");
    return ExitOk;
  }
  std::printf("%s: %" PRIu64 " fault%s\n", PathText(path).c_str(), faults.Total(), faults.Total() == 1 ? "" : "s");
  return ExitFaults;
}

}  // namespace paxtool
