// Extraction of the PAX archive into the destination folder.
#pragma once

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>


struct ExtractionContext {
  // Memory that gathers small reads or writes into pieces of Staging::Size
  // bytes: a system call costs far more than moving the bytes (most of all
  // under Wine), and the decoder reads 2 KiB and writes 4 KiB at a time.
  struct Staging {
    static constexpr unsigned Size = 64 * 1024;
    char* bytes = nullptr;        // Size bytes; none: each block goes through as it comes
    unsigned start = 0, end = 0;  // what is held and not yet passed on
  };

  HANDLE ArchiveFile = INVALID_HANDLE_VALUE;
  HANDLE OutputFile = INVALID_HANDLE_VALUE;
  std::uint32_t Remaining = 0;
  std::uint32_t Crc = 0;
  HWND ProgressBar = nullptr;
  std::int64_t TotalSize = 0;  // 64-bit, so totals of 2 GiB and more still move the bar
  std::int64_t Written = 0;
  // The position last sent to the bar; nothing sent yet at first. Sending
  // only changes keeps a run whose sizes add up to 0 from repainting the bar
  // after every block.
  int Position = NoPositionSent;
  static constexpr int NoPositionSent = INT_MIN;
  // The member's data read ahead, never past its end; and its output not
  // yet written, which FlushOutput writes.
  Staging Input, Output;
};

// An archive whose directory fails tarn::JudgeDirectory (shorter than its
// header, a directory not between the header and the end, an entry of
// zeros, a name length above 12 or a control character, data outside the
// file or on the header or the directory) is a FatalError ("Damaged PAX
// File"), like a missing one, before anything in the destination changes.
// A member whose name is no plain file name in the ANSI code page is passed
// over alone.
void ExtractArchive(const std::string& archivePath, const std::string& destination, HWND progressBar);
// The longest name that extracting the archive leaves in a folder (members
// and the rename list's long names); 0 when the archive cannot be read.
std::size_t LongestInstalledName(const std::string& archivePath);
unsigned ReadArchiveBlock(char* buffer, unsigned* requested, void* context);
void WriteOutputBlock(char* buffer, unsigned* count, void* context);
void CopyStored(void* workArea, ExtractionContext& context);
// Writes what the output staging holds (a failure is shown as any write's).
void FlushOutput(ExtractionContext& context);
