// setup.exe: the whole program lives in the tarn_setup library.
#include <windows.h>

#include "setup.h"
#include "util.h"
#include "win/libraries.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Before any library is loaded: never one planted beside setup.exe.
  win::RestrictDllSearch();
  // The module initialisations, before the driver's first step.
  InitializeUtil();
  RunSetup();
}
