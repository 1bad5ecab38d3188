// Whole runs of setup.exe up to the destination dialog: what it shows, that
// Escape does nothing, that closing asks and No keeps the dialog with its
// text, that Yes ends the run with exit code 1 remembering nothing, that
// Enter accepts the typed folder and remembers it, and that a folder which
// cannot hold the installation is refused with the invalid-path box while
// the dialog stays open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "driver.h"
#include "names.h"
#include "pax.h"
#include "paxwriter.h"
#include "renamelist.h"

namespace {

constexpr const char* Caption = "Tarn-Etc Setup";
const std::string CancelQuestion = "Are you sure you wish to cancel installation?";

// A window of the run captioned "Tarn-Etc Setup" other than `dialog`.
HWND WaitForOtherWindow(const e2e::SetupProcess& setup, HWND dialog) {
  for (int waited = 0; waited < 60000; waited += 50) {
    for (HWND window : setup.Windows())
      if (window != dialog && e2e::WindowCaption(window) == Caption) return window;
    Sleep(50);
  }
  return nullptr;
}

std::string Remembered(const e2e::Folder& dist) {
  char value[512] = {};
  GetPrivateProfileStringA("TARN-ETC", "TY_17", "<none>", value, sizeof value, dist.File("TARN.INI").c_str());
  return value;
}

e2e::Folder Distribution(const char* name) {
  e2e::Folder dist = e2e::Folder::Fresh(name);
  dist.CopySetup();
  dist.Write("VERSION.DAT", "2017\r\n3\r\n12\r\n");
  return dist;
}

TEST(DestinationDialog, ShowsItsControlsAndCancellingAsksBeforeEndingWithCodeOne) {
  e2e::Folder dist = Distribution("dest_cancel");
  std::string proposal = dist.File("target");
  e2e::SetupProcess setup(dist.Path(), "/D=\"" + proposal + "\"");
  HWND dialog = setup.WaitForWindow(Caption);
  ASSERT_NE(dialog, nullptr) << "no destination dialog";

  EXPECT_EQ(e2e::ControlText(dialog, 101), proposal);
  EXPECT_EQ(e2e::ControlText(dialog, 107), "Version 3.12 for 2017");
  EXPECT_EQ(e2e::ButtonTexts(dialog), (std::vector<std::string>{"&Install", "&Browse", "Icon &Only", "&Cancel"}))
      << e2e::DescribeWindow(dialog);
  EXPECT_NE(e2e::DescribeWindow(dialog).find("Please select a destination directory"), std::string::npos);

  // Escape first, then the close box: the question that follows shows that
  // Escape went by without ending the dialog.
  e2e::PressKey(dialog, VK_ESCAPE);
  e2e::CloseWindow(dialog);
  HWND box = WaitForOtherWindow(setup, dialog);
  ASSERT_NE(box, nullptr) << "no cancel question";
  EXPECT_EQ(e2e::MessageBoxText(box), CancelQuestion);
  EXPECT_EQ(e2e::ButtonTexts(box), (std::vector<std::string>{"&Yes", "&No"})) << e2e::DescribeWindow(box);
  ASSERT_TRUE(e2e::PressButtonByText(box, "No"));
  ASSERT_TRUE(e2e::WaitUntilGone(box));

  // Still open, with its text; "&Cancel" asks again, and Yes ends the run.
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(e2e::ControlText(dialog, 101), proposal);
  e2e::PressButton(dialog, 105);
  box = WaitForOtherWindow(setup, dialog);
  ASSERT_NE(box, nullptr) << "no cancel question";
  EXPECT_EQ(e2e::MessageBoxText(box), CancelQuestion);
  ASSERT_TRUE(e2e::PressButtonByText(box, "Yes"));
  EXPECT_EQ(setup.WaitForExit(), 1u);
  EXPECT_EQ(Remembered(dist), "<none>") << "a cancelled run remembers nothing";
}

TEST(DestinationDialog, EnterAcceptsTheTypedFolderAndRemembersIt) {
  e2e::Folder dist = Distribution("dest_enter");
  ASSERT_TRUE(CreateDirectoryA(dist.File("empty").c_str(), nullptr));
  e2e::SetupProcess setup(dist.Path(), "");
  HWND dialog = setup.WaitForWindow(Caption);
  ASSERT_NE(dialog, nullptr) << "no destination dialog";
  std::string typed = dist.File("empty");
  e2e::TypeText(dialog, 101, typed);
  e2e::PressKey(dialog, VK_RETURN);
  ASSERT_TRUE(e2e::WaitUntilGone(dialog)) << "the empty folder was not accepted";
  std::string remembered;
  for (int waited = 0; waited < 30000 && (remembered = Remembered(dist)) != typed; waited += 50) Sleep(50);
  EXPECT_EQ(remembered, typed);
}

TEST(DestinationDialog, FolderThatCannotHoldTheInstallationIsRefusedAndTheDialogStays) {
  e2e::Folder dist = Distribution("dest_unusable");
  // The archive's rename list gives a long name that leaves exactly one
  // character too few for the folder "deep" below the distribution folder.
  const std::string deep = dist.File("deep");
  const std::string longName = std::string(tarn::MaxPathLength - (deep.size() + 1) + 1, 'L');
  const tarn::RenamePair renames[] = {{"README.TXT", longName}};
  const std::string list = tarn::FormatRenameList(renames, 1);
  tarn::PaxWriter writer;
  writer.AddStored("README.TXT", std::vector<std::uint8_t>{'r'}, {0x4B27, 0x96B7});
  writer.AddStored(tarn::RenameListName, std::vector<std::uint8_t>(list.begin(), list.end()), {0x4B27, 0x96B7});
  const std::vector<std::uint8_t> archive = writer.Finish();
  dist.Write("17one.pax", std::string(archive.begin(), archive.end()));

  e2e::SetupProcess setup(dist.Path(), "");
  HWND dialog = setup.WaitForWindow(Caption);
  ASSERT_NE(dialog, nullptr) << "no destination dialog";
  const std::string refused[] = {
      dist.File("Tarn."),        dist.File("Tarn "),         dist.File("Tarn. \\"),
      dist.File("NUL"),          dist.File("com1\\Tarn"),    dist.File("Games\\LPT1.txt"),
      dist.File("Tarn\\\\Sub"),  dist.File("a|b"),           dist.File(std::string(250, 'a')),
      deep,
  };
  for (const std::string& destination : refused) {
    SCOPED_TRACE(destination);
    e2e::TypeText(dialog, 101, destination);
    e2e::PressButton(dialog, 102);
    HWND box = setup.WaitForWindow("Tarn-Etc Setup Error");
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(e2e::MessageBoxText(box), "Path is invalid, check for typos and try again");
    e2e::PressButton(box, IDOK);
    ASSERT_TRUE(e2e::WaitUntilGone(box));
    // Still open with the text as typed, and nothing was created or asked.
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(e2e::ControlText(dialog, 101), destination);
    for (HWND window : setup.Windows()) {
      if (window == dialog) continue;
      EXPECT_NE(e2e::ClassName(window), e2e::DialogClass) << e2e::DescribeWindow(window);
    }
  }
  // No folder was made beside the distribution's files.
  std::vector<std::string> listing;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(dist.File("*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do listing.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, (std::vector<std::string>{".", "..", "17one.pax", "VERSION.DAT", "setup.exe"}));

  // The same folder with room for "diradore.exe" alone is fine for the
  // shortcuts: Icon Only gets past the check (the folder is missing, so the
  // next question is the system's text for it).
  e2e::TypeText(dialog, 101, deep);
  e2e::PressButton(dialog, 104);
  HWND question = WaitForOtherWindow(setup, dialog);
  ASSERT_NE(question, nullptr) << "no question after Icon Only";
  EXPECT_NE(e2e::MessageBoxText(question), "Path is invalid, check for typos and try again");
  setup.Kill();
}

}  // namespace
