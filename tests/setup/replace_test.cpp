// Proves how a name in a prepared folder is written: an older file (a
// read-only one too, or one another program reads while sharing writing) is
// written in place, also in a folder that lets files be changed but not
// added; hard links (read-only ones too) and symbolic links pointing out of
// the folder lose the name to a new file, while the files they point to keep
// their content and attributes; what the name holds is looked at again on
// the handle that writes, so a link put in its place meanwhile is taken over;
// a file held without sharing, one whose deletion is pending, a folder or a
// link that Windows will not let go keeps its name with the system's reason,
// and no scratch file stays behind; a folder link goes without its target;
// file identities tell one file from two. Test builds refuse, as Windows
// does, to replace a read-only file by a move (Wine gives way), and report
// what Wine cannot show (setup/win/replace.h): every name-surrogate reparse
// point (junctions, symbolic links, WSL and container links) and one whose
// tag cannot be read is taken over, other reparse points (cloud placeholders,
// deduplicated and compressed files) are written as ordinary files.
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
  WslSymbolicLink,       // a file with the tag of a link made in WSL
  ContainerLink,         // a file with the tag of a container's link
  UnreadableTag,         // a reparse point whose tag cannot be read
  CloudPlaceholder,      // an older file kept in the cloud
  DeduplicatedFile,      // an older file whose data deduplication keeps
  CompressedFile,        // an older file that compact /exe compressed (WOF)
};

constexpr DWORD WslSymbolicLinkTag = 0xA000001D;  // IO_REPARSE_TAG_LX_SYMLINK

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
      case Entry::WslSymbolicLink: ReportFile(path, WslSymbolicLinkTag); break;
      case Entry::ContainerLink: ReportFile(path, IO_REPARSE_TAG_GLOBAL_REPARSE); break;
      case Entry::UnreadableTag: ReportFile(path, win::seam::UnreadableTag); break;
      case Entry::CloudPlaceholder: ReportFile(path, IO_REPARSE_TAG_CLOUD_6); break;
      case Entry::DeduplicatedFile: ReportFile(path, IO_REPARSE_TAG_DEDUP); break;
      case Entry::CompressedFile: ReportFile(path, IO_REPARSE_TAG_WOF); break;
    }
  }
  // An older file reported as a reparse point with `tag`.
  void ReportFile(const std::string& path, DWORD tag) {
    WriteFileText(path, "older");
    ReportReparsePoint(path, tag);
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
    {"a read-only hard link to a file outside", Entry::ReadOnlyHardLink, false},
    {"a symbolic link to a file outside", Entry::SymbolicLink, false},
    {"a symbolic link to a read-only file outside", Entry::SymbolicLinkToReadOnly, false},
    {"a dangling symbolic link", Entry::DanglingLink, false},
    {"a junction", Entry::Junction, false},
    {"a folder's symbolic link", Entry::FolderSymbolicLink, false},
    {"a symbolic link as Windows shows it", Entry::WindowsSymbolicLink, false},
    {"a WSL symbolic link", Entry::WslSymbolicLink, false},
    {"a container's link", Entry::ContainerLink, false},
    {"a reparse point whose tag cannot be read", Entry::UnreadableTag, false},
    {"a cloud placeholder", Entry::CloudPlaceholder, true},
    {"a deduplicated file", Entry::DeduplicatedFile, true},
    {"a compressed file", Entry::CompressedFile, true},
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
// scratch file made for the attempt is gone. A file whose deletion is
// pending cannot be opened (access denied): that is no sign of a name free
// to be taken over.
TEST_F(Replacing, WhatCannotBeReplacedKeepsItsName) {
  ASSERT_TRUE(CreateDirectoryA((folder + "\\DIR.TXT").c_str(), nullptr));
  WriteFileText(folder + "\\PENDING.DLL", "older");
  const win::FileIdentity pending = win::LookAt(folder + "\\PENDING.DLL").identity;
  win::seam::ReportDeletePending(pending, true);
  for (const char* name : {"DIR.TXT", "PENDING.DLL"}) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_FALSE(win::CreateMemberFile(folder + "\\", name));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  }
  win::seam::ReportDeletePending(pending, false);
  EXPECT_EQ(win::LookAt(folder + "\\PENDING.DLL").identity, pending);
  EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\PENDING.DLL"), AsBytes("older")));
  EXPECT_EQ(AttributesOf(folder + "\\DIR.TXT"), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"DIR.TXT", "PENDING.DLL"}));
}

