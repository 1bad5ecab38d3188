// paxtool extract: members into one folder under the installer's rules:
// the same names, the same refusals of names that are not plain files, the
// rename list applied at the end without ever replacing a file.
#include <algorithm>
#include <map>

#include "archive.h"
#include "commands.h"
#include "names.h"
#include "progress.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

class FileSink : public tarn::MemberSink {
 public:
  FileSink(std::ofstream* out, Progress& progress) : out_(out), progress_(progress) {}
  bool Write(const std::uint8_t* bytes, std::size_t count) override {
    progress_.Advance(count);
    if (out_ == nullptr) return true;
    return static_cast<bool>(out_->write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count)));
  }

 private:
  std::ofstream* out_;
  Progress& progress_;
};

// Opens the member's file for writing, replacing what is there. A symbolic
// link in its place is removed, never followed, so nothing outside the
// folder is written; a read-only file of an earlier run is made writable.
bool OpenOutput(const fs::path& path, std::ofstream& out) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_symlink(status)) fs::remove(path, ec);
  else if (fs::exists(status))
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  out.open(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

}  // namespace

int Extract(const fs::path& archivePath, const fs::path& folder, unsigned codePageNumber) {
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
  tarn::MemberReader reader(archive.source);
  std::map<std::string, fs::path> extracted;  // upper case -> name as written
  for (std::size_t k = 0; k < dir.entries.size(); ++k) {
    const tarn::DirectoryEntry& e = dir.entries[k];
    tarn::EntryProblem problem = tarn::CheckEntry(e, archive.source.Size(), lead);
    std::string label =
        e.HasValidNameLength() ? "\"" + codePage.Display(e.Name()) + "\"" : "entry " + std::to_string(k + 1);
    if (problem == tarn::EntryProblem::NameTooLong || problem == tarn::EntryProblem::NameNotPlain) {
      fault(archivePath, label + ": " + tarn::EntryProblemText(problem) + "; not extracted");
      continue;
    }
    const std::string name(e.Name());
    const std::optional<fs::path> local = codePage.ToLocal(name);
    if (!local) {
      fault(archivePath, label + ": not a name in code page " + std::to_string(codePage.Number()) + "; not extracted");
      continue;
    }
    const fs::path target = folder / *local;
    std::ofstream out;
    bool opened = OpenOutput(target, out);
    if (!opened) fault(target, "cannot create", ExitFailure);
    FileSink sink(opened ? &out : nullptr, progress);
    tarn::MemberResult result = reader.Extract(e, sink);
    if (opened) {
      out.close();
      if (result.writeFailed || !out) fault(target, "write failed (disk full?)", ExitFailure);
      // Times come from the DOS stamp, taken as UTC; an invalid stamp sets none.
      tarn::CivilTime t = tarn::UnpackDosDateTime({e.DosDate, e.DosTime});
      if (t.month >= 1 && t.month <= 12 && t.day >= 1 && t.hour < 24 && t.minute < 60 && t.second < 60)
        SetModifiedSeconds(target, tarn::UnixSecondsFromCivil(t));
      extracted[UpperAscii(name, lead)] = *local;
    }
    for (const std::string& f : MemberFaults(e, result)) fault(target, f);
  }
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
