// Proves how a name in a prepared folder is written: an older file (a
// read-only one too, or one another program reads while sharing writing) is
// written in place; hard links and symbolic links pointing out of the folder
// lose the name to a new file, while the files they point to keep their
// content and attributes; a file held without sharing, a folder or a link
// that Windows will not let go keeps its name with the system's reason, and
// no scratch file stays behind; file identities tell one file from two.
// Test builds refuse, as Windows does, to replace a read-only file by a move
// (Wine gives way), and report the reparse points that Wine cannot make:
// junctions and symbolic links are taken over, other reparse points (cloud
// placeholders, deduplicated files) are written as ordinary files.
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

enum class Entry {
  None,
  File,
  ReadOnlyFile,
  HardLink,
  ReadOnlyHardLink,
  SymbolicLink,
  SymbolicLinkToReadOnly,
  DanglingLink,
  // Reparse points as Windows shows them, opened without following them.
  Junction,              // a folder with a mount point's tag
  FolderSymbolicLink,    // a folder with a symbolic link's tag
  WindowsSymbolicLink,   // a file with a symbolic link's tag
  CloudPlaceholder,      // an older file kept in the cloud
  DeduplicatedFile,      // an older file whose data deduplication keeps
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
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteFileText(outside, "outside");
    switch (entry) {
      case Entry::None: break;
      case Entry::File: WriteFileText(path, "older"); break;
      case Entry::ReadOnlyFile:
        WriteFileText(path, "older");
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        break;
      case Entry::ReadOnlyHardLink:
        SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_READONLY);
        [[fallthrough]];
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
      case Entry::Junction:
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
        ReportReparsePoint(path, IO_REPARSE_TAG_MOUNT_POINT);
        break;
      case Entry::FolderSymbolicLink:
        ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
        ReportReparsePoint(path, IO_REPARSE_TAG_SYMLINK);
        break;
      case Entry::WindowsSymbolicLink:
        WriteFileText(path, "older");
        ReportReparsePoint(path, IO_REPARSE_TAG_SYMLINK);
        break;
      case Entry::CloudPlaceholder:
        WriteFileText(path, "older");
        ReportReparsePoint(path, IO_REPARSE_TAG_CLOUD_6);
        break;
      case Entry::DeduplicatedFile:
        WriteFileText(path, "older");
        ReportReparsePoint(path, IO_REPARSE_TAG_DEDUP);
        break;
    }
  }
  void ReportReparsePoint(const std::string& path, DWORD tag) {
    reported.push_back(win::LookAt(path).identity);
    win::seam::ReportReparsePoint(reported.back(), tag);
  }
  // A file made later may get the number of one gone: nothing stays reported.
  void ForgetReparsePoints() {
    for (const win::FileIdentity& identity : reported) win::seam::ReportReparsePoint(identity, 0);
    reported.clear();
  }
  void TearDown() override {
    ForgetReparsePoints();
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  TempFolder temp;
  std::string folder, outside;
  std::vector<win::FileIdentity> reported;
};

struct WriteCase {
  const char* label;
  Entry entry;
  bool inPlace;  // the older file itself is written (its identity stays)
};

const WriteCase WriteCases[] = {
    {"no entry", Entry::None, false},
    {"an older file", Entry::File, true},
    {"a read-only, hidden older file", Entry::ReadOnlyFile, true},
    {"a hard link to a file outside", Entry::HardLink, false},
    {"a symbolic link to a file outside", Entry::SymbolicLink, false},
    {"a symbolic link to a read-only file outside", Entry::SymbolicLinkToReadOnly, false},
    {"a dangling symbolic link", Entry::DanglingLink, false},
    {"a junction", Entry::Junction, false},
    {"a folder's symbolic link", Entry::FolderSymbolicLink, false},
    {"a symbolic link as Windows shows it", Entry::WindowsSymbolicLink, false},
    {"a cloud placeholder", Entry::CloudPlaceholder, true},
    {"a deduplicated file", Entry::DeduplicatedFile, true},
};

