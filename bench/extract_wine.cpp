// The Windows half of the extraction benchmark: the installer's own
// ExtractArchive on archives of a corpus folder (all members stored, all
// imploded), against a plain Windows copy of the same files in the same run.
// Prints figures; run it under Wine by hand, it is no test:
//   cmake/wine-run $PWD/build/win64/wineprefix build/win64/bench/extract_wine.exe [FOLDER [ROUNDS]]
// FOLDER defaults to the benchmark corpus's program folder; each figure is the
// best of ROUNDS runs (default 5).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "explode.h"
#include "pax.h"
#include "paxwriter.h"
#include "renamelist.h"
#include "unpax32.h"
#include "win/messagebox.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

struct SourceFile {
  std::string name;
  Bytes content;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "extract_wine: %s (error %lu)\n", what.c_str(), GetLastError());
  std::exit(2);
}

Bytes ReadWhole(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + path);
  Bytes bytes(GetFileSize(file, nullptr));
  DWORD done = 0;
  if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr))
    Fail("cannot read " + path);
  CloseHandle(file);
  return bytes;
}

void WriteWhole(const std::string& path, const Bytes& bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot create " + path);
  DWORD done = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done != bytes.size())
    Fail("cannot write " + path);
  CloseHandle(file);
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) Fail("cannot list " + folder);
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void EmptyFolder(const std::string& folder) {
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& name : FileNames(folder)) {
    std::string path = folder + "\\" + name;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  }
}

// Members under short names, with the rename list that restores the rest.
Bytes MakeArchive(const std::vector<SourceFile>& files, bool imploded) {
  tarn::PaxWriter writer;
  std::vector<tarn::RenamePair> renames;
  const tarn::DosDateTime stamp = tarn::PackDosDateTime({2017, 9, 7, 18, 53, 46});
  for (std::size_t i = 0; i < files.size(); ++i) {
    char shortName[16];
    std::snprintf(shortName, sizeof shortName, "M%05zu.BIN", i);
    if (imploded)
      writer.AddImploded(shortName, files[i].content, stamp, {tarn::LiteralMode::Binary, 6});
    else
      writer.AddStored(shortName, files[i].content, stamp);
    renames.push_back({shortName, files[i].name});
  }
  const std::string list = tarn::FormatRenameList(renames.data(), renames.size());
  writer.AddStored(tarn::RenameListName, Bytes(list.begin(), list.end()), stamp);
  return writer.Finish();
}

int boxesShown = 0;
int CountBox(HWND, const char* text, const char*, UINT) {
  if (++boxesShown <= 5) std::fprintf(stderr, "extract_wine: the installer reports: %s\n", text);
  return IDOK;
}

template <typename Step>
double BestSeconds(int rounds, const std::string& folder, Step step) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    EmptyFolder(folder);
    const auto start = Clock::now();
    step();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void CopyWithReadWrite(const std::string& from, const std::string& to) {
  static std::vector<char> buffer(65536);
  HANDLE in = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) Fail("cannot copy " + from);
  DWORD got = 0, put = 0;
  while (ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got != 0)
    WriteFile(out, buffer.data(), got, &put, nullptr);
  CloseHandle(in);
  CloseHandle(out);
}

// The decoder alone on the imploded archive's streams, in memory: the bound
// for the imploded extraction.
struct MemoryStreams {
  const std::uint8_t* next;
  std::size_t left;
  std::size_t written;
};

unsigned ReadMemory(char* buffer, unsigned* size, void* context) {
  auto& m = *static_cast<MemoryStreams*>(context);
  const std::size_t n = std::min<std::size_t>(*size, m.left);
  std::copy(m.next, m.next + n, buffer);
  m.next += n;
  m.left -= n;
  return static_cast<unsigned>(n);
}

void WriteNowhere(char*, unsigned* size, void* context) { static_cast<MemoryStreams*>(context)->written += *size; }

