// A stand-in for the product's own diradore.exe, which the installer starts
// for the product's set-up: it appends how it was started (its whole command
// line and its working directory) to "diradore.log" in its own folder, and
// what the installer had registered by then (the product's uninstall keys
// and Start-menu shortcuts) to "diradore.seen", then ends with exit code 0.
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>

namespace {

// Room for paths of 259 characters in bytes of any code page (a UTF-8
// character takes up to 4).
constexpr DWORD PathRoom = 4 * MAX_PATH;

std::string OwnFolder() {
  char path[PathRoom + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, PathRoom);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

void Append(const std::string& name, const std::string& text) {
  HANDLE file = CreateFileA((OwnFolder() + name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// The product's uninstall keys (in the 32-bit view, where the installer
// writes) and the shortcuts in its Start-menu folder, one a line.
std::string Registrations() {
  std::string lines = "while running:\r\n";
  HKEY uninstall = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                    KEY_READ | KEY_WOW64_32KEY, &uninstall) == ERROR_SUCCESS) {
    char name[256];
    DWORD size = sizeof name;
    for (DWORD i = 0; RegEnumKeyExA(uninstall, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name) {
      if (std::strncmp(name, "Tarn-Etc", 8) == 0) lines += std::string("uninstall key: ") + name + "\r\n";
    }
    RegCloseKey(uninstall);
  }
  char programs[MAX_PATH + 1] = {};
  if (SHGetSpecialFolderPathA(nullptr, programs, CSIDL_COMMON_PROGRAMS, FALSE)) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(programs) + "\\Tarn-Etc\\*.lnk").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do lines += std::string("shortcut: ") + found.cFileName + "\r\n";
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }
  return lines;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The records are written at the very end, after a pause, so that whoever
  // started the program finds them only by waiting for the program's end,
  // and so that an installer that went on meanwhile would be seen at it.
  Sleep(300);
  char directory[PathRoom + 1] = {};
  GetCurrentDirectoryA(PathRoom, directory);
  Append("diradore.seen", Registrations());
  Append("diradore.log", std::string("command: ") + GetCommandLineA() + "\r\ndirectory: " + directory + "\r\n");
  return 0;
}