TEST_F(Replacing, AnOlderFileIsWrittenInPlaceAndALinkIsTakenOver) {
  int n = 0;
  for (const WriteCase& c : WriteCases) {
    SCOPED_TRACE(c.label);
    const std::string name = "MEMBER" + std::to_string(++n) + ".DLL", path = folder + "\\" + name;
    Prepare(c.entry, name);
    if (IsSkipped()) return;
    const DWORD outsideAttributes = AttributesOf(outside);
    const win::FileIdentity before = win::LookAt(path).identity;
    {
      win::UniqueFile file = win::CreateMemberFile(folder + "\\", name);
      ASSERT_TRUE(file) << SystemText(GetLastError());
      DWORD done = 0;
      ASSERT_TRUE(WriteFile(file.get(), "member", 6, &done, nullptr));
    }
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), AsBytes("member")));
    EXPECT_EQ(AttributesOf(path) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_EQ(win::LookAt(path).identity == before, c.inPlace);
    EXPECT_FALSE(win::IsLinked(path));
    EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
    EXPECT_EQ(AttributesOf(outside), outsideAttributes);
    EXPECT_FALSE(win::IsSameFile(path, outside));
    ForgetReparsePoints();
    SetFileAttributesA(outside.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(outside.c_str());
  }
  // No scratch file is left behind.
  EXPECT_EQ(Listing(folder).size(), std::size(WriteCases));
}

// A reader that lets others read and write (a viewer, an indexer) does not
// keep the file from being updated; one that shares nothing does, and the
// system's reason is a sharing violation, which points the user at the
// program that holds the file.
TEST_F(Replacing, AFileInUseIsWrittenWhenItsReaderSharesWriting) {
  const struct {
    const char* name;
    DWORD sharing;
    DWORD error;  // 0: written
  } cases[] = {{"READ.TXT", FILE_SHARE_READ | FILE_SHARE_WRITE, 0},
               {"READDEL.TXT", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0},
               {"HELD.EXE", 0, ERROR_SHARING_VIOLATION},
               {"READONLY.EXE", FILE_SHARE_READ, ERROR_SHARING_VIOLATION}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "\\" + c.name;
    WriteFileText(path, "older");
    win::UniqueFile reader(CreateFileA(path.c_str(), GENERIC_READ, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader);
    SetLastError(0);
    win::UniqueFile file = win::CreateMemberFile(folder + "\\", c.name);
    EXPECT_EQ(static_cast<bool>(file), c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error) << SystemText(GetLastError());
    }
    DWORD done = 0;
    if (file) ASSERT_TRUE(WriteFile(file.get(), "member", 6, &done, nullptr));
    file.reset();
    reader.reset();
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), AsBytes(c.error == 0 ? "member" : "older")));
  }
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"HELD.EXE", "READ.TXT", "READDEL.TXT", "READONLY.EXE"}));
}

// What cannot lose its name keeps it, with the system's reason, and the
// scratch file made for the attempt is gone.
TEST_F(Replacing, WhatCannotBeReplacedKeepsItsName) {
  Prepare(Entry::ReadOnlyHardLink, "LINKED.DLL");  // Windows replaces no read-only file
  ASSERT_TRUE(CreateDirectoryA((folder + "\\DIR.TXT").c_str(), nullptr));
  for (const char* name : {"LINKED.DLL", "DIR.TXT"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_FALSE(win::CreateMemberFile(folder + "\\", name));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  }
  EXPECT_TRUE(win::IsSameFile(folder + "\\LINKED.DLL", outside));
  EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
  EXPECT_EQ(AttributesOf(outside), DWORD{FILE_ATTRIBUTE_READONLY});
  EXPECT_EQ(AttributesOf(folder + "\\DIR.TXT"), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"DIR.TXT", "LINKED.DLL"}));
}

