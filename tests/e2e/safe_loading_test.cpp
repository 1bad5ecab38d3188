// Safe library loading, in processes of their own started from a folder in
// which someone planted a DLL: after RestrictDllSearch and through
// LoadSystemLibrary the planted copy is never loaded, although an unguarded
// LoadLibraryA from the same folder loads it; the system's own libraries
// still load.
#include <gtest/gtest.h>

#include "driver.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(SafeLoading, APlantedLibraryLoadsOnlyWhenUnguarded) {
  struct Case {
    const char* mode;
    const char* library;
    DWORD exitCode;  // 0 loaded, 1 not
    bool planted;    // whether the planted copy ran
  };
  const Case cases[] = {
      {"plain", "tarnplant.dll", 0, true},  // the folder does plant it
      {"restricted", "tarnplant.dll", 1, false},
      {"system", "tarnplant.dll", 1, false},
      {"restricted", "shlwapi.dll", 0, false},
      {"system", "shlwapi.dll", 0, false},
  };
  e2e::Folder dist = e2e::Folder::Fresh("safe_loading");
  ASSERT_TRUE(CopyFileA(e2e::WindowsPath(PLANTED_DLL).c_str(), dist.File("tarnplant.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(e2e::WindowsPath(PLANTED_DLL).c_str(), dist.File("shlwapi.dll").c_str(), FALSE));
  ASSERT_TRUE(CopyFileA(e2e::WindowsPath(DLL_PROBE).c_str(), dist.File("probe.exe").c_str(), FALSE));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.library);
    DeleteFileA(dist.File("PLANTED.TXT").c_str());
    e2e::SetupProcess probe(dist.Path(), std::string(c.mode) + " " + c.library, "probe.exe");
    EXPECT_EQ(probe.WaitForExit(), c.exitCode);
    EXPECT_EQ(Exists(dist.File("PLANTED.TXT")), c.planted);
  }
}

TEST(SafeLoading, SetupStartsFromAFolderWithPlantedLibraries) {
  // The whole program with planted copies beside it: it runs as usual (here
  // to the fatal error of a missing VERSION.DAT) and none of them runs.
  e2e::Folder dist = e2e::Folder::Fresh("safe_loading_setup");
  dist.CopySetup();
  for (const char* name : {"tarnplant.dll", "shlwapi.dll", "uxtheme.dll", "version.dll", "comctl32.dll"})
    ASSERT_TRUE(CopyFileA(e2e::WindowsPath(PLANTED_DLL).c_str(), dist.File(name).c_str(), FALSE)) << name;
  e2e::SetupProcess setup(dist.Path(), "");
  HWND box = setup.WaitForWindow("Tarn-Etc Setup Error");
  ASSERT_NE(box, nullptr);
  e2e::PressButton(box, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 1u);
  EXPECT_FALSE(Exists(dist.File("PLANTED.TXT")));
}

}  // namespace
