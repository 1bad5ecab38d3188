// Proves that a name in a prepared folder is taken over by a new file and
// never written through: older files (read-only ones too), hard links and
// symbolic links pointing out of the folder lose the name, while the files
// they point to keep their content and attributes; a file in use or a
// folder keeps its name; file identities tell one file from two.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "extraction_support.h"
#include "win/handles.h"
#include "win/replace.h"

namespace {

using namespace extraction_test;

const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

enum class Entry { None, File, ReadOnlyFile, HardLink, SymbolicLink, SymbolicLinkToReadOnly, DanglingLink };

struct Case {
  const char* label;
  Entry entry;
};

class Replacing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = temp / "dest";
    outside = temp / "outside.txt";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  }
  // Puts `entry` under `name` in the folder; outside.txt holds "outside".
  void Prepare(Entry entry, const std::string& name) {
    const std::string path = folder + "\\" + name;
    WriteFileText(outside, "outside");
    switch (entry) {
      case Entry::None: break;
      case Entry::File: WriteFileText(path, "older"); break;
      case Entry::ReadOnlyFile:
        WriteFileText(path, "older");
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        break;
      case Entry::HardLink: ASSERT_TRUE(CreateHardLinkA(path.c_str(), outside.c_str(), nullptr)); break;
      case Entry::SymbolicLinkToReadOnly:
        SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_READONLY);
        [[fallthrough]];
      case Entry::SymbolicLink:
        if (!MakeUnixSymlink(outside, folder, name)) GTEST_SKIP() << "no Unix symbolic links here";
        break;
      case Entry::DanglingLink:
        // Made to a file that then goes: Wine does not list a dangling link.
        WriteFileText(temp / "gone.txt", "gone");
        if (!MakeUnixSymlink(temp / "gone.txt", folder, name)) GTEST_SKIP() << "no Unix symbolic links here";
        DeleteFileA((temp / "gone.txt").c_str());
        break;
    }
  }
  void TearDown() override { SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL); }

  TempFolder temp;
  std::string folder, outside;
};

const Case Cases[] = {
    {"no entry", Entry::None},
    {"an older file", Entry::File},
    {"a read-only, hidden older file", Entry::ReadOnlyFile},
    {"a hard link to a file outside", Entry::HardLink},
    {"a symbolic link to a file outside", Entry::SymbolicLink},
    {"a symbolic link to a read-only file outside", Entry::SymbolicLinkToReadOnly},
    {"a dangling symbolic link", Entry::DanglingLink},
};

TEST_F(Replacing, CreateReplacingTakesTheNameAndNeverWritesThroughIt) {
  int n = 0;
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "MEMBER" + std::to_string(++n) + ".DLL";
    Prepare(c.entry, name);
    if (IsSkipped()) return;
    const DWORD outsideAttributes = AttributesOf(outside);
    {
      win::UniqueFile file = win::CreateReplacing(folder + "\\", name);
      ASSERT_TRUE(file) << SystemText(GetLastError());
      DWORD done = 0;
      ASSERT_TRUE(WriteFile(file.get(), "member", 6, &done, nullptr));
    }
    EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\" + name), AsBytes("member")));
    EXPECT_EQ(AttributesOf(folder + "\\" + name) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
    EXPECT_EQ(AttributesOf(outside), outsideAttributes);
    EXPECT_FALSE(win::IsSameFile(folder + "\\" + name, outside));
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(outside.c_str());
  }
  // No scratch file is left behind.
  EXPECT_EQ(Listing(folder).size(), std::size(Cases));
}

TEST_F(Replacing, AFileInUseOrAFolderKeepsItsName) {
  WriteFileText(folder + "\\HELD.EXE", "held");
  win::UniqueFile held(
      CreateFileA((folder + "\\HELD.EXE").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  ASSERT_TRUE(CreateDirectoryA((folder + "\\DIR.TXT").c_str(), nullptr));
  for (const char* name : {"HELD.EXE", "DIR.TXT"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_FALSE(win::CreateReplacing(folder + "\\", name));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_FALSE(SystemText(GetLastError()).empty());
  }
  held.reset();
  EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\HELD.EXE"), AsBytes("held")));
  EXPECT_EQ(AttributesOf(folder + "\\DIR.TXT"), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"DIR.TXT", "HELD.EXE"}));
}

TEST_F(Replacing, MoveReplacingPutsAFileOverAnotherName) {
  for (Entry entry : {Entry::ReadOnlyFile, Entry::HardLink, Entry::None}) {
    SCOPED_TRACE(static_cast<int>(entry));
    Prepare(entry, "Long Name.txt");
    WriteFileText(folder + "\\LONGNA~1.TXT", "new");
    ASSERT_TRUE(win::MoveReplacing(folder + "\\LONGNA~1.TXT", folder + "\\Long Name.txt"));
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Long Name.txt"}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\Long Name.txt"), AsBytes("new")));
    EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
    SetFileAttributesA((folder + "\\Long Name.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA((folder + "\\Long Name.txt").c_str());
  }
  // A source that is not there leaves the target alone.
  WriteFileText(folder + "\\Kept.txt", "kept");
  EXPECT_FALSE(win::MoveReplacing(folder + "\\NONE.TXT", folder + "\\Kept.txt"));
  EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\Kept.txt"), AsBytes("kept")));
}

TEST_F(Replacing, IdentitiesTellOneFileFromTwo) {
  WriteFileText(folder + "\\A.TXT", "same");
  WriteFileText(folder + "\\B.TXT", "same");
  ASSERT_TRUE(CreateHardLinkA((folder + "\\A2.TXT").c_str(), (folder + "\\A.TXT").c_str(), nullptr));
  EXPECT_TRUE(win::IsSameFile(folder + "\\A.TXT", folder + "\\A.TXT"));
  EXPECT_TRUE(win::IsSameFile(folder + "\\A.TXT", folder + "\\a.txt"));  // names ignore case
  EXPECT_TRUE(win::IsSameFile(folder + "\\A.TXT", folder + "\\A2.TXT"));
  EXPECT_FALSE(win::IsSameFile(folder + "\\A.TXT", folder + "\\B.TXT"));
  EXPECT_FALSE(win::IsSameFile(folder + "\\A.TXT", folder + "\\NONE.TXT"));
  EXPECT_FALSE(win::IsSameFile(folder + "\\NONE.TXT", folder + "\\NONE.TXT"));

  EXPECT_TRUE(win::IsLinked(folder + "\\A.TXT"));  // two names now
  EXPECT_FALSE(win::IsLinked(folder + "\\B.TXT"));
  EXPECT_FALSE(win::IsLinked(folder + "\\NONE.TXT"));
}

}  // namespace
