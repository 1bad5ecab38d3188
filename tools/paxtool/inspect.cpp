// paxtool list and test: what an archive holds, and whether it is sound.
#include <cinttypes>
#include <cstdio>
#include <map>

#include "archive.h"
#include "commands.h"
#include "progress.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

// Counts content for the progress bar and throws it away.
class ProgressSink : public tarn::MemberSink {
 public:
  explicit ProgressSink(Progress& progress) : progress_(progress) {}
  bool Write(const std::uint8_t*, std::size_t count) override {
    progress_.Advance(count);
    return true;
  }

 private:
  Progress& progress_;
};

std::string Method(tarn::ByteSource& source, const tarn::DirectoryEntry& e) {
  if (e.IsStored()) return "stored";
  std::uint8_t head[2] = {};
  if (source.ReadAt(e.DataOffset, head, 2) != 2) return "imploded ?";
  const char* mode = head[0] == 0 ? "binary" : head[0] == 1 ? "ascii" : nullptr;
  if (mode == nullptr || head[1] < 4 || head[1] > 6) return "imploded ?";
  return std::string("imploded ") + mode + " " + std::to_string(64u << head[1]);
}

std::string Ratio(const tarn::DirectoryEntry& e) {
  if (e.UncompressedSize == 0) return "-";
  std::uint64_t packed = e.IsStored() ? e.UncompressedSize : e.CompressedSize;
  return std::to_string((packed * 100 + e.UncompressedSize / 2) / e.UncompressedSize) + "%";
}

std::string Stamp(const tarn::DirectoryEntry& e) {
  tarn::CivilTime t = tarn::UnpackDosDateTime({e.DosDate, e.DosTime});
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

std::string MemberLabel(const tarn::DirectoryEntry& e, std::size_t index, const NameCodePage& codePage) {
  if (!e.HasValidNameLength()) return "entry " + std::to_string(index + 1);
  if (e.Name().empty()) return "entry " + std::to_string(index + 1) + " (empty name)";
  return codePage.Display(e.Name());
}

}  // namespace

// Why a member is not sound, from what extraction found.
std::vector<std::string> MemberFaults(const tarn::DirectoryEntry& e, const tarn::MemberResult& r) {
  std::vector<std::string> faults;
  char text[96];
  if (r.dataShort) faults.push_back("data beyond the end of the archive");
  if (!r.crcMatches) {
    std::snprintf(text, sizeof text, "CRC mismatch: directory %08" PRIX32 ", data %04" PRIX32, e.MemberCrc, r.crc);
    faults.push_back(text);
  }
  if (r.stream != tarn::ExplodeStatus::Ok && !(r.stream == tarn::ExplodeStatus::ShortInput && e.UncompressedSize == 0))
    faults.push_back(std::string("damaged stream: ") + tarn::ExplodeStatusText(r.stream));
  else if (!r.dataShort && r.bytesWritten != e.UncompressedSize)
    faults.push_back("content is " + std::to_string(r.bytesWritten) + " bytes, directory says " +
                     std::to_string(e.UncompressedSize));
  return faults;
}

int List(const fs::path& path, unsigned codePageNumber) {
  const NameCodePage codePage(codePageNumber);
  OpenArchive archive(path);
  const tarn::ArchiveDirectory& dir = archive.directory;
  RenameList renames = ReadRenameList(archive);
  std::map<std::string, std::string> longNames;
  for (const tarn::RenamePair& p : renames.pairs) longNames[UpperAscii(p.shortName, codePage.LeadBytes())] = p.longName;

  std::printf("%-12s %10s %10s %5s  %-19s  %-4s  %-20s %s\n", "Name", "Size", "Packed", "Ratio", "Date and time",
              "CRC", "Method", "Long name");
  std::uint64_t size = 0, packed = 0;
  int status = ExitOk;
  for (std::size_t k = 0; k < dir.entries.size(); ++k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    std::string name = MemberLabel(e, k, codePage), note;
    tarn::EntryProblem problem = tarn::CheckEntry(e, archive.source.Size(), codePage.LeadBytes());
    if (problem != tarn::EntryProblem::None) {
      note = std::string("(") + tarn::EntryProblemText(problem) + ")";
      status = ExitFaults;
    } else if (auto it = longNames.find(UpperAscii(e.Name(), codePage.LeadBytes())); it != longNames.end()) {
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
  for (const std::string& fault : DirectoryFaults(dir)) {
    Report(PathText(path), fault);
    status = ExitFaults;
  }
  if (archive.source.ReadFailed()) throw ToolError(PathText(path), "read failed");
  return status;
}

std::vector<std::string> ArchiveFaults(OpenArchive& archive, const NameCodePage& codePage) {
  const tarn::ArchiveDirectory& dir = archive.directory;
  std::vector<std::string> faults = DirectoryFaults(dir);
  auto fault = [&](const std::string& where, const std::string& cause) { faults.push_back(where + ": " + cause); };

  std::uint64_t total = 0;
  for (const tarn::DirectoryEntry& e : dir.entries) total += e.UncompressedSize;
  Progress progress("paxtool: testing " + PathText(archive.path.filename()), total);
  ProgressSink sink(progress);
  tarn::MemberReader reader(archive.source);
  for (std::size_t k = 0; k < dir.entries.size(); ++k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    std::string label = MemberLabel(e, k, codePage);
    tarn::EntryProblem problem = tarn::CheckEntry(e, archive.source.Size(), codePage.LeadBytes());
    if (problem == tarn::EntryProblem::NameTooLong || problem == tarn::EntryProblem::NameNotPlain)
      fault(label, std::string(tarn::EntryProblemText(problem)) + "; it would not be extracted");
    if (problem == tarn::EntryProblem::OffsetTooLarge) fault(label, tarn::EntryProblemText(problem));
    tarn::MemberResult result = reader.Extract(e, sink);
    for (const std::string& f : MemberFaults(e, result)) fault(label, f);
  }
  RenameList renames = ReadRenameList(archive);
  for (const std::string& f : RenameListFaults(renames, dir, codePage)) faults.push_back(f);
  if (archive.source.ReadFailed()) throw ToolError(PathText(archive.path), "read failed");
  return faults;
}

int Test(const fs::path& path, unsigned codePageNumber) {
  const NameCodePage codePage(codePageNumber);
  OpenArchive archive(path);
  std::vector<std::string> faults = ArchiveFaults(archive, codePage);
  for (const std::string& f : faults) Report(PathText(path), f);
  std::size_t members = archive.directory.entries.size();
  if (faults.empty()) {
    std::printf("%s: OK, %zu member%s\n", PathText(path).c_str(), members, members == 1 ? "" : "s");
    return ExitOk;
  }
  std::printf("%s: %zu fault%s\n", PathText(path).c_str(), faults.size(), faults.size() == 1 ? "" : "s");
  return ExitFaults;
}

}  // namespace paxtool
