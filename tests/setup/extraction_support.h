// Support for the extraction and progress-dialog tests: message boxes
// answered by the test, process ends and raised errors turned into C++
// exceptions, temporary folders, files, archives and a window that records
// the progress positions it is sent.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "paxwriter.h"

namespace extraction_test {

using Bytes = std::vector<std::uint8_t>;

struct ShownBox {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT flags = 0;
};

// Thrown by the test's exit handler in place of ending the process.
struct ProcessExit {
  unsigned code;
};

// While it lives, every message box is recorded and answered by `answer`
// (IDOK by default), the orderly exit throws ProcessExit and a raised error
// is thrown as the win::Error itself. The answer must not throw.
class ScriptedBoxes {
 public:
  ScriptedBoxes();
  ~ScriptedBoxes();
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  const std::vector<ShownBox>& Shown() const { return shown_; }
  void Clear() { shown_.clear(); }
  void SetAnswer(std::function<int(const ShownBox&)> answer) { answer_ = std::move(answer); }

 private:
  static int Show(HWND owner, const char* text, const char* caption, UINT flags);
  std::vector<ShownBox> shown_;
  std::function<int(const ShownBox&)> answer_;
};

// The texts and flags of the common error box.
constexpr const char* ErrorCaption = "Tarn-Etc Setup Error";
constexpr UINT ErrorFlags = MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND;

// The system's text for `code` as the common helpers trim it.
std::string SystemText(DWORD code);

// A new empty folder under the temporary folder, removed with all it holds
// (read-only files included) when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder's path, without a trailing backslash.
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "\\" + std::string(name); }

 private:
  std::string path_;
};

void RemoveTree(const std::string& path);
void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes);
void WriteFileText(const std::string& path, std::string_view text);
Bytes ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Listing(const std::string& folder);

Bytes AsBytes(std::string_view text);
// Equal bytes, or where they first differ (instead of both whole).
testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected);
// The attributes that matter here: Wine reports every file as archived.
DWORD AttributesOf(const std::string& path);
// True under Wine, which cannot set a file's creation time.
bool RunningUnderWine();
// A Unix symbolic link `folder`\`name` to `target` (Windows paths), made by
// ln started through Wine: Wine's CreateSymbolicLink makes none, and shows
// such a link as the file it points to. `target` must exist (Wine does not
// list a dangling link). False when that is not possible.
bool MakeUnixSymlink(const std::string& target, const std::string& folder, const std::string& name);
// Removes such a link itself, by rm started through Wine: Wine's own calls
// would remove a folder the link points to, and see no dangling link.
void RemoveUnixSymlink(const std::string& folder, const std::string& name);
// Reproducible bytes of no particular structure.
Bytes Noise(std::size_t size, std::uint32_t seed);
// Text with the repetitions of a real text file.
Bytes ProseText(std::size_t size);

// 7 September 2017, 18:53:46.
constexpr tarn::DosDateTime SampleStamp{0x4B27, 0x96B7};

// The archive with its directory moved in front of the members' data, so
// that cutting the file short cuts the members, not the directory.
Bytes DirectoryFirst(const Bytes& archive);
// The entry of member `index` as the archive's directory holds it.
tarn::DirectoryEntry EntryOf(const Bytes& archive, std::size_t index);

// A top-level window (hidden) that records the PBM_SETPOS positions it is
// sent and can run a step of the test on each.
class PositionRecorder {
 public:
  PositionRecorder();
  ~PositionRecorder();
  PositionRecorder(const PositionRecorder&) = delete;
  PositionRecorder& operator=(const PositionRecorder&) = delete;
  HWND Window() const { return window_; }
  const std::vector<int>& Positions() const { return positions_; }
  void Clear() { positions_.clear(); }
  std::function<void(int)> onPosition;  // must not throw

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  std::vector<int> positions_;
};

}  // namespace extraction_test
