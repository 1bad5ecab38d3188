// Whole runs of setup.exe that end at the version file: a missing VERSION.DAT
// gives the fatal error box and exit code 1, one that cannot be read gives
// the report of an uncaught error and exit code 1, and no dialog opens.
#include <gtest/gtest.h>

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
