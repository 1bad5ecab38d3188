#include "unpax32.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "crcfast.h"
#include "explode.h"
#include "namereserve.h"
#include "names.h"
#include "pax.h"
#include "paxreader.h"
#include "util.h"
#include "validate.h"
#include "win/handles.h"
#include "win/process.h"
#include "win/replace.h"
#include "win/textfile.h"

namespace {

const char* const MissingArchiveText = "Missing PAX File";
const char* const DamagedArchiveText = "Damaged PAX File";
const char* const CrcMismatchText = "CRC MISMATCH ";

// Stored members move through the work area in pieces of its full size, or
// through the output's staging in pieces of its size.
constexpr DWORD CopyChunkSize = tarn::ExplodeWorkAreaSize;
constexpr unsigned StagingSize = ExtractionContext::Staging::Size;

// The bar's position for `written` of `total` bytes: the percentage rounded
// to the nearest integer, at 64 bits so that totals of 2 GiB and more still
// move the bar; -1 for a zero total. A member that yields more than its
// entry says stays at the top of the bar's 0..100 range.
int ProgressPosition(std::int64_t written, std::int64_t total) {
  if (total == 0) return -1;
  std::int64_t position = (written * 100 + total / 2) / total;
  return position > 100 ? 100 : static_cast<int>(position);
}

ExtractionContext& ContextOf(void* context) { return *static_cast<ExtractionContext*>(context); }

// Positions with the unsigned value: an offset beyond the file simply reads
// nothing, where a negative signed distance would leave the position where
// it was and read the wrong bytes.
void Seek(HANDLE file, std::uint64_t position) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(position);
  SetFilePointerEx(file, distance, nullptr, FILE_BEGIN);
}

// Bytes read at the current position: fewer at the end of the file, 0 on a
// read error.
DWORD ReadBytes(HANDLE file, void* buffer, DWORD size) {
  DWORD done = 0;
  if (!ReadFile(file, buffer, size, &done, nullptr)) return 0;
  return done;
}

// The archive as the core's readers see it.
class ArchiveSource final : public tarn::ByteSource {
 public:
  explicit ArchiveSource(HANDLE file) : file_(file) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size)) size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) override {
    Seek(file_, offset);
    std::size_t done = 0;
    while (done < count) {
      const DWORD n = ReadBytes(file_, buffer + done, static_cast<DWORD>(std::min<std::size_t>(count - done, 1 << 20)));
      if (n == 0) break;
      done += n;
    }
    return done;
  }

 private:
  HANDLE file_;
  std::uint64_t size_ = 0;  // 0 when the size cannot be had: the archive then reads as damaged
};

bool IsProgramFileName(std::string_view name) {
  return name.find(".EXE") != std::string_view::npos || name.find(".DLL") != std::string_view::npos;
}

