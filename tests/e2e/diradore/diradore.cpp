// A stand-in for the product's own diradore.exe, which the installer starts
// for the product's set-up: it appends how it was started (its whole command
// line and its working directory) to "diradore.log" in its own folder, then
// ends with exit code 0.
#include <windows.h>

#include <string>

namespace {

std::string OwnFolder() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The record is written at the very end, after a pause, so that whoever
  // started the program finds it only by waiting for the program's end.
  Sleep(300);
  char directory[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(MAX_PATH, directory);
  std::string record = std::string("command: ") + GetCommandLineA() + "\r\ndirectory: " + directory + "\r\n";
  HANDLE log = CreateFileA((OwnFolder() + "diradore.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(log);
  }
  return 0;
}
