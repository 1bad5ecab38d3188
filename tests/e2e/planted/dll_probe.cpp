// Loads a library the way its first argument says and ends with 0 when it
// loaded, 1 when not: "plain" is an unguarded LoadLibraryA, "restricted"
// the same after the installer's RestrictDllSearch, "system" the installer's
// LoadSystemLibrary. The second argument names the library.
#include <windows.h>

#include <cstring>

#include "win/libraries.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HMODULE library = nullptr;
  if (std::strcmp(argv[1], "plain") == 0) {
    library = LoadLibraryA(argv[2]);
  } else if (std::strcmp(argv[1], "restricted") == 0) {
    win::RestrictDllSearch();
    library = LoadLibraryA(argv[2]);
  } else if (std::strcmp(argv[1], "system") == 0) {
    library = win::LoadSystemLibrary(argv[2]);
  } else {
    return 2;
  }
  return library ? 0 : 1;
}
