// paxtool extract: members into one folder under the installer's rules:
// the same names, the same verdict on a damaged directory, no write through
// a link, the rename list applied at the end over older files.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "archive.h"
#include "commands.h"
#include "names.h"
#include "parallel.h"
#include "progress.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

class FileSink : public tarn::MemberSink {
 public:
  FileSink(OutputFile* out, Progress& progress) : out_(out), progress_(progress) {}
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    progress_.Advance(count);
    if (out_ == nullptr) return true;
    return out_->Write(bytes, count);
  }

 private:
  OutputFile* out_;
  Progress& progress_;
};

// Opens the member's file new for writing. Whatever held its name loses it
// first: a read-only file of an earlier run is replaced, and a symbolic or
// hard link is never written through, so nothing outside the folder changes.
bool OpenOutput(const fs::path& path, OutputFile& out) {
  if (!FreeName(path)) return false;
  return out.OpenNew(path);
}

// Restores a long name. An older file under it (an update) gives way to the
// member, never followed if it is a link. RenameNoReplace never reports two
// names of one file as taken (a change of case), so no file gives way to
// itself.
RenameOutcome RestoreLongName(const fs::path& from, const fs::path& to) {
  RenameOutcome outcome = RenameNoReplace(from, to);
  if (outcome == RenameOutcome::TargetExists && FreeName(to)) outcome = RenameNoReplace(from, to);
  return outcome;
}

// What became of one member on its worker thread; reported in directory
// order afterwards.
struct Extracted {
  bool refused = false;  // a name that is not extracted
  bool opened = false;
  bool writeFailed = false;
  tarn::MemberResult result;
};

// Decoding is what several threads share well. A stored member costs a
// copy, which one thread keeps up with, while threads creating files side by
// side in one folder wait on it in the system. Unless told otherwise, one
// thread per MiB of imploded data, up to one per processor.
unsigned ThreadsThatPayOff(const tarn::ArchiveDirectory& dir) {
  std::uint64_t imploded = 0;
  for (const tarn::DirectoryEntry& e : dir.entries) imploded += e.CompressedSize;
  return static_cast<unsigned>(std::min<std::uint64_t>(ThreadCount(0), 1 + imploded / (1 << 20)));
}

// The faults of one extraction, reported as they are found (bounded per
// kind), and the exit code they call for.
struct ExtractFaults {
  FaultList list;
  int status = ExitOk;
  void operator()(const fs::path& where, std::string_view kind, const std::string& cause, int code) {
    if (list.Add(kind, PathText(where), [&] { return cause; })) Report(PathText(where), cause);
    status = std::max(status, code);
  }
};

// Applies the rename list written into the folder, read as a stream: each
// pair is judged as test judges it, then its long name restored.
void ApplyRenameList(const fs::path& folder, const fs::path& listFile, const tarn::ArchiveDirectory& dir,
                     const std::map<std::string, fs::path>& extracted, const NameCodePage& codePage,
                     ExtractFaults& fault) {
  std::ifstream in(listFile, std::ios::binary);
  if (!in) {
    fault(listFile, "cannot open", "cannot open the rename list", ExitFailure);
    return;
  }
  RenamePairCheck check(dir, codePage);
  std::uint64_t number = 0;
  RenamePairStream pairs([&](const tarn::RenamePair& p) {
    const std::vector<Fault>& shown = fault.list.Shown();
    std::size_t before = shown.size();
    if (!check.Check(p, ++number, fault.list)) {
      for (std::size_t i = before; i < shown.size(); ++i) Report(PathText(listFile), shown[i].cause + "; not renamed");
      fault.status = std::max<int>(fault.status, ExitFaults);
      return;
    }
    // Windows finds the short name whatever its case; so do we.
    // The check found both names convert.
    auto it = extracted.find(UpperAscii(p.shortName, codePage.LeadBytes()));
    const fs::path from = folder / (it != extracted.end() ? it->second : *codePage.ToLocal(p.shortName));
    const std::string to = "not renamed to " + QuotedName(codePage, p.longName);
    switch (RestoreLongName(from, folder / *codePage.ToLocal(p.longName))) {
      case RenameOutcome::Done: break;
      case RenameOutcome::TargetExists: fault(from, "rename: target exists", to + ": that file exists", ExitFaults); break;
      case RenameOutcome::SourceMissing: fault(from, "rename: no such member", to + ": no such member", ExitFaults); break;
      case RenameOutcome::Failed: fault(from, "rename: failed", to, ExitFailure); break;
    }
  });
  std::vector<char> chunk(65536);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0)
    pairs.Feed(chunk.data(), static_cast<std::size_t>(in.gcount()));
  pairs.Finish();
  if (in.bad()) fault(listFile, "read failed", "read failed", ExitFailure);
}

}  // namespace

