// Proves paxtool as it is installed: `cmake --install` into a temporary
// prefix gives the program, its manual page and the READMEs; the installed
// program prints the project's version; the page renders with `man -l`
// without warnings and names every command, every option that --help
// shows, and every exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "paxtool_run.h"

namespace {

using namespace paxtool_test;

// Installs the build once for the whole suite, then examines the result through the shell.
// SetUpTestSuite keeps the prefix and the outcome of the install in statics, and both tests assert
// that outcome before they look at a file. Capture turns an external command into an exit code and
// a string, which holds stderr only where the command redirects it. The commands and options to
// look for in the manual page come from the installed program's own help.
struct Captured {
  int code;
  std::string out;
};

// Runs a shell command; its standard output is captured.
Captured Capture(const std::string& command) {
  Captured c{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return c;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) c.out.append(buffer, n);
  // The pipe is read to its end first; closing it earlier could stop a command that is still
  // writing. A shell ended by a signal gives -1, as does a failed popen.
  int status = pclose(pipe);
  c.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return c;
}

class InstalledPaxTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new fs::path(fs::path(::testing::TempDir()) / ("paxtool_installed_" + std::to_string(getpid())));
    // The first test compares the whole set of files, so leftovers under the same process id would
    // fail it.
    fs::remove_all(*prefix_);
    // A failed install is only recorded here; the tests' first assertion reports it with cmake's
    // messages.
    installed_ = Capture(Quote(CMAKE_COMMAND) + " --install " + Quote(TARN_BINARY_DIR) + " --prefix " +
                         Quote(prefix_->string()) + " --component paxtool 2>&1");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*prefix_, ec);
    delete prefix_;
  }
  static fs::path* prefix_;
  static Captured installed_;
};
fs::path* InstalledPaxTool::prefix_ = nullptr;
Captured InstalledPaxTool::installed_;

TEST_F(InstalledPaxTool, PrefixHoldsTheProgramItsPageAndTheReadmes) {
  ASSERT_EQ(installed_.code, 0) << installed_.out;
  std::set<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(*prefix_))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), *prefix_).generic_string());
  EXPECT_EQ(files, (std::set<std::string>{"bin/paxtool", "share/man/man1/paxtool.1", "share/doc/paxtool/README.md",
                                          "share/doc/paxtool/README.tarn-etc.md"}));
  Captured version = Capture(Quote((*prefix_ / "bin" / "paxtool").string()) + " --version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("paxtool ") + PROJECT_VERSION + "\n");
}

TEST_F(InstalledPaxTool, ManualPageRendersAndNamesEveryCommandOptionAndExitCode) {
  ASSERT_EQ(installed_.code, 0) << installed_.out;
  const std::string page = Quote((*prefix_ / "share/man/man1/paxtool.1").string());
  // Warnings of the formatter go to stderr, which is captured here too.
  Captured rendered = Capture("MAN_DISABLE_SECCOMP=1 MANWIDTH=200 man --warnings -l " + page + " 2>&1");
  ASSERT_EQ(rendered.code, 0) << rendered.out;
  // The search covers the page's own text too, so the word "warning" in lower case there would
  // also fail.
  EXPECT_EQ(rendered.out.find("warning"), std::string::npos) << rendered.out;
  // A backspace goes together with the character after it: "N", backspace, "N" becomes "N".
  std::string text = std::regex_replace(rendered.out, std::regex("\x08."), "");  // overstrike, if any
  text = std::regex_replace(text, std::regex("\xE2\x80\x90"), "-");           // typographic hyphens

  const std::string paxtool = Quote((*prefix_ / "bin" / "paxtool").string());
  Captured help = Capture(paxtool + " --help");
  // The empty name stands for the program itself, whose general options are checked as well.
  std::vector<std::string> commands{""};
  const std::regex commandLine("\n  ([a-z]+) ");
  for (std::sregex_iterator it(help.out.begin(), help.out.end(), commandLine), end; it != end; ++it)
    commands.push_back((*it)[1]);
  // The empty name and at least eight commands; a changed help layout would otherwise leave the
  // loop with little to check.
  EXPECT_GE(commands.size(), 9u) << help.out;

  // A dash counts only at the line's start or after a blank or comma: "-o,--output" gives both
  // options, "four-digit" none.
  const std::regex optionToken("(^|[ ,])(--?[A-Za-z][A-Za-z-]*)");
  for (const std::string& command : commands) {
    SCOPED_TRACE("paxtool " + command);
    if (!command.empty()) {
      EXPECT_NE(text.find("\n   " + command + "\n"), std::string::npos) << "no section for the command";
      EXPECT_NE(text.find("paxtool " + command), std::string::npos) << "no synopsis or example";
    }
    Captured h = Capture(paxtool + " " + command + " --help");
    std::size_t options = h.out.find("Options:\n");
    ASSERT_NE(options, std::string::npos) << h.out;
    std::istringstream lines(h.out.substr(options));
    for (std::string line; std::getline(lines, line);) {
      // Continuation lines of a description are skipped, but on an option's own line the
      // description is scanned too.
      if (line.rfind("  -", 0) != 0) continue;
      for (std::sregex_iterator it(line.begin(), line.end(), optionToken), end; it != end; ++it)
        EXPECT_NE(text.find(std::string((*it)[2])), std::string::npos) << (*it)[2] << " is not in the page";
    }
  }
  std::size_t exitStatus = text.find("EXIT STATUS");
  ASSERT_NE(exitStatus, std::string::npos);
  // Each code must begin a line below the heading, so a digit within a sentence does not count.
  for (const char* code : {"\n       0  ", "\n       1  ", "\n       2  "})
    EXPECT_NE(text.find(code, exitStatus), std::string::npos) << code;
}

}  // namespace
