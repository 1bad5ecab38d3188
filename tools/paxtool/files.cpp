/*
 * Puts one interface over the Windows and POSIX file calls the tool needs, with the platform
 * chosen at compile time. Two classes each hold an open file and a failure flag: FileSource serves
 * reads at given offsets to several threads, and OutputFile takes blocks in sequence and ends with
 * Close, whose result covers the earlier writes. Opening an archive and handling whole files throw
 * ToolError, while output, renaming and freeing a name return a result, so that a command can go
 * on with its next member. Extraction frees a name before it opens a new file there.
 */
#include "files.h"

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <system_error>

#include "report.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace paxtool {

std::string PathText(const fs::path& path) { return path.string(); }

FileSource::FileSource(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw ToolError(PathText(path), "is a folder, not an archive");
  // A named pipe or a device would block or never end: only a regular file
  // is an archive.
  fs::file_status status = fs::status(path, ec);
  // A path that does not exist passes this test and is left to the open below, whose error text
  // names the cause.
  if (fs::exists(status) && !fs::is_regular_file(status)) throw ToolError(PathText(path), "not a regular file");
#ifdef _WIN32
  in_.open(path, std::ios::binary);
  if (!in_) throw ToolError(PathText(path), std::string("cannot open: ") + std::strerror(errno));
#else
  // Non-blocking, so a file swapped for a pipe after the check cannot hang
  // the open; what was opened is checked again.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) throw ToolError(PathText(path), std::string("cannot open: ") + std::strerror(errno));
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw ToolError(PathText(path), "not a regular file");
  }
#endif
  size_ = fs::file_size(path, ec);
  if (ec) throw ToolError(PathText(path), "cannot read its size: " + ec.message());
}

FileSource::~FileSource() {
#ifndef _WIN32
  if (fd_ >= 0) ::close(fd_);
#endif
}

std::size_t FileSource::ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
  if (offset >= size_ || count == 0) return 0;
#ifdef _WIN32
  std::lock_guard<Mutex> lock(inLock_);
  // A read that met the end leaves its error bits set, and the next read would fail on them.
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset));
  in_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
  std::size_t got = static_cast<std::size_t>(in_.gcount());
#else
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd_, buffer + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
#endif
  // A short read at the end of the file is normal; one before it is a failure. With size 100,
  // offset 90 and count 20, 10 bytes end at 100 and pass, while 4 bytes end at 94 and set the
  // flag. Nothing clears it, so a caller may test ReadFailed once after a whole run of reads.
  if (got < count && offset + got < size_) failed_ = true;
  return got;
}

OutputFile::~OutputFile() {
#ifndef _WIN32
  if (fd_ >= 0) ::close(fd_);
#endif
}

