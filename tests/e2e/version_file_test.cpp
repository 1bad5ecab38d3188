// Whole runs of setup.exe that end at the version file: a missing VERSION.DAT
// gives the fatal error box and exit code 1, and so does one whose year
// cannot be part of a file name or whose version lines hold control
// characters (no shortcut can then be made anywhere); one that cannot be read
// gives the report of an uncaught error and exit code 1; no dialog opens.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "driver.h"

namespace {

constexpr const char* ErrorCaption = "Tarn-Etc Setup Error";

TEST(VersionFile, MissingFileGivesTheFatalErrorBoxAndExitCodeOne) {
  e2e::Folder dist = e2e::Folder::Fresh("version_missing");
  dist.CopySetup();
  e2e::SetupProcess setup(dist.Path(), "");
  ASSERT_TRUE(setup.Started());

  HWND box = setup.WaitForWindow(ErrorCaption);
  ASSERT_NE(box, nullptr) << "no error box appeared";
  EXPECT_EQ(e2e::MessageBoxText(box), dist.File("VERSION.DAT") + " does not exist");
  EXPECT_EQ(e2e::ButtonTexts(box), std::vector<std::string>{"OK"}) << e2e::DescribeWindow(box);
  // The only window: no dialog opens before or beside it.
  EXPECT_EQ(setup.Windows().size(), 1u);

  e2e::PressButton(box, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 1u);
}

TEST(VersionFile, FolderNamedVersionDatCountsAsMissing) {
  e2e::Folder dist = e2e::Folder::Fresh("version_folder");
  dist.CopySetup();
  ASSERT_TRUE(CreateDirectoryA(dist.File("VERSION.DAT").c_str(), nullptr));
  e2e::SetupProcess setup(dist.Path(), "/D=C:\\X /U");

  HWND box = setup.WaitForWindow(ErrorCaption);
  ASSERT_NE(box, nullptr) << "no error box appeared";
  EXPECT_EQ(e2e::MessageBoxText(box), dist.File("VERSION.DAT") + " does not exist");
  e2e::PressKey(box, VK_RETURN);
  EXPECT_EQ(setup.WaitForExit(), 1u);
}

std::string ShellFolder(int csidl) {
  char folder[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, 0, folder);
  return folder;
}

TEST(VersionFile, YearThatCannotBePartOfAFileNameMakesItInvalid) {
  std::string climbToRoot = "2017";
  for (int i = 0; i < 8; ++i) climbToRoot += "\\..";
  const struct {
    const char* label;
    std::string contents;
  } cases[] = {
      {"year climbing into the Startup folder", "2017\\..\\..\\StartUp\\evil\r\n3\r\n12\r\n"},
      {"year climbing to the drive root", climbToRoot + "\\HOSTILE\r\n3\r\n12\r\n"},
      {"year with a drive", "C:\\HOSTILE\r\n3\r\n12\r\n"},
      {"year with a slash", "2017/evil\n"},
      {"year of dots", "..\r\n3\r\n12\r\n"},
      {"year with a wildcard", "20*7\r\n3\r\n12\r\n"},
      {"year that is a device", "NUL\r\n3\r\n12\r\n"},
      {"year that is a port in code page 1252", "COM\xB9\r\n3\r\n12\r\n"},
      // The Uninstall entry's key could not be made of it.
      {"year of 200 characters", std::string(200, '2') + "\r\n3\r\n12\r\n"},
      {"year with a tab", "2017\t\r\n3\r\n12\r\n"},
      {"major version with an escape", "2017\r\n3\x1B[2J\r\n12\r\n"},
      {"minor version with a bell", "2017\r\n3\r\n1\a2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::Folder dist = e2e::Folder::Fresh("version_invalid");
    dist.CopySetup();
    dist.Write("VERSION.DAT", c.contents);
    e2e::SetupProcess setup(dist.Path(), "");
    ASSERT_TRUE(setup.Started());

    HWND box = setup.WaitForWindow(ErrorCaption);
    ASSERT_NE(box, nullptr) << "no error box appeared";
    EXPECT_EQ(e2e::MessageBoxText(box), dist.File("VERSION.DAT") + " is invalid");
    EXPECT_EQ(e2e::ButtonTexts(box), std::vector<std::string>{"OK"}) << e2e::DescribeWindow(box);
    EXPECT_EQ(setup.Windows().size(), 1u);  // nothing else opened
    e2e::PressButton(box, IDOK);
    EXPECT_EQ(setup.WaitForExit(), 1u);
  }
  // Where the shortcuts of those years would have landed.
  for (const std::string& path : {ShellFolder(CSIDL_COMMON_STARTUP) + "\\evil.lnk", std::string("C:\\HOSTILE.lnk"),
                                  ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\HOSTILE.lnk"})
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

TEST(VersionFile, YearWithATrailingBlankStillWorks) {
  e2e::Folder dist = e2e::Folder::Fresh("version_blank");
  dist.CopySetup();
  dist.Write("VERSION.DAT", "2017 \r\n3\r\n12\r\n");
  e2e::SetupProcess setup(dist.Path(), "");
  HWND dialog = setup.WaitForWindow("Tarn-Etc Setup");
  ASSERT_NE(dialog, nullptr) << "no destination dialog";
  EXPECT_EQ(e2e::ControlText(dialog, 107), "Version 3.12 for 2017 ");
  setup.Kill();
}

TEST(VersionFile, UnreadableFileGivesTheUncaughtErrorReportAndExitCodeOne) {
  e2e::Folder dist = e2e::Folder::Fresh("version_locked");
  dist.CopySetup();
  dist.Write("VERSION.DAT", "2017\r\n3\r\n12\r\n");
  // Held open without sharing, the file exists but cannot be opened.
  HANDLE lock = CreateFileA(dist.File("VERSION.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  e2e::SetupProcess setup(dist.Path(), "");

  HWND box = setup.WaitForWindow("", e2e::DialogClass);
  CloseHandle(lock);
  ASSERT_NE(box, nullptr) << "no error box appeared";
  EXPECT_NE(e2e::WindowCaption(box), ErrorCaption);
  std::string text = e2e::MessageBoxText(box);
  // It names the error, the file and the system's reason.
  EXPECT_EQ(text.rfind("I/O error opening " + dist.File("VERSION.DAT"), 0), 0u) << text;
  EXPECT_NE(text.find("Error 32"), std::string::npos) << text;
  EXPECT_EQ(setup.Windows().size(), 1u);

  e2e::CloseWindow(box);
  EXPECT_EQ(setup.WaitForExit(), 1u);
}

TEST(VersionFile, FileThatOpensButCannotBeReadGivesTheUncaughtErrorReport) {
  // VERSION.DAT there opens, and its first read fails.
  std::string dist = e2e::WindowsPath(TARN_UNREADABLE "/dist");
  if (GetFileAttributesA((dist + "\\VERSION.DAT").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no unreadable file on this system";
  ASSERT_TRUE(CopyFileA(e2e::SetupExePath().c_str(), (dist + "\\setup.exe").c_str(), FALSE));
  e2e::SetupProcess setup(dist, "");

  HWND box = setup.WaitForWindow("", e2e::DialogClass);
  ASSERT_NE(box, nullptr) << "no error box appeared";
  std::string text = e2e::MessageBoxText(box);
  EXPECT_EQ(text.rfind("I/O error reading " + dist + "\\VERSION.DAT", 0), 0u) << text;
  EXPECT_EQ(setup.Windows().size(), 1u);
  e2e::PressKey(box, VK_RETURN);
  EXPECT_EQ(setup.WaitForExit(), 1u);
}

}  // namespace
