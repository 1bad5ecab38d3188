/*
 * Streams an archive into a temporary file beside its target and renames it into place once it is
 * complete. The constructor reserves room for the header, Add appends each member's data and
 * records where it landed, and Finish writes the directory and the header from those records.
 * Write failures go through Fail, which removes the temporary file, so the target keeps its old
 * content until the rename.
 */
#include "archivewriter.h"

#include <cerrno>
#include <cstring>

#include "report.h"

namespace paxtool {

ArchiveFileWriter::ArchiveFileWriter(const fs::path& path) : path_(path), temporary_(path) {
  temporary_ += ".part";
  if (!out_.Open(temporary_)) throw ToolError(PathText(path_), std::string("cannot create: ") + std::strerror(errno));
  // The header's place; its fields are known only at the end.
  std::uint8_t header[tarn::ArchiveHeaderSize] = {};
  if (!out_.Write(header, sizeof header)) Fail("write failed (disk full?)");
}

ArchiveFileWriter::~ArchiveFileWriter() {
  if (finished_) return;
  out_.Close();
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

// Cleans up by itself because the constructor calls it too, and a constructor that throws gets no
// destructor call. Setting finished_ keeps the destructor from doing the work again.
void ArchiveFileWriter::Fail(const std::string& cause) {
  out_.Close();
  std::error_code ignored;
  fs::remove(temporary_, ignored);
  finished_ = true;
  throw ToolError(PathText(path_), cause);
}

void ArchiveFileWriter::Add(const tarn::PackedMember& member) {
  if (offset_ + member.data.size() > tarn::MaxArchiveOffset) Fail("the archive would reach 2 GiB");
  tarn::DirectoryEntry entry = member.entry;
  // Replaces whatever offset the packed entry came with; the first member gets ArchiveHeaderSize.
  entry.DataOffset = static_cast<std::uint32_t>(offset_);
  if (!out_.Write(member.data.data(), member.data.size())) Fail("write failed (disk full?)");
  offset_ += member.data.size();
  entries_.push_back(entry);
}

void ArchiveFileWriter::Finish() {
  std::vector<std::uint8_t> directory = tarn::SerializeDirectory(entries_);
  if (offset_ + directory.size() > tarn::MaxArchiveOffset) Fail("the archive would reach 2 GiB");
  tarn::ArchiveHeader header;
  header.EntryCount = static_cast<std::uint16_t>(entries_.size());
  header.DirectoryOffset = static_cast<std::uint32_t>(offset_);
  std::uint8_t headerBytes[tarn::ArchiveHeaderSize];
  tarn::SerializeArchiveHeader(header, headerBytes);
  // Close is checked as well, since buffered bytes may fail to reach the disk only then.
  if (!out_.Write(directory.data(), directory.size()) || !out_.WriteAt(0, headerBytes, sizeof headerBytes) ||
      !out_.Close())
    Fail("write failed (disk full?)");
  std::error_code ec;
  fs::rename(temporary_, path_, ec);
  if (ec) Fail("cannot replace: " + ec.message());
  finished_ = true;
}

}  // namespace paxtool
