// The Windows half of the extraction benchmark: the installer's own
// ExtractArchive on archives of a corpus folder (all members stored, all
// imploded), against a plain Windows copy of the same files in the same run.
// Prints figures; run it under Wine by hand, it is no test:
//   cmake/wine-run $PWD/build/win64/wineprefix build/win64/bench/extract_wine.exe [FOLDER [ROUNDS]]
//   cmake/wine-run $PWD/build/win64/wineprefix build/win64/bench/extract_wine.exe --members N [ROUNDS]
// FOLDER defaults to the benchmark corpus's program folder; each figure is the
// best of ROUNDS runs (default 5). --members makes N files of 4 KB with long
// names instead and times the stored archive's extraction into an empty
// folder and over its own earlier installation (an update), per member.
// Each timed step lies between failed looks at "mark-<step>-begin" and
// "-end" in the work folder, where a system-call trace can find it
// (bench/extract_scans.sh).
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

// Members under short names, with the rename list that restores the rest,
// and the marker file of an installation when asked.
Bytes MakeArchive(const std::vector<SourceFile>& files, bool imploded, bool marker = false) {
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
  if (marker) writer.AddStored("SETUP.DAT", Bytes(16, 'm'), stamp);
  return writer.Finish();
}

// `count` files of 4 KB, each its own text, under long names.
std::vector<SourceFile> MadeUpFiles(std::size_t count) {
  std::vector<SourceFile> files;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < count; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Member file %05zu of the set.txt", i);
    Bytes content(4096);
    for (std::uint8_t& byte : content) {
      state = state * 1103515245 + 12345;
      byte = static_cast<std::uint8_t>('a' + (state >> 16) % 26);
    }
    files.push_back({name, std::move(content)});
  }
  return files;
}

// A look at a name that is not there: a trace shows where a step begins
// and ends.
std::string markFolder;
void Mark(const std::string& step, const char* where) {
  GetFileAttributesA((markFolder + "\\mark-" + step + "-" + where).c_str());
}

int boxesShown = 0;
int CountBox(HWND, const char* text, const char*, UINT) {
  if (++boxesShown <= 5) std::fprintf(stderr, "extract_wine: the installer reports: %s\n", text);
  return IDOK;
}

// The moment the bar last moved: what comes after it in an extraction is
// the rename step.
Clock::time_point barMoved;
WNDPROC barProcedure;
LRESULT CALLBACK WatchBar(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PBM_SETPOS) barMoved = Clock::now();
  return CallWindowProcA(barProcedure, window, message, wParam, lParam);
}

// A step's best round: all of it, and the part after the bar's last move.
struct Timing {
  double seconds = 1e30;
  double afterBar = 0;
};

// The best time of `step` in `folder`, emptied and then made ready by
// `prepare` before each round (untimed).
template <typename Prepare, typename Step>
Timing BestTiming(int rounds, const std::string& folder, const std::string& name, Prepare prepare, Step step) {
  Timing best;
  for (int r = 0; r < rounds; ++r) {
    EmptyFolder(folder);
    prepare();
    Mark(name, "begin");
    const auto start = barMoved = Clock::now();
    step();
    const auto end = Clock::now();
    Mark(name, "end");
    const double seconds = std::chrono::duration<double>(end - start).count();
    if (seconds < best.seconds) best = {seconds, std::chrono::duration<double>(end - barMoved).count()};
  }
  return best;
}

template <typename Prepare, typename Step>
double BestSeconds(int rounds, const std::string& folder, const std::string& name, Prepare prepare, Step step) {
  return BestTiming(rounds, folder, name, prepare, step).seconds;
}

