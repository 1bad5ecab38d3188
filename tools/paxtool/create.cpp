// paxtool create: a PAX archive from files or a flat folder.
#include <algorithm>
#include <map>
#include <set>

#include "archivewriter.h"
#include "commands.h"
#include "files.h"
#include "names.h"
#include "parallel.h"
#include "pax.h"
#include "paxwriter.h"
#include "progress.h"
#include "renamelist.h"
#include "report.h"
#include "shortnames.h"

namespace paxtool {

namespace {

struct Input {
  fs::path path;
  std::string longName;
  std::string shortName;
  std::int64_t seconds = 0;
  std::uint64_t size = 0;
};

void AddFile(const fs::path& path, std::vector<Input>& inputs) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw ToolError(PathText(path), "not a regular file");
  Input in;
  in.path = path;
  in.size = fs::file_size(path, ec);
  if (ec) throw ToolError(PathText(path), "cannot read its size: " + ec.message());
  inputs.push_back(std::move(in));
}

std::vector<Input> Gather(const std::vector<fs::path>& paths) {
  std::vector<Input> inputs;
  for (const fs::path& path : paths) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw ToolError(PathText(path), "no such file or folder");
    if (!fs::is_directory(status)) {
      AddFile(path, inputs);
      continue;
    }
    // The format has no folders: a folder with sub-folders cannot be packed.
    std::vector<fs::path> files;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_directory(ec))
        throw ToolError(PathText(path), "holds the sub-folder \"" + Printable(it->path().filename().string()) +
                                            "\"; a PAX archive holds no folders");
      files.push_back(it->path());
    }
    if (ec) throw ToolError(PathText(path), "cannot list: " + ec.message());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) AddFile(f, inputs);
  }
  return inputs;
}

// Gives each input its name in the archive's code page, and refuses names
// that the installer would not write.
void CheckNames(std::vector<Input>& inputs, const NameCodePage& codePage) {
  std::map<std::string, const Input*> seen;
  for (Input& in : inputs) {
    std::optional<std::string> name = codePage.FromLocal(in.path.filename());
    if (!name)
      throw ToolError(PathText(in.path), "the name cannot be written in code page " +
                                             std::to_string(codePage.Number()) + " (see --code-page)");
    in.longName = *name;
    if (!codePage.IsPlainName(in.longName))
      throw ToolError(PathText(in.path), "the name is not a plain Windows file name");
    const std::string upper = UpperAscii(in.longName, codePage.LeadBytes());
    if (upper == tarn::RenameListName)
      throw ToolError(PathText(in.path), "the name LONGNAME.$$$ is kept for the rename list");
    auto [it, fresh] = seen.emplace(upper, &in);
    if (!fresh)
      throw ToolError(PathText(in.path), "same name as " + PathText(it->second->path) +
                                             " (Windows does not tell case apart)");
  }
}

tarn::DosDateTime StampOf(std::int64_t seconds) {
  return tarn::PackDosDateTime(tarn::CivilFromUnixSeconds(seconds));
}

// Stored or imploded, whichever is smaller; ties are stored.
tarn::PackedMember PackMember(const std::string& name, std::vector<std::uint8_t> content, tarn::DosDateTime stamp,
                              const CreateOptions& options, tarn::Imploder& imploder) {
  if (!options.store && !content.empty()) {
    std::vector<std::uint8_t> stream = imploder.ImplodeSmallest(content, options.dictionaryBits, nullptr, options.level);
    if (!stream.empty() && stream.size() < content.size())
      return tarn::PackCompressed(name, static_cast<std::uint32_t>(content.size()), std::move(stream), stamp);
  }
  return tarn::PackStored(name, std::move(content), stamp);
}

// A member to pack: a file, or the rename list (no input).
struct Job {
  const Input* input = nullptr;
  std::string name;
  tarn::DosDateTime stamp;
};

}  // namespace

int Create(const CreateOptions& options) {
  const NameCodePage codePage(options.codePage);
  std::vector<Input> inputs = Gather(options.inputs);
  CheckNames(inputs, codePage);
  for (const Input& in : inputs) {
    std::error_code ec;
    if (fs::equivalent(in.path, options.output, ec))
      throw ToolError(PathText(in.path), "is the archive being written");
  }
  if (inputs.size() + 1 > 65535) throw ToolError(PathText(options.output), "more than 65,534 files");

  std::vector<std::string> longNames;
  std::uint64_t total = 0;
  for (Input& in : inputs) {
    longNames.push_back(in.longName);
    total += in.size;
    in.seconds = options.sourceDateEpoch ? *options.sourceDateEpoch : ModifiedSeconds(in.path);
  }
  // Members land side by side in one folder, and offsets stay below 2 GiB.
  if (total >= tarn::MaxArchiveOffset) throw ToolError(PathText(options.output), "the files add up to 2 GiB or more");
  std::vector<std::string> shorts =
      AssignShortNames(longNames, {std::string(tarn::RenameListName)}, codePage.LeadBytes());
  for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].shortName = shorts[i];
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.shortName < b.shortName; });

  // The rename list is known before any content is read; it takes its
  // place among the members sorted by name, dated like the newest file.
  std::vector<tarn::RenamePair> pairs;
  std::int64_t newest = options.sourceDateEpoch.value_or(0);
  for (const Input& in : inputs) {
    if (in.shortName != in.longName) pairs.push_back({in.shortName, in.longName});
    newest = std::max(newest, in.seconds);
  }
  std::string listText = tarn::FormatRenameList(pairs.data(), pairs.size());
  std::vector<std::uint8_t> list(listText.begin(), listText.end());
  bool listPending = !pairs.empty();
  std::vector<Job> jobs;
  for (const Input& in : inputs) {
    if (listPending && in.shortName > tarn::RenameListName) {
      jobs.push_back({nullptr, std::string(tarn::RenameListName), StampOf(newest)});
      listPending = false;
    }
    jobs.push_back({&in, in.shortName, StampOf(in.seconds)});
  }
  if (listPending) jobs.push_back({nullptr, std::string(tarn::RenameListName), StampOf(newest)});

  // Members are packed side by side and written in order, so the archive's
  // bytes do not depend on the number of threads.
  ArchiveFileWriter writer(options.output);
  Progress progress("paxtool: creating " + PathText(options.output.filename()), total);
  const unsigned threads = ThreadCount(options.threads);
  std::vector<tarn::Imploder> imploders(threads);  // a worker's encoder keeps its tables from member to member
  ProduceInOrder<tarn::PackedMember>(
      jobs.size(), threads,
      [&](unsigned worker, std::size_t k) {
        const Job& job = jobs[k];
        tarn::Imploder& imploder = imploders[worker];
        if (job.input == nullptr) return PackMember(job.name, list, job.stamp, options, imploder);
        std::vector<std::uint8_t> content = ReadWholeFile(job.input->path);
        if (content.size() != job.input->size) throw ToolError(PathText(job.input->path), "changed while being read");
        return PackMember(job.name, std::move(content), job.stamp, options, imploder);
      },
      [&](std::size_t k, tarn::PackedMember& member) {
        writer.Add(member);
        if (jobs[k].input != nullptr) progress.Advance(jobs[k].input->size);
      });
  writer.Finish();
  return ExitOk;
}

}  // namespace paxtool