bool OutputFile::Open(const fs::path& path) {
  failed_ = false;
#ifdef _WIN32
  out_.open(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  return static_cast<bool>(out_);
#else
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
#endif
}

bool OutputFile::OpenNew(const fs::path& path) {
#ifdef _WIN32
  return Open(path);
#else
  failed_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd_ >= 0;
#endif
}

bool OutputFile::IsOpen() const {
#ifdef _WIN32
  return out_.is_open();
#else
  return fd_ >= 0;
#endif
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t count) {
  // After one failure nothing more is written, so no later block lands behind a gap, and Close
  // still reports the failure.
  if (failed_ || !IsOpen()) return false;
#ifdef _WIN32
  failed_ = !out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
#else
  // write may take only part of a block: of 65536 bytes it may accept 4096, and the loop then
  // offers the other 61440. A result of 0 counts as failure, as the loop might otherwise never
  // end.
  while (count != 0) {
    ssize_t n = ::write(fd_, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
#endif
  return !failed_;
}

bool OutputFile::WriteAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) {
  if (failed_ || !IsOpen()) return false;
#ifdef _WIN32
  std::streampos end = out_.tellp();
  out_.seekp(static_cast<std::streamoff>(offset));
  out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
  out_.seekp(end);
  failed_ = !out_;
#else
  while (count != 0) {
    // pwrite leaves the descriptor's own position alone, so a later Write still continues after
    // the last block.
    ssize_t n = ::pwrite(fd_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
#endif
  return !failed_;
}

bool OutputFile::Close() {
  if (!IsOpen()) return false;
#ifdef _WIN32
  out_.close();
  if (!out_) failed_ = true;
#else
  if (::close(fd_) != 0) failed_ = true;
  // Forgotten even when close reports an error, so the destructor does not close a number the
  // system may have given to another file.
  fd_ = -1;
#endif
  return !failed_;
}

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ToolError(PathText(path), std::string("cannot open: ") + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  char chunk[65536];
  // The last, partly filled chunk makes read fail but still counts in gcount. A file of 70000
  // bytes gives 65536, then 4464, then 0, which ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  if (in.bad()) throw ToolError(PathText(path), "read failed");
  return bytes;
}

void WriteWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // The target is touched only by the rename, so a failed write leaves its old content in place.
  fs::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError(PathText(path), std::string("cannot create: ") + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw ToolError(PathText(path), "write failed (disk full?)");
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    throw ToolError(PathText(path), "cannot replace: " + ec.message());
  }
}

std::vector<std::uint8_t> ReadAllFrom(std::FILE* file, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) != 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 both at the end and on an error; ferror tells them apart.
  if (std::ferror(file)) throw ToolError(name, "read failed");
  return bytes;
}

std::int64_t ModifiedSeconds(const fs::path& path) {
  std::error_code ec;
  fs::file_time_type t = fs::last_write_time(path, ec);
  if (ec) throw ToolError(PathText(path), "cannot read its time: " + ec.message());
  auto sys = std::chrono::file_clock::to_sys(t);
  // floor rounds towards the earlier second on both sides of 1970: 1.5 becomes 1 and -0.5 becomes
  // -1.
  return std::chrono::floor<std::chrono::seconds>(sys).time_since_epoch().count();
}

bool SetModifiedSeconds(const fs::path& path, std::int64_t seconds) {
  std::error_code ec;
  auto sys = std::chrono::sys_seconds{std::chrono::seconds{seconds}};
  fs::last_write_time(path, std::chrono::file_clock::from_sys(sys), ec);
  return !ec;
}

bool FreeName(const fs::path& path) {
#ifdef _WIN32
  std::error_code ec;
  // Looks at a link itself, so one whose target is gone still holds the name and is removed.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) return false;
  if (fs::remove(path, ec)) return true;
  // A read-only file of an earlier run; a link keeps the attributes it has.
  if (fs::is_symlink(status)) return false;
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  return fs::remove(path, ec);
#else
  // unlink removes the entry itself, a link included, and refuses a folder.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
#endif
}

RenameOutcome RenameNoReplace(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec))) return RenameOutcome::SourceMissing;
  auto target = fs::symlink_status(to, ec);
  if (fs::exists(target)) {
    // The same file under another case on a file system that ignores case.
    if (!fs::equivalent(from, to, ec) || ec) return RenameOutcome::TargetExists;
  }
#ifdef _WIN32
  // MoveFileW never replaces a file. A change of case alone goes through a
  // temporary name: the standard library's rename skips a move onto "the
  // same file", and so does Wine's MoveFileW.
  if (fs::exists(target)) {
    fs::path temporary = from;
    temporary += L".paxtool-rename";
    if (!MoveFileW(from.c_str(), temporary.c_str())) return RenameOutcome::Failed;
    if (MoveFileW(temporary.c_str(), to.c_str())) return RenameOutcome::Done;
    // Puts the file back under its old name, so that a failed second move does not leave it under
    // the temporary one.
    MoveFileW(temporary.c_str(), from.c_str());
    return RenameOutcome::Failed;
  }
  return MoveFileW(from.c_str(), to.c_str()) ? RenameOutcome::Done : RenameOutcome::Failed;
#else
  // A hard link fails when the target exists, so a file appearing between
  // the check and the move is never replaced.
  if (!fs::exists(target)) {
    // For a moment both names lead to the file, so stopping between the two calls loses no data.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return RenameOutcome::Done;
    }
    if (errno == EEXIST) return RenameOutcome::TargetExists;
  }
  fs::rename(from, to, ec);
  return ec ? RenameOutcome::Failed : RenameOutcome::Done;
#endif
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

void SetBinaryMode(std::FILE* file) {
#ifdef _WIN32
  // In text mode Windows turns each line feed written into CR LF and takes byte 0x1A as the end of
  // input, which would corrupt packed data.
  _setmode(_fileno(file), _O_BINARY);
#else
  (void)file;
#endif
}

}  // namespace paxtool