template <typename Step>
double BestSeconds(int rounds, const std::string& folder, const std::string& name, Step step) {
  return BestSeconds(rounds, folder, name, [] {}, step);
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

// Where the archives and the output go, and what every row shares.
struct Bench {
  std::string work, out;
  HWND bar;
  int rounds;
};

void CorpusFigures(const Bench& b, std::string corpus) {
  if (corpus[0] == '/') corpus = "Z:" + corpus;  // Wine's drive for the Unix root
  std::vector<SourceFile> files;
  std::size_t totalBytes = 0;
  for (const std::string& name : FileNames(corpus)) {
    files.push_back({name, ReadWhole(corpus + "\\" + name)});
    totalBytes += files.back().content.size();
  }
  const std::string storedPath = b.work + "\\STORED.PAX", implodedPath = b.work + "\\IMPLODED.PAX";
  const Bytes stored = MakeArchive(files, false), imploded = MakeArchive(files, true);
  WriteWhole(storedPath, stored);
  WriteWhole(implodedPath, imploded);
  const Bytes probe(64, 'a');
  const bool haveEncoder = !tarn::Implode(probe, {}).empty();
  const std::string& out = b.out;
  const int rounds = b.rounds;

  const double copyFile = BestSeconds(rounds, out, "copy", [&] {
    for (const SourceFile& f : files) CopyFileA((corpus + "\\" + f.name).c_str(), (out + "\\" + f.name).c_str(), FALSE);
  });
  const double copyLoop = BestSeconds(rounds, out, "copyloop", [&] {
    for (const SourceFile& f : files) CopyWithReadWrite(corpus + "\\" + f.name, out + "\\" + f.name);
  });
  const double extractStored = BestSeconds(rounds, out, "stored", [&] { ExtractArchive(storedPath, out, b.bar); });
  const double extractStoredNoBar =
      BestSeconds(rounds, out, "nobar", [&] { ExtractArchive(storedPath, out, nullptr); });
  const double extractImploded =
      haveEncoder ? BestSeconds(rounds, out, "imploded", [&] { ExtractArchive(implodedPath, out, b.bar); }) : 0;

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
  DeleteFileA(storedPath.c_str());
  DeleteFileA(implodedPath.c_str());
}

// Many small members, each renamed: the cost that grows with the folder.
void MemberFigures(const Bench& b, std::size_t count) {
  const std::vector<SourceFile> files = MadeUpFiles(count);
  const std::string source = b.work + "\\src", archivePath = b.work + "\\MEMBERS.PAX";
  EmptyFolder(source);
  for (const SourceFile& f : files) WriteWhole(source + "\\" + f.name, f.content);
  WriteWhole(archivePath, MakeArchive(files, false, true));
  const std::string& out = b.out;
  const int rounds = b.rounds;

  auto copyAll = [&] {
    for (const SourceFile& f : files) CopyFileA((source + "\\" + f.name).c_str(), (out + "\\" + f.name).c_str(), FALSE);
  };
  auto extract = [&] { ExtractArchive(archivePath, out, b.bar); };
  const double copyFile = BestSeconds(rounds, out, "copy", copyAll);
  const double copyOver = BestSeconds(rounds, out, "copyover", copyAll, copyAll);
  const Timing fresh = BestTiming(rounds, out, "fresh", [] {}, extract);
  const Timing update = BestTiming(rounds, out, "update", extract, extract);

  const double members = static_cast<double>(count);
  auto line = [&](const char* what, double seconds, double renaming) {
    std::printf("%-36s %8.1f ms %6.3f ms a member", what, seconds * 1000, seconds * 1000 / members);
    if (seconds != copyFile) std::printf("  %5.2fx the CopyFileA copy", seconds / copyFile);
    if (renaming > 0) std::printf(", rename step %2.0f%%", renaming / seconds * 100);
    std::printf("\n");
  };
  std::printf("%zu members of 4,096 bytes, stored, each renamed; best of %d rounds\n", count, rounds);
  line("copy, CopyFileA", copyFile, 0);
  line("copy, CopyFileA over the same files", copyOver, 0);
  line("ExtractArchive, fresh install", fresh.seconds, fresh.afterBar);
  line("ExtractArchive, update", update.seconds, update.afterBar);
  EmptyFolder(source);
  RemoveDirectoryA(source.c_str());
  DeleteFileA(archivePath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const bool members = argc > 2 && std::string(argv[1]) == "--members";
  const int roundsArgument = members ? 3 : 2;
  Bench b;
  b.rounds = argc > roundsArgument ? std::max(1, std::atoi(argv[roundsArgument])) : 5;

  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  b.work = std::string(temp) + "tarn-extract-bench";
  b.out = b.work + "\\out";
  markFolder = b.work;
  CreateDirectoryA(b.work.c_str(), nullptr);

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  b.bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
  barProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(b.bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchBar)));
  win::SetMessageBoxFunction(CountBox);

  if (members)
    MemberFigures(b, static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))));
  else
    CorpusFigures(b, argc > 1 ? argv[1] : TARN_CORPUS_DIR "/program");
  if (boxesShown) std::printf("the installer showed %d message boxes: the figures are not sound\n", boxesShown);

  DestroyWindow(b.bar);
  EmptyFolder(b.out);
  RemoveDirectoryA(b.out.c_str());
  RemoveDirectoryA(b.work.c_str());
  return boxesShown ? 1 : 0;
}