TEST_F(Replacing, MoveReplacingPutsAFileOverAnotherName) {
  const struct {
    Entry entry;
    bool moved;
  } cases[] = {{Entry::ReadOnlyFile, true},
               {Entry::HardLink, true},
               {Entry::SymbolicLinkToReadOnly, true},
               {Entry::None, true},
               {Entry::Junction, true},  // the junction goes, not what it points to
               {Entry::WindowsSymbolicLink, true},
               {Entry::ReadOnlyHardLink, false}};  // as on Windows: the link's attributes are the outside file's
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.entry));
    Prepare(c.entry, "Long Name.txt");
    if (IsSkipped()) return;
    const DWORD outsideAttributes = AttributesOf(outside);
    WriteFileText(folder + "\\LONGNA~1.TXT", "new");
    EXPECT_EQ(win::MoveReplacing(folder + "\\LONGNA~1.TXT", folder + "\\Long Name.txt"), c.moved)
        << SystemText(GetLastError());
    if (c.moved) {
      EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Long Name.txt"}));
      EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\Long Name.txt"), AsBytes("new")));
    } else {
      EXPECT_EQ(Listing(folder), (std::vector<std::string>{"LONGNA~1.TXT", "Long Name.txt"}));
    }
    EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
    EXPECT_EQ(AttributesOf(outside), outsideAttributes);
    ForgetReparsePoints();
    for (const char* name : {"Long Name.txt", "LONGNA~1.TXT"}) {
      SetFileAttributesA((folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA((folder + "\\" + name).c_str());
    }
  }
  // A source that is not there leaves the target alone.
  WriteFileText(folder + "\\Kept.txt", "kept");
  EXPECT_FALSE(win::MoveReplacing(folder + "\\NONE.TXT", folder + "\\Kept.txt"));
  EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\Kept.txt"), AsBytes("kept")));
}

// Attributes change on the folder's own files alone.
TEST_F(Replacing, AttributesNeverChangeThroughALink) {
  for (Entry entry : {Entry::File, Entry::HardLink, Entry::SymbolicLink}) {
    SCOPED_TRACE(static_cast<int>(entry));
    Prepare(entry, "TOOL.EXE");
    if (IsSkipped()) return;
    const std::string path = folder + "\\TOOL.EXE";
    EXPECT_EQ(win::SetFileAttributesNoFollow(path, FILE_ATTRIBUTE_READONLY), entry == Entry::File);
    EXPECT_EQ(AttributesOf(outside), 0u);
    if (entry == Entry::File) {
      EXPECT_EQ(AttributesOf(path), DWORD{FILE_ATTRIBUTE_READONLY});
      EXPECT_TRUE(win::SetFileAttributesNoFollow(path, 0));
      EXPECT_EQ(AttributesOf(path), 0u);
    }
    DeleteFileA(path.c_str());
  }
}

// Only a symbolic link or a mount point points elsewhere; a reparse point
// of another kind is the file itself.
TEST_F(Replacing, OnlySymbolicLinksAndMountPointsAreLinks) {
  const struct {
    Entry entry;
    bool linked;
  } cases[] = {{Entry::Junction, true},          {Entry::FolderSymbolicLink, true},
               {Entry::WindowsSymbolicLink, true}, {Entry::CloudPlaceholder, false},
               {Entry::DeduplicatedFile, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.entry));
    const std::string name = "POINT" + std::to_string(++n), path = folder + "\\" + name;
    Prepare(c.entry, name);
    const win::Entry seen = win::LookAt(path);
    EXPECT_TRUE(seen.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(seen.linked, c.linked);
    EXPECT_EQ(win::IsLinked(path), c.linked);
    // An ordinary file takes attributes; nothing changes through a link.
    EXPECT_EQ(win::SetFileAttributesNoFollow(path, FILE_ATTRIBUTE_READONLY), !c.linked);
    EXPECT_EQ(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, c.linked ? 0u : DWORD{FILE_ATTRIBUTE_READONLY});
  }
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
  EXPECT_FALSE(win::IsLinked(folder + "\\b.txt"));  // another case is no link
  EXPECT_FALSE(win::IsLinked(folder + "\\NONE.TXT"));
}

}  // namespace
