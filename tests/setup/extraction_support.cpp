/*
 * Replaces the process-wide message box, exit and raise hooks with scripted ones, and builds the
 * scratch folders, files, links and archives that extraction tests work on. The hooks reach the
 * live ScriptedBoxes through one static pointer, so a test holds one such object at a time and
 * makes it before the code under test can show a box. A failure to create, open, read or write a
 * file becomes a std::runtime_error with the system's error number, while cleanup goes on
 * regardless. Generated bytes come from fixed arithmetic, so a run can be repeated exactly.
 */
#include "extraction_support.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "pax.h"
#include "win/messagebox.h"
#include "win/process.h"

namespace extraction_test {

namespace {

// A crash in a test must never wait on a system box.
const UINT previousErrorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

// Show is called through a plain function pointer that carries no context, so this is how it finds
// its object. A second live object would take the pointer over and null it at its own end.
ScriptedBoxes* current = nullptr;

[[noreturn]] void ThrowExit(unsigned code) { throw ProcessExit{code}; }
[[noreturn]] void ThrowError(const win::Error& error) { throw error; }

// Throws, so the destructors here must not call it: an exception leaving a destructor ends the
// process.
void Check(bool ok, const char* what, const std::string& subject) {
  if (!ok) throw std::runtime_error(std::string(what) + " " + subject + " (error " + std::to_string(GetLastError()) + ")");
}

}  // namespace

ScriptedBoxes::ScriptedBoxes() {
  current = this;
  win::SetMessageBoxFunction(Show);
  win::SetExitHandler(ThrowExit);
  win::SetRaiseHandler(ThrowError);
}

ScriptedBoxes::~ScriptedBoxes() {
  // The hooks go first and the pointer last, so that Show is not reached while current is null.
  win::SetMessageBoxFunction(nullptr);
  win::SetExitHandler(nullptr);
  win::SetRaiseHandler(nullptr);
  current = nullptr;
}

int ScriptedBoxes::Show(HWND owner, const char* text, const char* caption, UINT flags) {
  // A std::string must not be built from a null pointer, so a null text or caption is recorded as
  // "".
  ShownBox box{owner, text ? text : "", caption ? caption : "", flags};
  // Recorded before the answer runs: the answer finds the box it is answering at the end of
  // Shown(), and may call Clear() because it gets the local copy.
  current->shown_.push_back(box);
  return current->answer_ ? current->answer_(box) : IDOK;
}

std::string SystemText(DWORD code) {
  // System messages end in a period and a line break, which the loop below strips: "Access is
  // denied.\r\n" becomes "Access is denied". The cast to unsigned char keeps bytes from 0x80 up
  // from comparing as negative and being cut too. An unknown code leaves n at 0 and gives "".
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                           sizeof buffer, nullptr);
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

TempFolder::TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  // Tells the folders of one process apart; the process id in the name does so between test
  // programs running side by side.
  static unsigned counter = 0;
  for (;;) {
    path_ = std::string(base) + "tarn-extract-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter);
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
    // A folder left by an earlier process with the same id only moves the loop on to the next
    // number. Another error throws, since retrying would never end.
    Check(GetLastError() == ERROR_ALREADY_EXISTS, "cannot create", path_);
  }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

// Works depth first, because RemoveDirectoryA removes only an empty folder.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      // Following "." would recurse into the same folder without end, and ".." would climb out of
      // the tree.
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      // DeleteFileA refuses a read-only file. The folder test below uses the attributes found by
      // the search, which this call does not change.
      SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(search, &found));
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  Check(file != INVALID_HANDLE_VALUE, "cannot create", path);
  DWORD done = 0;
  BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  // Closed before the check, so that a throw does not leave the file open and block the folder's
  // removal. An empty span passes with done at 0.
  CloseHandle(file);
  Check(ok && done == bytes.size(), "cannot write", path);
}

void WriteFileText(const std::string& path, std::string_view text) { WriteFileBytes(path, AsBytes(text)); }

Bytes ReadFileBytes(const std::string& path) {
  // Sharing for writing lets a test read a file that another handle still has open for writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  Check(file != INVALID_HANDLE_VALUE, "cannot open", path);
  Bytes bytes(GetFileSize(file, nullptr));
  DWORD done = 0;
  // An empty file skips the read, as an empty vector's data() may be null; done then stays 0.
  BOOL ok = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(file);
  Check(ok, "cannot read", path);
  bytes.resize(done);
  return bytes;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The order of a search depends on the file system, so sorting makes lists comparable.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  // When one is the start of the other, i stops at the shorter length: 3 bytes against 5 differ at
  // offset 3.
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected, first difference at offset " << i;
}

DWORD AttributesOf(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set; masking it would hide a missing file from the
  // caller.
  return attributes == INVALID_FILE_ATTRIBUTES ? attributes : attributes & ~DWORD{FILE_ATTRIBUTE_ARCHIVE};
}

bool RunningUnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

