// Proves that a folder the installer creates on a local drive is handed the
// protected access list (SYSTEM, Administrators and the running user in
// full, Users read and execute, nothing from the parent) at its creation,
// and on a network drive none (it inherits the share's); that an existing
// folder is left alone, and that nothing is created when the list cannot be
// built.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "UKind.h"
#include "boxscript.h"
#include "folder_watch.h"
#include "util.h"
#include "validate.h"
#include "win/folderaccess.h"

namespace {

const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

using tarntest::FolderCreation;

bool FolderExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A scratch folder in the temporary folder, removed afterwards.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH + 1];
    GetTempPathA(sizeof temp, temp);
    root_ = std::string(temp) + "tarn_folderaccess_" + std::to_string(GetCurrentProcessId());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  std::string root_;
};

TEST(FolderAccess, IsTheProtectedListForSystemAdministratorsTheUserAndUsers) {
  ASSERT_EQ(tarntest::UserSidText().rfind("S-1-5-", 0), 0u) << tarntest::UserSidText();
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  ASSERT_NE(GetDriveTypeA(std::string(temp, 3).c_str()), static_cast<UINT>(DRIVE_REMOTE)) << temp;
  const win::FolderAccess access(temp);
  EXPECT_FALSE(access.Inherited());
  ASSERT_TRUE(access);
  SECURITY_ATTRIBUTES attributes = access.Attributes();
  EXPECT_EQ(attributes.nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(attributes.bInheritHandle);
  EXPECT_EQ(tarntest::DescriptorText(attributes.lpSecurityDescriptor), tarntest::ExpectedFolderAccess());
}

TEST_F(ScratchFolder, NewFolderIsCreatedWithTheListAndAnExistingOneIsLeftAlone) {
  const std::string folder = root_ + "\\new";
  const win::FolderAccess access(folder);
  tarntest::FolderCreationWatch watch;

  EXPECT_TRUE(win::CreateFolder(folder, access));
  EXPECT_TRUE(FolderExists(folder));

  SetLastError(0);
  EXPECT_FALSE(win::CreateFolder(folder, access));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  const std::string expected = tarntest::ExpectedFolderAccess();
  EXPECT_EQ(watch.calls,
            (std::vector<FolderCreation>{{folder, expected, false, true}, {folder, expected, false, false}}));
}

TEST_F(ScratchFolder, NothingIsCreatedWhenTheListCannotBeBuilt) {
  const std::string folder = root_ + "\\new";
  tarntest::FolderCreationWatch watch;
  for (DWORD error : {static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), static_cast<DWORD>(ERROR_ACCESS_DENIED)}) {
    tarntest::FolderAccessFailure failure(error);
    const win::FolderAccess access(folder);
    EXPECT_EQ(GetLastError(), error);
    EXPECT_FALSE(access);
    EXPECT_FALSE(win::CreateFolder(folder, access));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_TRUE(watch.calls.empty());
  EXPECT_FALSE(FolderExists(folder));
}

// The destination's missing folders on each drive of a Wine drive layout
// (with_drive_types.sh), created through validation. GetDriveTypeA's
// documentation: DRIVE_REMOTE for a remote (network) drive, the root given
// with its trailing backslash; CreateDirectory's: without security
// attributes the folder gets a default descriptor whose entries are
// inherited from its parent. So on a network drive the folders get no
// descriptor, on a local fixed or removable drive the protected list.
TEST(FolderAccess, FollowsTheDriveTypeOfTheDestination) {
  const char* layout = std::getenv("TARN_DRIVE_LAYOUT");
  if (!layout) GTEST_SKIP() << "no drive layout (run through with_drive_types.sh)";
  const HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4711));
  int drives = 0;
  for (char letter : {'A', 'D', 'E', 'F'}) {
    const std::string root = std::string(1, letter) + ":\\";
    const UINT type = GetDriveTypeA(root.c_str());
    if (type != DRIVE_REMOTE && type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
    ++drives;
    SCOPED_TRACE(root + " of type " + std::to_string(type) + " in layout " + layout);
    const std::string base = root + "tarn_access", path = base + "\\a\\b";
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
    {
      tarntest::FolderCreationWatch watch;
      tarntest::BoxScript script({IDYES});
      InstallKind = Unset;
      EXPECT_TRUE(ValidateDestination(owner, path, false));
      EXPECT_EQ(script.shown(), std::vector<tarntest::Box>{tarntest::Question(
                                    owner, "The directory you selected does not exist.\r\r" + path +
                                               "\\\r\rDo you wish to create it?")});
      const std::string access = type == DRIVE_REMOTE ? "" : tarntest::ExpectedFolderAccess();
      EXPECT_EQ(watch.calls, (std::vector<FolderCreation>{
                                 {base, access, false, true}, {base + "\\a", access, false, true}, {path, access, false, true}}));
      EXPECT_TRUE(FolderExists(path));
    }
    SetCurrentDirectoryA(SetupDir().c_str());
    InstallKind = Unset;
    std::filesystem::remove_all(base, ignored);
  }
  EXPECT_GT(drives, 0) << "no fixed, removable or network drive among A:, D:, E:, F:";
}

}  // namespace
