// paxtool extract: members into one folder under the installer's rules:
// the same names, the same refusals of names that are not plain files, the
// rename list applied at the end without ever replacing a file.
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

// Opens the member's file for writing, replacing what is there. A symbolic
// link in its place is removed, never followed, so nothing outside the
// folder is written; a read-only file of an earlier run is made writable.
bool OpenOutput(const fs::path& path, OutputFile& out) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status)) fs::remove(path, ec);
  else if (fs::exists(status))
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  return out.Open(path);
}

// What became of one member on its worker thread; reported in directory
// order afterwards.
struct Extracted {
  tarn::EntryProblem problem = tarn::EntryProblem::None;
  bool refused = false;  // a name the installer does not extract
  bool opened = false;
  bool writeFailed = false;
  tarn::MemberResult result;
};

// Members that write the same file (as Windows matches names) must go one
// after the other, the last one winning: such an archive is extracted on
// one thread.
bool NamesRepeat(const tarn::ArchiveDirectory& dir, tarn::LeadBytePredicate lead) {
  std::set<std::string> seen;
  for (const tarn::DirectoryEntry& e : dir.entries)
    if (e.HasValidNameLength() && !seen.insert(UpperAscii(e.Name(), lead)).second) return true;
  return false;
}

// Decoding is what several threads share well. A stored member costs a
// copy, which one thread keeps up with, while threads creating files side by
// side in one folder wait on it in the system. Unless told otherwise, one
// thread per MiB of imploded data, up to one per processor.
unsigned ThreadsThatPayOff(const tarn::ArchiveDirectory& dir) {
  std::uint64_t imploded = 0;
  for (const tarn::DirectoryEntry& e : dir.entries) imploded += e.CompressedSize;
  return static_cast<unsigned>(std::min<std::uint64_t>(ThreadCount(0), 1 + imploded / (1 << 20)));
}

}  // namespace

int Extract(const fs::path& archivePath, const fs::path& folder, unsigned codePageNumber, unsigned threads) {
  const NameCodePage codePage(codePageNumber);
  const tarn::LeadBytePredicate lead = codePage.LeadBytes();
  OpenArchive archive(archivePath);
  const tarn::ArchiveDirectory& dir = archive.directory;
  int status = ExitOk;
  auto fault = [&](const fs::path& where, const std::string& cause, int code = ExitFaults) {
    Report(PathText(where), cause);
    status = std::max(status, code);
  };
  for (const std::string& f : DirectoryFaults(dir)) fault(archivePath, f);

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) throw ToolError(PathText(folder), "cannot create the folder");
  // Only a rename list out of this archive is applied.
  const fs::path listPath = folder / std::string(tarn::RenameListName);
  fs::remove(listPath, ec);

  std::uint64_t total = 0;
  for (const tarn::DirectoryEntry& e : dir.entries) total += e.UncompressedSize;
  Progress progress("paxtool: extracting " + PathText(archivePath.filename()), total);
  threads = NamesRepeat(dir, lead) ? 1 : threads != 0 ? threads : ThreadsThatPayOff(dir);
  std::vector<std::unique_ptr<tarn::MemberReader>> readers;
  for (unsigned w = 0; w < threads; ++w) readers.push_back(std::make_unique<tarn::MemberReader>(archive.source));
  // Names are converted here, as the converter serves one thread at a time.
  std::vector<std::optional<fs::path>> locals(dir.entries.size());
  for (std::size_t k = 0; k < dir.entries.size(); ++k)
    if (dir.entries[k].HasValidNameLength()) locals[k] = codePage.ToLocal(dir.entries[k].Name());
  std::map<std::string, fs::path> extracted;  // upper case -> name as written

  // On a worker: the member into its file.
  auto extractMember = [&](unsigned worker, std::size_t k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    Extracted x;
    x.problem = tarn::CheckEntry(e, archive.source.Size(), lead);
    if (x.problem == tarn::EntryProblem::NameTooLong || x.problem == tarn::EntryProblem::NameNotPlain) {
      x.refused = true;
      return x;
    }
    if (!locals[k]) return x;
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
    std::string label =
        e.HasValidNameLength() ? "\"" + codePage.Display(e.Name()) + "\"" : "entry " + std::to_string(k + 1);
    if (x.refused) {
      fault(archivePath, label + ": " + tarn::EntryProblemText(x.problem) + "; not extracted");
      return;
    }
    if (!locals[k]) {
      fault(archivePath, label + ": not a name in code page " + std::to_string(codePage.Number()) + "; not extracted");
      return;
    }
    const std::string name(e.Name());
    const fs::path target = folder / *locals[k];
    if (!x.opened) fault(target, "cannot create", ExitFailure);
    if (x.opened) {
      if (x.writeFailed) fault(target, "write failed (disk full?)", ExitFailure);
      extracted[UpperAscii(name, lead)] = *locals[k];
    }
    for (const std::string& f : MemberFaults(e, x.result)) fault(target, f);
  };
  ProduceInOrder<Extracted>(dir.entries.size(), threads, extractMember, report);
  if (archive.source.ReadFailed()) throw ToolError(PathText(archivePath), "read failed");

  if (auto list = extracted.find(std::string(tarn::RenameListName)); list != extracted.end()) {
    const fs::path listFile = folder / list->second;
    std::vector<std::uint8_t> bytes = ReadWholeFile(listFile);
    for (const tarn::RenamePair& p : ParseRenameList(std::string(bytes.begin(), bytes.end()))) {
      const std::string longName = "\"" + codePage.Display(p.longName) + "\"";
      if (!codePage.IsPlainName(p.shortName) || !codePage.IsPlainName(p.longName)) {
        fault(listFile, "pair \"" + codePage.Display(p.shortName) + "\" -> " + longName +
                            ": not a plain file name; not renamed");
        continue;
      }
      const std::optional<fs::path> shortLocal = codePage.ToLocal(p.shortName);
      const std::optional<fs::path> longLocal = codePage.ToLocal(p.longName);
      if (!shortLocal || !longLocal) {
        fault(listFile, "pair \"" + codePage.Display(p.shortName) + "\" -> " + longName + ": not a name in code page " +
                            std::to_string(codePage.Number()) + "; not renamed");
        continue;
      }
      // Windows finds the short name whatever its case; so do we.
      auto it = extracted.find(UpperAscii(p.shortName, lead));
      const fs::path from = folder / (it != extracted.end() ? it->second : *shortLocal);
      switch (RenameNoReplace(from, folder / *longLocal)) {
        case RenameOutcome::Done: break;
        case RenameOutcome::TargetExists:
          fault(from, "not renamed to " + longName + ": that file exists"); break;
        case RenameOutcome::SourceMissing:
          fault(from, "not renamed to " + longName + ": no such member"); break;
        case RenameOutcome::Failed:
          fault(from, "not renamed to " + longName, ExitFailure); break;
      }
    }
    fs::remove(listFile, ec);
  }
  return status;
}

}  // namespace paxtool
