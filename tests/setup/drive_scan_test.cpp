// Proves the drive scans of DefaultDestination on real Wine drive layouts:
// the first fixed drive wins, else the first removable one, never a CD-ROM
// or network drive, else C:; and a forced destination beats them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "util.h"

namespace {

struct Layout {
  std::map<char, UINT> types;  // the drive types the layout must show
  const char* proposal;
};

const std::map<std::string, Layout>& Layouts() {
  static const std::map<std::string, Layout> layouts = {
      {"fixed_c", {{{'A', DRIVE_REMOVABLE}, {'C', DRIVE_FIXED}}, "C:\\tarnetc.w17"}},
      {"fixed_e",
       {{{'A', DRIVE_REMOVABLE}, {'C', DRIVE_CDROM}, {'D', DRIVE_REMOTE}, {'E', DRIVE_FIXED}, {'Z', DRIVE_REMOTE}},
        "E:\\tarnetc.w17"}},
      {"removable",
       {{{'C', DRIVE_CDROM}, {'D', DRIVE_REMOTE}, {'E', DRIVE_NO_ROOT_DIR}, {'F', DRIVE_REMOVABLE}, {'Z', DRIVE_REMOTE}},
        "F:\\tarnetc.w17"}},
      {"none", {{{'C', DRIVE_CDROM}, {'D', DRIVE_REMOTE}, {'Z', DRIVE_REMOTE}}, "C:\\tarnetc.w17"}},
  };
  return layouts;
}

class DriveScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("TARN_DRIVE_LAYOUT");
    if (!name) GTEST_SKIP() << "no drive layout (run through with_drive_types.sh)";
    auto found = Layouts().find(name);
    ASSERT_NE(found, Layouts().end()) << name;
    layout_ = &found->second;
    SetProductYear("2017");
    ForcedDestination.clear();
    // Neither store holds a value, so the scans decide.
    DeleteFileA((SetupDir() + "TARN.INI").c_str());
    WriteProfileStringA("TARN-ETC", "TY_17", nullptr);
  }
  void TearDown() override { ForcedDestination.clear(); }
  const Layout* layout_ = nullptr;
};

TEST_F(DriveScanTest, ProposesTheFirstFixedElseRemovableDriveElseC) {
  for (auto [letter, type] : layout_->types) {
    std::string root = std::string(1, letter) + ":\\";
    ASSERT_EQ(GetDriveTypeA(root.c_str()), type) << root << " in the drive layout";
  }
  EXPECT_EQ(DefaultDestination(), layout_->proposal);
}

TEST_F(DriveScanTest, ForcedDestinationNeedsNoDrive) {
  ForcedDestination = "E:";
  EXPECT_EQ(DefaultDestination(), "E:");
}

}  // namespace