double DecodeSeconds(const Bytes& archive, int rounds) {
  const tarn::ArchiveHeader header = tarn::ParseArchiveHeader(archive.data());
  std::vector<std::byte> workArea(tarn::ExplodeWorkAreaSize);
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < header.EntryCount; ++i) {
      const tarn::DirectoryEntry e = tarn::ParseDirectoryEntry(archive.data() + header.DirectoryOffset +
                                                               tarn::DirectoryEntrySize * i);
      if (e.CompressedSize == 0) continue;
      MemoryStreams m{archive.data() + e.DataOffset, e.CompressedSize, 0};
      tarn::Explode(ReadMemory, WriteNowhere, workArea.data(), &m);
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = argc > 1 ? argv[1] : TARN_CORPUS_DIR "/program";
  if (corpus[0] == '/') corpus = "Z:" + corpus;  // Wine's drive for the Unix root
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  std::vector<SourceFile> files;
  std::size_t totalBytes = 0;
  for (const std::string& name : FileNames(corpus)) {
    files.push_back({name, ReadWhole(corpus + "\\" + name)});
    totalBytes += files.back().content.size();
  }

  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string work = std::string(temp) + "tarn-extract-bench";
  CreateDirectoryA(work.c_str(), nullptr);
  const std::string storedPath = work + "\\STORED.PAX", implodedPath = work + "\\IMPLODED.PAX";
  const std::string out = work + "\\out";
  const Bytes stored = MakeArchive(files, false), imploded = MakeArchive(files, true);
  WriteWhole(storedPath, stored);
  WriteWhole(implodedPath, imploded);
  const Bytes probe(64, 'a');
  const bool haveEncoder = !tarn::Implode(probe, {}).empty();

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  win::SetMessageBoxFunction(CountBox);

  const double copyFile = BestSeconds(rounds, out, [&] {
    for (const SourceFile& f : files) CopyFileA((corpus + "\\" + f.name).c_str(), (out + "\\" + f.name).c_str(), FALSE);
  });
  const double copyLoop = BestSeconds(rounds, out, [&] {
    for (const SourceFile& f : files) CopyWithReadWrite(corpus + "\\" + f.name, out + "\\" + f.name);
  });
  const double extractStored = BestSeconds(rounds, out, [&] { ExtractArchive(storedPath, out, bar); });
  const double extractStoredNoBar = BestSeconds(rounds, out, [&] { ExtractArchive(storedPath, out, nullptr); });
  const double extractImploded =
      haveEncoder ? BestSeconds(rounds, out, [&] { ExtractArchive(implodedPath, out, bar); }) : 0;

  const double mib = static_cast<double>(totalBytes) / (1024.0 * 1024.0);
  auto line = [&](const char* what, double seconds, double against) {
    std::printf("%-34s %9.1f ms %8.1f MiB/s", what, seconds * 1000, mib / seconds);
    if (against > 0) std::printf("   %5.2fx the CopyFileA copy", seconds / against);
    std::printf("\n");
  };
  std::printf("corpus: %s, %zu files, %zu bytes; best of %d rounds\n", corpus.c_str(), files.size(), totalBytes,
              rounds);
  std::printf("archives: stored %zu bytes, imploded %zu bytes\n", stored.size(), imploded.size());
  line("copy, CopyFileA", copyFile, 0);
  line("copy, ReadFile/WriteFile 64 KiB", copyLoop, copyFile);
  line("ExtractArchive, stored", extractStored, copyFile);
  line("ExtractArchive, stored, no bar", extractStoredNoBar, copyFile);
  if (haveEncoder) {
    line("ExtractArchive, imploded", extractImploded, copyFile);
    line("decoder alone, in memory", DecodeSeconds(imploded, rounds), copyFile);
  } else {
    std::printf("ExtractArchive, imploded: skipped, this build's encoder makes no streams\n");
  }
  if (boxesShown) std::printf("the installer showed %d message boxes: the figures are not sound\n", boxesShown);

  DestroyWindow(bar);
  EmptyFolder(out);
  RemoveDirectoryA(out.c_str());
  DeleteFileA(storedPath.c_str());
  DeleteFileA(implodedPath.c_str());
  RemoveDirectoryA(work.c_str());
  return boxesShown ? 1 : 0;
}
