// An archive written straight to its file as its members come: the header's
// place, each member's data in turn, then the directory and the header. Only
// the directory entries stay in memory, never the archive. The file is
// written under a temporary name beside the target and renamed into place
// by Finish; a writer dropped before that removes it.
#pragma once

#include <vector>

#include "files.h"
#include "paxwriter.h"

namespace paxtool {

class ArchiveFileWriter {
 public:
  explicit ArchiveFileWriter(const fs::path& path);  // throws ToolError
  ~ArchiveFileWriter();
  ArchiveFileWriter(const ArchiveFileWriter&) = delete;
  ArchiveFileWriter& operator=(const ArchiveFileWriter&) = delete;

  // Appends the member's data and keeps its entry; throws ToolError when the
  // archive would reach 2 GiB or the write fails.
  void Add(const tarn::PackedMember& member);
  // Writes the directory and the header and puts the file in place.
  void Finish();

 private:
  [[noreturn]] void Fail(const std::string& cause);

  fs::path path_, temporary_;
  OutputFile out_;
  std::vector<tarn::DirectoryEntry> entries_;
  std::uint64_t offset_ = tarn::ArchiveHeaderSize;
  bool finished_ = false;
};

}  // namespace paxtool