namespace {

std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  // Only Wine exports this function, so on Windows the result is empty and the link helpers give
  // up.
  if (!toUnix) return {};
  std::wstring wide(path.begin(), path.end());
  char* unix = toUnix(wide.c_str());
  if (!unix) return {};
  std::string result = unix;
  // Wine allocates the returned name on the process heap, so it is freed there and not with
  // free().
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// Starts a Unix program through Wine and waits a while for it; its end and
// exit code do not reach us.
bool RunUnix(std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION created{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created))
    return false;
  // The wait may time out after five seconds and its result is dropped. True therefore means only
  // that the program was started, and callers look in the folder for the outcome.
  WaitForSingleObject(created.hProcess, 5000);
  CloseHandle(created.hThread);
  CloseHandle(created.hProcess);
  return true;
}

}  // namespace

bool MakeUnixSymlink(const std::string& target, const std::string& folder, const std::string& name) {
  const std::string from = UnixPath(target), in = UnixPath(folder);
  if (from.empty() || in.empty()) return false;
  if (!RunUnix("Z:\\bin\\ln -s \"" + from + "\" \"" + in + "/" + name + "\"")) return false;
  // The link is looked for (listed even when it dangles).
  for (int tries = 0; tries < 100; ++tries, Sleep(50)) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\" + name).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      return true;
    }
  }
  return false;
}

void RemoveUnixSymlink(const std::string& folder, const std::string& name) {
  const std::string in = UnixPath(folder);
  if (in.empty() || !RunUnix("Z:\\bin\\rm -f \"" + in + "/" + name + "\"")) return;
  for (int tries = 0; tries < 100 && FileExists(folder + "\\" + name); ++tries) Sleep(50);
}

Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  // A xorshift state of zero would stay zero, so 1 is added: seed 0 starts at 1, becomes 0x42021
  // after one round and gives 0 as its first byte.
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

Bytes ProseText(std::size_t size) {
  static const char* const words[] = {"the ", "archive ", "holds ", "every ", "file ", "of ", "Tarn-Etc, ",
                                      "and ", "setup ", "restores ", "long ", "names.\r\n", "Version ", "2017 "};
  Bytes text;
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so the word is picked from bit
    // 16 upwards.
    std::string_view word = words[(state >> 16) % (sizeof words / sizeof *words)];
    text.insert(text.end(), word.begin(), word.end());
  }
  // The last word may overshoot and is cut, even in its middle, to give exactly size bytes.
  text.resize(size);
  return text;
}

tarn::DirectoryEntry EntryOf(const Bytes& archive, std::size_t index) {
  tarn::ArchiveHeader header = tarn::ParseArchiveHeader(archive.data());
  return tarn::ParseDirectoryEntry(archive.data() + header.DirectoryOffset + tarn::DirectoryEntrySize * index);
}

// Turns header, data, directory into header, directory, data. The data moves back by the
// directory's size, so each DataOffset grows by that amount; with three entries that is 3 *
// DirectoryEntrySize.
Bytes DirectoryFirst(const Bytes& archive) {
  tarn::ArchiveHeader header = tarn::ParseArchiveHeader(archive.data());
  const std::size_t directorySize = tarn::DirectoryEntrySize * header.EntryCount;
  Bytes out(tarn::ArchiveHeaderSize + directorySize);
  tarn::ArchiveHeader moved = header;
  moved.DirectoryOffset = tarn::ArchiveHeaderSize;
  tarn::SerializeArchiveHeader(moved, out.data());
  for (std::size_t i = 0; i < header.EntryCount; ++i) {
    tarn::DirectoryEntry entry = EntryOf(archive, i);
    entry.DataOffset += static_cast<std::uint32_t>(directorySize);
    tarn::SerializeDirectoryEntry(entry, out.data() + tarn::ArchiveHeaderSize + tarn::DirectoryEntrySize * i);
  }
  // Needs the old DirectoryOffset from header, not moved, as the end of the data. Bytes behind the
  // old directory are not carried over.
  out.insert(out.end(), archive.begin() + tarn::ArchiveHeaderSize, archive.begin() + header.DirectoryOffset);
  return out;
}

PositionRecorder::PositionRecorder() {
  static const char* const className = "TarnPositionRecorder";
  // A class name can be registered only once per process, so the static makes later recorders
  // reuse the first registration.
  static const ATOM registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    return RegisterClassA(&windowClass);
  }();
  (void)registered;
  window_ = CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                            this);
  Check(window_ != nullptr, "cannot create", "the position recorder");
}

// DestroyWindow works only on the thread that created the window, so the recorder must end on the
// thread that made it.
PositionRecorder::~PositionRecorder() { DestroyWindow(window_); }

LRESULT CALLBACK PositionRecorder::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    // Stores the this pointer given to CreateWindowExA. Messages that come before this one find
    // null, hence the test of self below.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PositionRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == PBM_SETPOS && self) {
    int position = static_cast<int>(wParam);
    // Recorded before the callback, which can thus see the new position in Positions().
    self->positions_.push_back(position);
    if (self->onPosition) self->onPosition(position);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace extraction_test
