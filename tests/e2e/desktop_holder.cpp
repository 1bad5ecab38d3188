// Holds the Wine desktop of the test prefix open while a whole suite runs.
// Left alone, Wine closes the desktop (and its explorer process) shortly after
// the last program using it ends, so between two test programs it is closed
// and opened again; a setup.exe that starts at that moment can find no
// desktop for its first window. ./run test starts this before the suite,
// waits for its "ready" and ends it after.
#include <windows.h>

#include <cstdio>

int main() {
  GetDesktopWindow();  // attaches this process to the desktop, opening it if need be
  std::puts("ready");
  std::fflush(stdout);
  Sleep(INFINITE);
}
