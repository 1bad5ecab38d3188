// Whole Icon Only runs of setup.exe end at the shortcuts: the Start-menu
// shortcut "Tarn-Etc\Tarn-Etc for <year>.lnk" points at the chosen folder's
// diradore.exe, the desktop question comes only when the run is no update,
// no uninstall entry is written, and the run ends with exit code 0.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <optional>
#include <string>

#include "driver.h"
#include "win/comptr.h"

namespace {

constexpr int IdcIconOnly = 104;  // the destination dialog's "Icon &Only"
constexpr const char* ShortcutName = "Tarn-Etc for 2017.lnk";

std::string FolderPath(int csidl) {
  char path[MAX_PATH + 1] = {};
  SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE);
  return std::string(path) + "\\";
}

struct Shortcut {
  bool loaded = false;
  std::string path, directory;
};

Shortcut ReadShortcut(const std::string& file) {
  Shortcut shortcut;
  win::ComPtr<IShellLinkA> link;
  win::ComPtr<IPersistFile> persist;
  std::wstring wide(file.begin(), file.end());
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, persist.put_void())) ||
      FAILED(persist->Load(wide.c_str(), STGM_READ)))
    return shortcut;
  char text[MAX_PATH + 1] = {};
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  shortcut.path = text;
  text[0] = 0;
  link->GetWorkingDirectory(text, MAX_PATH);
  shortcut.directory = text;
  shortcut.loaded = true;
  return shortcut;
}

bool UninstallEntryExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarn-Etc for 2017",
                    0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

class ShortcutsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    startMenuLink_ = FolderPath(CSIDL_COMMON_PROGRAMS) + "Tarn-Etc\\" + ShortcutName;
    desktopLink_ = FolderPath(CSIDL_COMMON_DESKTOPDIRECTORY) + ShortcutName;
    RemoveShortcuts();
  }
  void TearDown() override {
    RemoveShortcuts();
    CoUninitialize();
  }
  void RemoveShortcuts() const {
    DeleteFileA(startMenuLink_.c_str());
    DeleteFileA(desktopLink_.c_str());
  }
  static bool Exists(const std::string& file) { return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // Lays out a distribution and an installed copy of 2017, starts the
  // setup with the destination proposed and chooses Icon Only.
  void StartIconOnlyRun(const std::string& name, const std::string& extraArguments) {
    dist_.emplace(e2e::Folder::Fresh(name + "_dist"));
    installed_.emplace(e2e::Folder::Fresh(name + "_installed"));
    dist_->CopySetup();
    dist_->Write("VERSION.DAT", "2017\r\n3\r\n12\r\n");
    installed_->Write("VERSION.DAT", "2017\r\n3\r\n12\r\n");
    installed_->Write("SETUP.DAT", "");  // the mark of an installed copy
    setup_.emplace(dist_->Path(), "\"/D=" + installed_->Path() + "\\\"" + extraArguments);
    HWND dialog = setup_->WaitForWindow("Tarn-Etc Setup");
    ASSERT_NE(dialog, nullptr) << "the destination dialog did not appear";
    e2e::PressButton(dialog, IdcIconOnly);
    ASSERT_TRUE(e2e::WaitUntilGone(dialog)) << e2e::DescribeWindow(dialog);
  }

  std::string startMenuLink_, desktopLink_;
  std::optional<e2e::Folder> dist_, installed_;
  std::optional<e2e::SetupProcess> setup_;
};

TEST_F(ShortcutsRun, AFreshRunAsksAboutTheDesktopAndSavesBothOnYes) {
  StartIconOnlyRun("shortcuts_fresh", "");
  HWND question = setup_->WaitForWindow("Tarn-Etc Setup");
  ASSERT_NE(question, nullptr) << "no desktop question";
  EXPECT_EQ(e2e::MessageBoxText(question), "Would you like to add a shortcut to your Desktop");
  // The Start-menu shortcut is there before the answer.
  EXPECT_TRUE(Exists(startMenuLink_));
  ASSERT_TRUE(e2e::PressButtonByText(question, "&Yes")) << e2e::DescribeWindow(question);
  EXPECT_EQ(setup_->WaitForExit(), 0u);

  for (const std::string& file : {startMenuLink_, desktopLink_}) {
    Shortcut shortcut = ReadShortcut(file);
    ASSERT_TRUE(shortcut.loaded) << file;
    EXPECT_EQ(shortcut.path, installed_->File("diradore.exe"));
    EXPECT_EQ(shortcut.directory, installed_->Path() + "\\");  // as typed, backslash and all
  }
  EXPECT_FALSE(UninstallEntryExists());
}

TEST_F(ShortcutsRun, AnUpdateRunSavesTheStartMenuShortcutWithoutAsking) {
  StartIconOnlyRun("shortcuts_update", " /U");
  EXPECT_EQ(setup_->WaitForExit(), 0u);
  EXPECT_TRUE(ReadShortcut(startMenuLink_).loaded);
  EXPECT_FALSE(Exists(desktopLink_));
}

}  // namespace
