// The driver's failure guard in a whole run: an input/output error raised
// inside the destination dialog (the VERSION.DAT of an earlier installation
// in the destination opens but cannot be read) ends the run at once, with no
// message of its own, and exit code 1.
#include <gtest/gtest.h>

#include <set>

#include "driver.h"

namespace {

constexpr int InstallButton = 102;  // IDC_INSTALL of DEST_QUERY

TEST(FailureGuard, AnErrorRaisedInTheDestinationDialogEndsTheRunSilently) {
  e2e::Folder dist = e2e::Folder::Fresh("guard_dist");
  dist.CopySetup();
  dist.Write("VERSION.DAT", "2017\r\n3\r\n12\r\n");
  // An earlier installation (SETUP.DAT) whose VERSION.DAT cannot be read.
  std::string installed = e2e::WindowsPath(TARN_UNREADABLE "/install");
  if (GetFileAttributesA((installed + "\\VERSION.DAT").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no unreadable file on this system";

  e2e::SetupProcess setup(dist.Path(), "\"/D=" + installed + "\"");
  HWND dialog = setup.WaitForWindow("Tarn-Etc Setup");
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(e2e::ControlText(dialog, 101), installed) << e2e::DescribeWindow(dialog);
  e2e::PressButton(dialog, InstallButton);

  // Questions on the way (none expected) are answered Yes; an error box of
  // any kind would be a fault.
  std::set<HWND> seen{dialog};
  std::vector<std::string> errors;
  while (setup.Running()) {
    for (HWND window : setup.Windows()) {
      if (!seen.insert(window).second) continue;
      std::string caption = e2e::WindowCaption(window);
      if (caption != "Tarn-Etc Setup") errors.push_back(caption + ": " + e2e::MessageBoxText(window));
      if (!e2e::PressButtonByText(window, "Yes")) e2e::PressButtonByText(window, "OK");
    }
    if (seen.size() > 10) break;
    Sleep(100);
  }
  EXPECT_EQ(setup.WaitForExit(), 1u);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
}

}  // namespace
