// An allocation failure or an error of the standard library in the release
// program is a raised error like any other: under a failure guard it ends the
// run silently with the standing exit code, without one the report of an
// uncaught error names it and the exit code is 1. Never a box of the run
// time's own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "driver.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RuntimeErrors, AreRaisedErrors) {
  struct Case {
    const char* failure;
    const char* guard;
    const char* raised;  // what the guard saw; empty: no guard
    std::string report;  // the uncaught-error report; empty: none
    DWORD exitCode;
  };
  const Case cases[] = {
      {"alloc", "guarded", "Out of memory", "", 5},
      {"length", "guarded", "Length error", "", 5},
      {"alloc", "unguarded", "", "Out of memory.", 1},
  };
  e2e::Folder dist = e2e::Folder::Fresh("runtime_errors");
  ASSERT_TRUE(CopyFileA(e2e::WindowsPath(PROBE).c_str(), dist.File("probe.exe").c_str(), FALSE));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failure) + " " + c.guard);
    DeleteFileA(dist.File("RAISED.TXT").c_str());
    e2e::SetupProcess probe(dist.Path(), std::string(c.failure) + " " + c.guard, "probe.exe");
    std::vector<std::string> boxes;
    while (probe.Running()) {
      for (HWND window : probe.Windows()) {
        boxes.push_back(e2e::WindowCaption(window) + ": " + e2e::MessageBoxText(window));
        e2e::PressButtonByText(window, "OK");
        e2e::WaitUntilGone(window);
      }
      Sleep(50);
    }
    EXPECT_EQ(probe.WaitForExit(), c.exitCode);
    EXPECT_EQ(ReadText(dist.File("RAISED.TXT")), c.raised);
    std::vector<std::string> expected;
    if (!c.report.empty()) expected.push_back("Setup: " + c.report);
    EXPECT_EQ(boxes, expected);
  }
}

}  // namespace