bool IsExistingFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The member's creation and last-access time, and read-only for a program
// file, in one change through the open file. The last-write time keeps the
// moment of extraction. The DOS stamp goes on as it is, without a local-time
// to UTC conversion; a stamp that does not convert sets no time.
void FinishFile(HANDLE file, const tarn::DirectoryEntry& entry, bool readOnly) {
  FILE_BASIC_INFO basic{};  // times and attributes of 0 are left as they are
  FILETIME stamp;
  if (CoDosDateTimeToFileTime(entry.DosDate, entry.DosTime, &stamp)) {
    // One value for both, as the last-access time shows the creation time's
    // (Wine keeps no creation time).
    LARGE_INTEGER time;
    time.LowPart = stamp.dwLowDateTime;
    time.HighPart = static_cast<LONG>(stamp.dwHighDateTime);
    basic.CreationTime = basic.LastAccessTime = time;
  }
  if (readOnly) basic.FileAttributes = FILE_ATTRIBUTE_READONLY;
  if (basic.CreationTime.QuadPart != 0 || readOnly)
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// A file this run has written, by identity: what a later name of it (a
// long name, another case, a short alias) still finds. Some volumes number
// a file anew when it is renamed (FAT, to a longer name): the rename step
// takes its identity again after each rename.
struct WrittenFile {
  win::FileIdentity identity;
  bool whole;  // its CRC matched and all of it was written
};
using WrittenFiles = std::vector<WrittenFile>;

// None for an identity not known (all zero).
WrittenFile* Find(WrittenFiles& written, const win::FileIdentity& identity) {
  if (identity == win::FileIdentity()) return nullptr;
  for (WrittenFile& file : written)
    if (file.identity == identity) return &file;
  return nullptr;
}

void ExtractMember(const tarn::DirectoryEntry& entry, const std::string& folder, void* workArea,
                   ExtractionContext& context, WrittenFiles& written) {
  Seek(context.ArchiveFile, entry.DataOffset);
  // A name that is no plain file name in this machine's code page (one made
  // in another code page, or a device's, which would open the device) is
  // passed over: that member alone, silently, and nothing is written
  // outside the folder.
  if (!tarn::IsPlainFileName(entry.Name(), AnsiCodePage())) return;
  const std::string path = folder + std::string(entry.Name());

  // An older file is stripped of its attributes and written in place; a
  // link left under the name is taken over, never written through.
  win::UniqueFile output = win::CreateMemberFile(folder, std::string(entry.Name()));
  if (!output) ShowLastError(nullptr);
  const win::FileIdentity identity = output ? win::IdentityOf(output.get()) : win::FileIdentity();
  const bool created = static_cast<bool>(output);
  context.OutputFile = output.get();

  context.Crc = 0;
  context.Input.start = context.Input.end = 0;
  if (entry.CompressedSize != 0) {
    context.Remaining = entry.CompressedSize;
    tarn::Explode(ReadArchiveBlock, WriteOutputBlock, workArea, &context);
  } else {
    context.Remaining = entry.UncompressedSize;
    CopyStored(workArea, context);
  }
  // Written out before the verdict: the file is as the message says.
  FlushOutput(context);
  const bool crcMatches = context.Crc == entry.MemberCrc;
  if (!crcMatches) ShowError(nullptr, CrcMismatchText + Quoted(path));

  // A write that failed took the output file out of the member (see
  // WriteOutputBlock); the file then keeps what reached it. The file was new
  // or emptied and written from its start: it ends where the writing ended.
  if (context.OutputFile == INVALID_HANDLE_VALUE) output.reset();
  context.OutputFile = INVALID_HANDLE_VALUE;
  if (created) {
    // A name given twice writes one file twice: the last writing counts.
    std::erase_if(written, [&](const WrittenFile& file) { return file.identity == identity; });
    written.push_back({identity, output && crcMatches});
  }
  const bool programFile = IsProgramFileName(entry.Name());
  if (output) {
    FinishFile(output.get(), entry, programFile);
  } else if (programFile) {
    // Also when the file could not be written: an older program file stays
    // read-only. A link that kept the name is left alone.
    win::SetFileAttributesNoFollow(path, FILE_ATTRIBUTE_READONLY);
  }
}

// The long name comes back where it is free. On an update (the folder held
// an installation) it also comes back over an older file of that name, a
// volume without short names leaving the earlier installation's file under
// its long name; but only for a member written whole, never through a link,
// and never over a file this run has written: another member, or the member
// itself under its short alias, a hard link or another case. Otherwise, and
// when the rename fails, the member keeps its short name.
void RestoreLongName(const std::string& from, const std::string& to, WrittenFiles& written, bool update) {
  win::FileIdentity before, after;
  bool moved = win::MoveToFreeName(from, to, before, after);  // a change of case alone too
  WrittenFile* const source = Find(written, before);
  if (!moved) {
    const win::Entry target = win::LookAt(to);
    if (!update || !source || !source->whole || !target.exists || Find(written, target.identity)) return;
    moved = win::MoveReplacing(from, to);
    after = win::LookAt(to).identity;
  }
  if (moved && source) source->identity = after;
}

// A failed open, read or close of the list, or a failed delete afterwards,
// is a raised input/output error.
void ApplyRenameList(const std::string& folder, WrittenFiles& written, bool update) {
  const std::string listPath = folder + std::string(tarn::RenameListName);
  if (!IsExistingFile(listPath)) return;
  win::TextFile list;
  list.Open(listPath);
  while (!list.AtEnd()) {
    const std::string shortName = list.ReadLinePrefix(tarn::MaxMemberNameLength);
    const std::string longName = list.ReadLine();
    if (!tarn::IsPlainFileName(shortName, AnsiCodePage()) || !tarn::IsPlainFileName(longName, AnsiCodePage())) continue;
    RestoreLongName(folder + shortName, folder + longName, written, update);
  }
  list.Close();
  if (!DeleteFileA(listPath.c_str())) win::RaiseLastError("I/O error deleting", listPath);
}

}  // namespace

void ExtractArchive(const std::string& archivePath, const std::string& destination, HWND progressBar) {
  const std::string folder = WithTrailingSlash(destination);
  win::UniqueFile archive(
      CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!archive) FatalError(nullptr, MissingArchiveText);
  // The whole directory is judged before anything is written: a file that is
  // not an archive must not pass for an empty one, nor a directory that lands
  // on other bytes of the file be extracted in part. It stays in memory for
  // the run (at most 65,535 entries), so what is extracted is what was judged.
  ArchiveSource source(archive.get());
  const tarn::ArchiveDirectory directory = tarn::ReadArchiveDirectory(source);
  if (!tarn::JudgeDirectory(directory, source.Size()).Sound()) FatalError(nullptr, DamagedArchiveText);

  // Whether the folder holds an installation is settled before anything is
  // written (the archive brings the marker files itself).
  const bool update = IsInstalledHere(folder);
  WrittenFiles written;
  {
    ExtractionContext context;
    context.ArchiveFile = archive.get();
    context.ProgressBar = progressBar;
    context.TotalSize = 0;
    for (const tarn::DirectoryEntry& entry : directory.entries) context.TotalSize += entry.UncompressedSize;
    context.Written = 0;

    // Only a list that comes out of this archive is applied.
    DeleteFileA((folder + std::string(tarn::RenameListName)).c_str());
    auto workArea = std::make_unique<std::byte[]>(tarn::ExplodeWorkAreaSize);
    auto staging = std::make_unique<char[]>(2 * StagingSize);
    context.Input.bytes = staging.get();
    context.Output.bytes = staging.get() + StagingSize;
    for (const tarn::DirectoryEntry& entry : directory.entries) ExtractMember(entry, folder, workArea.get(), context, written);

    archive.reset();
  }  // the work area and the staging go here, before the rename step

  ApplyRenameList(folder, written, update);
}

