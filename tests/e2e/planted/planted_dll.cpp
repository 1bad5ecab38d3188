// A stand-in for a DLL that someone planted beside a program (copied in under
// the name of the library it poses as): when a process loads it, it leaves
// PLANTED.TXT beside itself.
#include <windows.h>

#include <string>

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(self, path, sizeof path);
  std::string marker(path, n);
  marker.resize(marker.find_last_of('\\') + 1);
  marker += "PLANTED.TXT";
  HANDLE file = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return TRUE;
}

// The entry point the installer looks up, so the planted copy would pass.
extern "C" __declspec(dllexport) HRESULT WINAPI SHAutoComplete(HWND, DWORD) { return S_OK; }