// A folder whose access list lets files be changed but not added answers
// CREATE_NEW with access denied, also for a name that is there: an older
// file is written in place all the same, while a free name or a link, which
// need a new file, keep things as they are with that reason.
TEST_F(Replacing, AFolderThatTakesNoNewFilesStillHasItsFilesUpdated) {
  Prepare(Entry::ReadOnlyFile, "OLD.DLL");
  Prepare(Entry::HardLink, "LINKED.TXT");
  const win::FileIdentity older = win::LookAt(folder + "\\OLD.DLL").identity;
  win::seam::RefuseNewFiles(true);
  win::UniqueFile file = win::CreateMemberFile(folder + "\\", "OLD.DLL");
  const DWORD error = GetLastError();
  std::vector<DWORD> refusals;
  for (const char* name : {"NEW.TXT", "LINKED.TXT"}) {
    SetLastError(0);
    if (!win::CreateMemberFile(folder + "\\", name)) refusals.push_back(GetLastError());
  }
  win::seam::RefuseNewFiles(false);
  ASSERT_TRUE(file) << SystemText(error);
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file.get(), "member", 6, &done, nullptr));
  file.reset();
  EXPECT_EQ(win::LookAt(folder + "\\OLD.DLL").identity, older);
  EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\OLD.DLL"), AsBytes("member")));
  EXPECT_EQ(refusals, (std::vector<DWORD>{ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED}));
  EXPECT_TRUE(win::IsSameFile(folder + "\\LINKED.TXT", outside));
  EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"LINKED.TXT", "OLD.DLL"}));
}

// Between the look at an older file and its opening for writing, the name
// may come to hold something else. The handle that writes is checked before
// anything changes through it: another file (here a symbolic link, which
// Wine follows, to a file outside) and a second name given to the older file
// are taken over, and the files outside keep their content.
TEST_F(Replacing, WhatTheNameHoldsIsCheckedAgainOnTheHandleThatWrites) {
  // What the changes work with (they are plain functions).
  static std::string outsideFile, secondName;
  static bool changed;
  outsideFile = outside;
  const struct {
    const char* label;
    void (*change)(const std::string& path);
    bool toOutside;  // the change points the name at outside.txt, else gives the older file the second name
  } cases[] = {
      {"a symbolic link to another file",
       [](const std::string& path) {
         DeleteFileA(path.c_str());
         const std::size_t slash = path.rfind('\\');
         changed = MakeUnixSymlink(outsideFile, path.substr(0, slash), path.substr(slash + 1));
       },
       true},
      {"a second name for the older file",
       [](const std::string& path) { changed = CreateHardLinkA(secondName.c_str(), path.c_str(), nullptr); },
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "MEMBER" + std::to_string(++n) + ".TXT", path = folder + "\\" + name;
    secondName = temp / ("second" + std::to_string(n) + ".txt");
    WriteFileText(outside, "outside");
    WriteFileText(path, "older");
    changed = false;
    win::seam::SetBeforeReopen(c.change);
    win::UniqueFile file = win::CreateMemberFile(folder + "\\", name);
    win::seam::SetBeforeReopen(nullptr);
    if (!changed) GTEST_SKIP() << "no Unix symbolic links here";
    ASSERT_TRUE(file) << SystemText(GetLastError());
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file.get(), "member", 6, &done, nullptr));
    file.reset();
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), AsBytes("member")));
    EXPECT_FALSE(win::IsLinked(path));
    if (c.toOutside) {
      EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
    } else {
      EXPECT_TRUE(SameBytes(ReadFileBytes(secondName), AsBytes("older")));
    }
  }
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"MEMBER1.TXT", "MEMBER2.TXT"}));
}

// Whatever holds the long name gives way, and what a link pointed to stays
// as it was: a read-only hard link's other name keeps its content and its
// read-only attribute (Windows replaces no read-only name, and the attribute
// belongs to all the names), and no scratch name is left.
TEST_F(Replacing, MoveReplacingPutsAFileOverAnotherName) {
  for (Entry entry : {Entry::ReadOnlyFile, Entry::HardLink, Entry::ReadOnlyHardLink, Entry::SymbolicLinkToReadOnly,
                      Entry::None, Entry::Junction, Entry::FolderSymbolicLink, Entry::WindowsSymbolicLink}) {
    SCOPED_TRACE(static_cast<int>(entry));
    Prepare(entry, "Long Name.txt");
    if (IsSkipped()) return;
    const DWORD outsideAttributes = AttributesOf(outside);
    WriteFileText(folder + "\\LONGNA~1.TXT", "new");
    EXPECT_TRUE(win::MoveReplacing(folder + "\\LONGNA~1.TXT", folder + "\\Long Name.txt"))
        << SystemText(GetLastError());
    EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Long Name.txt"}));
    EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\Long Name.txt"), AsBytes("new")));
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

// A folder link is removed through the link itself, never the folder it
// points to. Wine reaches only the target of a Unix link, and would remove
// that folder through the link's handle: such a link stays, and the name is
// refused with the system's reason, for a member and for a long name.
TEST_F(Replacing, AFolderLinkNeverTakesItsFolderWithIt) {
  const std::string outsideFolder = temp / "outside folder";
  ASSERT_TRUE(CreateDirectoryA(outsideFolder.c_str(), nullptr));
  if (!MakeUnixSymlink(outsideFolder, folder, "TOOL.EXE") || !MakeUnixSymlink(outsideFolder, folder, "Long Name.txt"))
    GTEST_SKIP() << "no Unix symbolic links here";
  SetLastError(0);
  EXPECT_FALSE(win::CreateMemberFile(folder + "\\", "TOOL.EXE"));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  WriteFileText(folder + "\\LONGNA~1.TXT", "new");
  EXPECT_FALSE(win::MoveReplacing(folder + "\\LONGNA~1.TXT", folder + "\\Long Name.txt"));
  EXPECT_EQ(AttributesOf(outsideFolder), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"LONGNA~1.TXT", "Long Name.txt", "TOOL.EXE"}));
  for (const char* link : {"TOOL.EXE", "Long Name.txt"}) RemoveUnixSymlink(folder, link);
}

