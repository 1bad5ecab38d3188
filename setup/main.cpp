// setup.exe: the whole program lives in the tarn_setup library.
#include <windows.h>

#include "setup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { RunSetup(); }
