// Whole runs of setup.exe from a folder in which someone planted a
// shlwapi.dll: the installer never loads it, although an unguarded program
// started from the same folder does.
#include <gtest/gtest.h>

#include <string>

#include "driver.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Wine's settings for one program, by file name.
const char* const AppDefaults = "Software\\Wine\\AppDefaults\\";
const char* const Programs[] = {"setup.exe", "plain_loader.exe"};

// Has Wine prefer a shlwapi.dll from disk over its own for the two programs,
// as Windows would for a library it does not pin to the system folder; the
// settings go again afterwards.
class PlantedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : Programs) {
      HKEY key = nullptr;
      std::string path = std::string(AppDefaults) + program + "\\DllOverrides";
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegSetValueExA(key, "shlwapi", 0, REG_SZ, reinterpret_cast<const BYTE*>("native,builtin"), 15);
      RegCloseKey(key);
    }
  }
  void TearDown() override {
    for (const char* program : Programs)
      RegDeleteTreeA(HKEY_CURRENT_USER, (std::string(AppDefaults) + program).c_str());
  }

  // A distribution folder with the planted DLL and `program` in it.
  e2e::Folder Lay(const std::string& name) {
    e2e::Folder dist = e2e::Folder::Fresh(name);
    dist.CopySetup();
    EXPECT_TRUE(CopyFileA(e2e::WindowsPath(PLANTED_DLL).c_str(), dist.File("shlwapi.dll").c_str(), FALSE));
    EXPECT_TRUE(CopyFileA(e2e::WindowsPath(PLAIN_LOADER).c_str(), dist.File("plain_loader.exe").c_str(), FALSE));
    return dist;
  }
};

TEST_F(PlantedLibrary, AnUnguardedProgramLoadsIt) {
  // Proves that the folder would plant the library, so the next test means something.
  e2e::Folder dist = Lay("planted_control");
  e2e::SetupProcess loader(dist.Path(), "", "plain_loader.exe");
  EXPECT_EQ(loader.WaitForExit(), 0u);
  EXPECT_TRUE(Exists(dist.File("PLANTED.TXT")));
}

TEST_F(PlantedLibrary, SetupNeverLoadsIt) {
  e2e::Folder dist = Lay("planted_setup");
  // No VERSION.DAT: the run ends at the fatal error box, after the start-up
  // has looked up the auto-completion entry point.
  e2e::SetupProcess setup(dist.Path(), "");
  HWND box = setup.WaitForWindow("Tarn-Etc Setup Error");
  ASSERT_NE(box, nullptr);
  e2e::PressButton(box, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 1u);
  EXPECT_FALSE(Exists(dist.File("PLANTED.TXT")));
}

}  // namespace
