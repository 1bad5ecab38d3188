/*
 * Keeps DLL loading to the system folder, for the process and for single libraries, probing
 * kernel32 for SetDefaultDllDirectories on each call and falling back to older means without it.
 */
#include "libraries.h"

#include <string>

namespace win {

namespace {

// Looked up by name: the function is missing on systems without the update
// that brought LOAD_LIBRARY_SEARCH_SYSTEM32.
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);

SetDefaultDllDirectoriesFunction FindSetDefaultDllDirectories() {
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (!kernel) return nullptr;
  return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
}

}  // namespace

void RestrictDllSearch() {
  SetDefaultDllDirectoriesFunction setDefault = FindSetDefaultDllDirectories();
  if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryA("");
}

HMODULE LoadSystemLibrary(const char* name) {
  // The function's presence shows that LoadLibraryExA knows the search flag too; without it the
  // full path is built by hand.
  if (FindSetDefaultDllDirectories()) return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  char folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(folder, sizeof folder);
  // A result of sizeof folder or more is the size needed: no path was written.
  if (n == 0 || n >= sizeof folder) return nullptr;
  std::string path(folder, n);
  if (path.back() != '\\') path += '\\';
  path += name;
  return LoadLibraryA(path.c_str());
}

}  // namespace win
