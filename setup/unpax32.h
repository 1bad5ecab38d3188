// Extraction of the PAX archive into the destination folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "crc.h"

struct ExtractionContext {
  HANDLE ArchiveFile = INVALID_HANDLE_VALUE;
  HANDLE OutputFile = INVALID_HANDLE_VALUE;
  std::uint32_t Remaining = 0;
  std::uint32_t Crc = 0;
  const tarn::CrcTableEntries* CrcTable = nullptr;
  HWND ProgressBar = nullptr;
  std::int64_t TotalSize = 0;  // 64-bit, so totals of 2 GiB and more still move the bar
  std::int64_t Written = 0;
};

void ExtractArchive(const std::string& archivePath, const std::string& destination, HWND progressBar);
unsigned ReadArchiveBlock(char* buffer, unsigned* requested, void* context);
void WriteOutputBlock(char* buffer, unsigned* count, void* context);
void CopyStored(void* workArea, ExtractionContext& context);