// A long name where it is free: the file moves, and its identity under each
// name is told (here numbered anew under the longer name, as FAT does). A
// name that is taken stays, and so does an entry that shows another file:
// Wine would move the file a Unix link points to.
TEST_F(Replacing, MoveToFreeNameNeverReplacesNorMovesWhatALinkPointsTo) {
  WriteFileText(folder + "\\A.TXT", "a");
  WriteFileText(folder + "\\B.TXT", "b");
  const win::FileIdentity a = win::LookAt(folder + "\\A.TXT").identity;
  win::FileIdentity before, after;
  win::seam::RenumberLongNames(true);
  EXPECT_TRUE(win::MoveToFreeName(folder + "\\A.TXT", folder + "\\Alpha Long.txt", before, after));
  win::seam::RenumberLongNames(false);
  EXPECT_EQ(before, a);
  EXPECT_NE(after, a);
  EXPECT_FALSE(win::MoveToFreeName(folder + "\\B.TXT", folder + "\\alpha long.TXT", before, after));
  EXPECT_TRUE(SameBytes(ReadFileBytes(folder + "\\Alpha Long.txt"), AsBytes("a")));
  Prepare(Entry::SymbolicLink, "LINK.TXT");
  if (IsSkipped()) return;
  before = {};
  EXPECT_FALSE(win::MoveToFreeName(folder + "\\LINK.TXT", folder + "\\Link Long.txt", before, after));
  EXPECT_EQ(before, win::FileIdentity());
  EXPECT_TRUE(SameBytes(ReadFileBytes(outside), AsBytes("outside")));
  EXPECT_EQ(Listing(folder), (std::vector<std::string>{"Alpha Long.txt", "B.TXT", "LINK.TXT"}));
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

// A name surrogate (IsReparseTagNameSurrogate: symbolic links, junctions,
// WSL and container links) points elsewhere, and so may a reparse point
// whose tag cannot be read; a reparse point of another kind is the file
// itself.
TEST_F(Replacing, NameSurrogatesAreLinks) {
  const struct {
    Entry entry;
    bool linked;
  } cases[] = {{Entry::Junction, true},         {Entry::FolderSymbolicLink, true}, {Entry::WindowsSymbolicLink, true},
               {Entry::WslSymbolicLink, true},  {Entry::ContainerLink, true},      {Entry::UnreadableTag, true},
               {Entry::CloudPlaceholder, false}, {Entry::DeduplicatedFile, false}, {Entry::CompressedFile, false}};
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

// The seam that numbers files as FAT does: renamed to a name of more than 12
// characters, a file shows another identity, and its own again when renamed
// back.
TEST_F(Replacing, FatNumberingSeamRenumbersLongNames) {
  WriteFileText(folder + "\\SHORT.TXT", "file");
  win::seam::RenumberLongNames(true);
  const win::FileIdentity before = win::LookAt(folder + "\\SHORT.TXT").identity;
  ASSERT_TRUE(MoveFileA((folder + "\\SHORT.TXT").c_str(), (folder + "\\Twelve Chars").c_str()));
  const win::FileIdentity twelve = win::LookAt(folder + "\\Twelve Chars").identity;
  ASSERT_TRUE(MoveFileA((folder + "\\Twelve Chars").c_str(), (folder + "\\A Longer Name.txt").c_str()));
  const win::FileIdentity longer = win::LookAt(folder + "\\A Longer Name.txt").identity;
  win::seam::RenumberLongNames(false);
  EXPECT_EQ(twelve, before);
  EXPECT_NE(longer, before);
  EXPECT_EQ(win::LookAt(folder + "\\A Longer Name.txt").identity, before);
}

}  // namespace
