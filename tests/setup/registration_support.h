// Small helpers shared by the tests of the run's last steps: message boxes
// answered from a script and recorded, build paths as Windows paths, and
// scratch folders.
#pragma once

#include <windows.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "win/messagebox.h"

namespace regtest {

struct Box {
  HWND owner;
  std::string text;
  std::string caption;
  UINT flags;
};

// Records every box and answers it with the next scripted answer (IDNO when
// the script has run out). Installed for the life of the object.
class ScriptedBoxes {
 public:
  explicit ScriptedBoxes(std::deque<int> answers = {}) {
    answers_ = std::move(answers);
    shown_.clear();
    onShow_ = nullptr;
    previous_ = win::SetMessageBoxFunction(&Show);
  }
  ~ScriptedBoxes() { win::SetMessageBoxFunction(previous_); }
  ScriptedBoxes(const ScriptedBoxes&) = delete;
  ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

  const std::vector<Box>& shown() const { return shown_; }
  // Called as each box appears, to look at the world at that moment.
  void OnShow(void (*callback)()) { onShow_ = callback; }

 private:
  static int Show(HWND owner, const char* text, const char* caption, UINT flags) {
    shown_.push_back(Box{owner, text, caption, flags});
    if (onShow_) onShow_();
    if (answers_.empty()) return IDNO;
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  static inline std::deque<int> answers_;
  static inline std::vector<Box> shown_;
  static inline void (*onShow_)() = nullptr;
  win::MessageBoxFunction previous_;
};

// A path of the build machine as this Windows process sees it: Wine maps the
// Unix root to drive Z:.
inline std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

inline std::string BuildPath(const std::string& relative) {
  return WindowsPath(std::string(TARN_BINARY_DIR) + "/" + relative);
}

// A fresh folder under the temporary folder, removed with everything in it
// when the object ends. Its name holds a blank, as users' folders do.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + name + " " + std::to_string(GetCurrentProcessId());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Without a trailing backslash.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

inline std::string ReadFile(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(file);
  return text;
}

}  // namespace regtest
