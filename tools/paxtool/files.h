// File access for paxtool: the archive as a byte source, whole-file reads and
// writes, modification times, a rename that never replaces, terminal checks.
// Failures that end a command are thrown as ToolError naming the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "parallel.h"
#include "paxreader.h"

namespace paxtool {

namespace fs = std::filesystem;

// Text of a path for messages, in the platform's own form.
std::string PathText(const fs::path& path);

// An archive file opened for reading; threads may share it. It is read in
// the reader's large blocks rather than mapped: on these machines a read
// into a buffer that stays in the cache beats the page faults of a mapping,
// and memory stays bounded whatever the archive's size.
class FileSource final : public tarn::ByteSource {
 public:
  explicit FileSource(const fs::path& path);  // throws ToolError
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override;
  bool ReadFailed() const { return failed_; }

 private:
#ifdef _WIN32
  std::ifstream in_;
  Mutex inLock_;  // one position for every thread
#else
  int fd_ = -1;  // read with pread: no seek per block, no shared position
#endif
  std::uint64_t size_ = 0;
  std::atomic<bool> failed_ = false;
};

// A file written in large blocks straight to the system, without a buffer
// of its own. Write and Close report failure; the destructor closes quietly.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Creates the file, or truncates the one there.
  bool Open(const fs::path& path);
  // Creates a new file; fails where the name is taken (a link planted there
  // after its name was freed included), so nothing is written through one.
  bool OpenNew(const fs::path& path);
  bool IsOpen() const;
  bool Write(const std::uint8_t* bytes, std::size_t count);
  // Overwrites bytes written earlier (a header completed at the end).
  bool WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count);
  // False when a write or the close itself failed.
  bool Close();

 private:
#ifdef _WIN32
  std::fstream out_;
#else
  int fd_ = -1;
#endif
  bool failed_ = false;
};

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path);
// Writes through a temporary file beside the target, renamed into place.
void WriteWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes);

// Reads everything from an open stream (stdin included).
std::vector<std::uint8_t> ReadAllFrom(std::FILE* file, const std::string& name);

// Modification time as UTC seconds since 1970.
std::int64_t ModifiedSeconds(const fs::path& path);
bool SetModifiedSeconds(const fs::path& path, std::int64_t seconds);

// Takes the name `path` away from whatever holds it (a file, a symbolic or
// hard link; never a folder), without following a link, so that a member is
// created new and nothing is written through a link to a file elsewhere.
// True when the name is free.
bool FreeName(const fs::path& path);

enum class RenameOutcome { Done, TargetExists, SourceMissing, Failed };
// Renames `from` to `to` unless `to` already exists (a change of case alone
// is allowed where the file system ignores case).
RenameOutcome RenameNoReplace(const fs::path& from, const fs::path& to);

bool StderrIsTerminal();
void SetBinaryMode(std::FILE* file);

}  // namespace paxtool