std::size_t LongestInstalledName(const std::string& archivePath) {
  win::UniqueFile archive(
      CreateFileA(archivePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!archive) return 0;
  ArchiveSource source(archive.get());
  return tarn::LongestInstalledName(source, AnsiCodePage());
}

namespace {

// At most `count` bytes of the member (count <= Remaining): small requests
// (the decoder's) are served from the read-ahead when there is one, large
// ones read at once.
DWORD TakeArchiveBytes(ExtractionContext& c, char* buffer, std::uint32_t count) {
  ExtractionContext::Staging& ahead = c.Input;
  if (ahead.bytes == nullptr) return ReadBytes(c.ArchiveFile, buffer, count);
  if (ahead.start == ahead.end) {
    if (count >= StagingSize / 2) return ReadBytes(c.ArchiveFile, buffer, count);  // a stored member's pieces
    ahead.start = 0;
    ahead.end = ReadBytes(c.ArchiveFile, ahead.bytes, std::min<std::uint32_t>(StagingSize, c.Remaining));
  }
  const DWORD n = std::min<DWORD>(count, ahead.end - ahead.start);
  std::memcpy(buffer, ahead.bytes + ahead.start, n);
  ahead.start += n;
  return n;
}

void Emit(ExtractionContext& c, const char* bytes, unsigned count) {
  DWORD done = 0;
  BOOL ok = WriteFile(c.OutputFile, bytes, count, &done, nullptr);
  if (!ok || done != count) {
    // A full disk must not pass silently. A short write that the system
    // calls a success can only be a full disk.
    if (ok) SetLastError(ERROR_DISK_FULL);
    ShowLastError(nullptr);
    c.OutputFile = INVALID_HANDLE_VALUE;  // the rest of the member goes nowhere
  }
}

}  // namespace

unsigned ReadArchiveBlock(char* buffer, unsigned* requested, void* context) {
  ExtractionContext& c = ContextOf(context);
  const std::uint32_t n = *requested < c.Remaining ? *requested : c.Remaining;
  const DWORD delivered = n == 0 ? 0 : TakeArchiveBytes(c, buffer, n);
  c.Crc = tarn::UpdateCrcFast(c.Crc, reinterpret_cast<const std::uint8_t*>(buffer), delivered);
  c.Remaining -= delivered;
  return delivered;
}

void WriteOutputBlock(char* buffer, unsigned* count, void* context) {
  ExtractionContext& c = ContextOf(context);
  if (c.OutputFile != INVALID_HANDLE_VALUE && *count != 0) {
    ExtractionContext::Staging& out = c.Output;
    if (out.bytes == nullptr) {
      Emit(c, buffer, *count);
    } else {
      if (*count > StagingSize - out.end) FlushOutput(c);
      if (*count >= StagingSize) {
        Emit(c, buffer, *count);
      } else if (c.OutputFile != INVALID_HANDLE_VALUE) {
        std::memmove(out.bytes + out.end, buffer, *count);  // CopyStored reads into the staging itself
        out.end += *count;
      }
    }
  }
  c.Written += *count;
  const int position = ProgressPosition(c.Written, c.TotalSize);
  if (position == c.Position) return;
  c.Position = position;
  SendMessageA(c.ProgressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void FlushOutput(ExtractionContext& context) {
  ExtractionContext::Staging& out = context.Output;
  if (out.end != 0 && context.OutputFile != INVALID_HANDLE_VALUE) Emit(context, out.bytes, out.end);
  out.end = 0;
}

// The bar moves by pieces of the work area's size, as it always has. With a
// staging, as many whole pieces as it holds are read at once into the
// output's staging, which is empty each time round, and written at once.
void CopyStored(void* workArea, ExtractionContext& context) {
  const bool staged = context.Output.bytes != nullptr;
  char* buffer = staged ? context.Output.bytes : static_cast<char*>(workArea);
  const unsigned size = staged ? StagingSize / CopyChunkSize * CopyChunkSize : CopyChunkSize;
  unsigned delivered;
  do {
    FlushOutput(context);
    unsigned n = context.Remaining < size ? context.Remaining : size;
    delivered = ReadArchiveBlock(buffer, &n, &context);
    unsigned handed = 0;
    do {
      unsigned piece = std::min<unsigned>(delivered - handed, CopyChunkSize);
      WriteOutputBlock(buffer + handed, &piece, &context);
      handed += piece;
    } while (handed < delivered);
  } while (delivered != 0);
}
