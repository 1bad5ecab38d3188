// Proves that a folder the installer creates is handed the protected access
// list (SYSTEM, Administrators and the running user in full, Users read and
// execute, nothing from the parent) at its creation, that an existing folder
// is left alone, and that nothing is created when the list cannot be built.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folder_watch.h"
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
  const win::FolderAccess access;
  ASSERT_TRUE(access);
  SECURITY_ATTRIBUTES attributes = access.Attributes();
  EXPECT_EQ(attributes.nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_FALSE(attributes.bInheritHandle);
  EXPECT_EQ(tarntest::DescriptorText(attributes.lpSecurityDescriptor), tarntest::ExpectedFolderAccess());
}

TEST_F(ScratchFolder, NewFolderIsCreatedWithTheListAndAnExistingOneIsLeftAlone) {
  const std::string folder = root_ + "\\new";
  const win::FolderAccess access;
  tarntest::FolderCreationWatch watch;

  EXPECT_TRUE(win::CreateProtectedFolder(folder, access));
  EXPECT_TRUE(FolderExists(folder));

  SetLastError(0);
  EXPECT_FALSE(win::CreateProtectedFolder(folder, access));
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
    const win::FolderAccess access;
    EXPECT_EQ(GetLastError(), error);
    EXPECT_FALSE(access);
    EXPECT_FALSE(win::CreateProtectedFolder(folder, access));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_TRUE(watch.calls.empty());
  EXPECT_FALSE(FolderExists(folder));
}

}  // namespace
