// Loads shlwapi.dll the unguarded way (search from the program's folder), to
// show that a planted copy is found where the installer must not find it.
#include <windows.h>

int main() { return LoadLibraryA("shlwapi.dll") ? 0 : 1; }