int Extract(const fs::path& archivePath, const fs::path& folder, unsigned codePageNumber, unsigned threads) {
  const NameCodePage codePage(codePageNumber);
  const tarn::LeadBytePredicate lead = codePage.LeadBytes();
  OpenArchive archive(archivePath);
  const tarn::ArchiveDirectory& dir = archive.directory;
  ExtractFaults fault;
  // As the installer: a damaged directory is judged whole before anything is
  // written, and nothing of the archive is extracted, nor the folder touched.
  if (archive.source.ReadFailed()) throw ToolError(PathText(archivePath), "read failed");
  const std::vector<std::string> damage = DirectoryFaults(dir, archive.source.Size());
  if (!damage.empty()) {
    for (const std::string& f : damage) fault(archivePath, f, f, ExitFaults);
    Report(PathText(archivePath), "damaged archive: nothing extracted");
    return fault.status;
  }

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) throw ToolError(PathText(folder), "cannot create the folder");
  // Only a rename list out of this archive is applied.
  const fs::path listPath = folder / std::string(tarn::RenameListName);
  fs::remove(listPath, ec);

  std::uint64_t total = 0;
  for (const tarn::DirectoryEntry& e : dir.entries) total += e.UncompressedSize;
  Progress progress("paxtool: extracting " + PathText(archivePath.filename()), total);
  threads = threads != 0 ? threads : ThreadsThatPayOff(dir);
  std::vector<std::unique_ptr<tarn::MemberReader>> readers;
  for (unsigned w = 0; w < threads; ++w) readers.push_back(std::make_unique<tarn::MemberReader>(archive.source));
  // Names are converted here, as the converter serves one thread at a time.
  std::vector<std::optional<fs::path>> locals(dir.entries.size());
  for (std::size_t k = 0; k < dir.entries.size(); ++k)
    if (dir.entries[k].HasValidNameLength()) locals[k] = codePage.ToLocal(dir.entries[k].Name());
  std::map<std::string, fs::path> extracted;  // upper case -> name as written
  // Names are judged in directory order, as the installer meets them (a
  // repeated name is refused after its first member); the work then goes to
  // the threads.
  MemberNameCheck names(codePage);
  std::vector<std::optional<NameRefusal>> refusals(dir.entries.size());
  for (std::size_t k = 0; k < dir.entries.size(); ++k) refusals[k] = names.Refusal(dir.entries[k]);

  // On a worker: the member into its file.
  auto extractMember = [&](unsigned worker, std::size_t k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    Extracted x;
    if (refusals[k] || !locals[k]) {
      x.refused = true;
      return x;
    }
    const fs::path target = folder / *locals[k];
    OutputFile out;
    x.opened = OpenOutput(target, out);
    FileSink sink(x.opened ? &out : nullptr, progress);
    x.result = readers[worker]->Extract(e, sink);
    if (x.opened) {
      x.writeFailed = !out.Close() || x.result.writeFailed;
      // Times come from the DOS stamp, taken as UTC; an invalid stamp sets none.
      tarn::CivilTime t = tarn::UnpackDosDateTime({e.DosDate, e.DosTime});
      if (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.hour < 24 && t.minute < 60 && t.second < 60)
        SetModifiedSeconds(target, tarn::UnixSecondsFromCivil(t));
    }
    return x;
  };
  // In directory order: what it found.
  auto report = [&](std::size_t k, Extracted& x) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    if (x.refused) {
      std::string label = e.HasValidNameLength() ? QuotedName(codePage, e.Name()) : "entry " + std::to_string(k + 1);
      const NameRefusal refusal = refusals[k] ? *refusals[k]
                                              : NameRefusal{"not a name in the code page",
                                                            "not a name in code page " + std::to_string(codePage.Number())};
      fault(archivePath, "member: " + refusal.kind, label + ": " + refusal.cause + "; not extracted", ExitFaults);
      return;
    }
    const fs::path target = folder / *locals[k];
    if (!x.opened) fault(target, "cannot create", "cannot create", ExitFailure);
    if (x.opened) {
      if (x.writeFailed) fault(target, "write failed", "write failed (disk full?)", ExitFailure);
      extracted[UpperAscii(std::string(e.Name()), lead)] = *locals[k];
    }
    for (const std::string& f : MemberFaults(e, x.result)) fault(target, f.substr(0, f.find(':')), f, ExitFaults);
  };
  ProduceInOrder<Extracted>(dir.entries.size(), threads, extractMember, report);
  if (archive.source.ReadFailed()) throw ToolError(PathText(archivePath), "read failed");

  if (auto list = extracted.find(std::string(tarn::RenameListName)); list != extracted.end()) {
    const fs::path listFile = folder / list->second;
    ApplyRenameList(folder, listFile, dir, extracted, codePage, fault);
    fs::remove(listFile, ec);
  }
  for (const std::string& line : fault.list.LeftOutLines()) Report(PathText(archivePath), line);
  return fault.status;
}

}  // namespace paxtool
