// Small file helpers for the tests under Wine.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "util.h"

namespace tarntest {

inline void WriteTextFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string CurrentDirectory() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// Whether the runner mapped the drive letter (see with_test_drives.sh).
inline bool TestDriveReady(char letter) {
  const char* ready = std::getenv("TARN_TEST_DRIVES");
  return ready != nullptr && std::string(ready).find(letter) != std::string::npos;
}

// VERSION.DAT beside the test program, which stands in for the setup program.
class SetupVersionFile {
 public:
  explicit SetupVersionFile(const std::string& content) : path_(SetupDir() + "VERSION.DAT") {
    WriteTextFile(path_, content);
  }
  ~SetupVersionFile() { DeleteFileA(path_.c_str()); }
  SetupVersionFile(const SetupVersionFile&) = delete;
  SetupVersionFile& operator=(const SetupVersionFile&) = delete;

 private:
  std::string path_;
};

}  // namespace tarntest
