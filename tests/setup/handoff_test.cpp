// Proves that the hand-off starts the installed diradore.exe with the command
// line, working directory and wait that it relies on, and shows one error box
// naming the program when it cannot be started.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "UKind.h"
#include "boxscript.h"
#include "registration_support.h"
#include "setup.h"
#include "util.h"
#include "win/process.h"

namespace {

// Set during static initialisation, before a test runs. The probe that RunProbe starts inherits
// this mode.
const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

// One call of InstalledSetupCommandLine and the exact line it must give. The kind stands apart
// from the arguments because each can bring its own /U.
struct CommandLineCase {
  const char* name;
  std::string destination;
  std::string setupDir;
  std::vector<std::string> arguments;
  std::uint8_t kind;
  std::string expected;
};

TEST(InstalledSetupCommandLine, IsBuiltPieceByPiece) {
  // The line is the quoted program, SETUP, the quoted setup folder, each argument in quotes and,
  // for Update alone, a bare /U. So {"/U"} with Update ends in "/U" /U, while {"/X"} with Existing
  // ends in "/X". The folder's backslash stands unescaped before its closing quote, which is why
  // raw text is compared and not parsed arguments.
  const CommandLineCase cases[] = {
      {"the example: an update from a drive root", "C:\\tarnetc.w17", "D:\\", {"/U"}, Update,
       R"("C:\tarnetc.w17\diradore.exe" SETUP "D:\" "/U" /U)"},
      {"no arguments, fresh: ends at the setup folder's quote", "C:\\tarnetc.w17", "D:\\dist\\", {}, Fresh,
       R"("C:\tarnetc.w17\diradore.exe" SETUP "D:\dist\")"},
      {"a trailing backslash is not doubled", "C:\\tarnetc.w17\\", "D:\\", {}, Fresh,
       R"("C:\tarnetc.w17\diradore.exe" SETUP "D:\")"},
      {"a drive root as destination", "E:\\", "D:\\", {}, Fresh, R"("E:\diradore.exe" SETUP "D:\")"},
      {"/X passes through and adds no /U", "C:\\t", "D:\\", {"/X"}, Existing, R"("C:\t\diradore.exe" SETUP "D:\" "/X")"},
      {"an Update found by validation adds /U alone", "C:\\t", "D:\\", {}, Update,
       R"("C:\t\diradore.exe" SETUP "D:\" /U)"},
      {"Unset adds nothing", "C:\\t", "D:\\", {"U"}, Unset, R"("C:\t\diradore.exe" SETUP "D:\" "U")"},
      {"a destination argument with blanks is one quoted argument", "C:\\My Apps\\Tarn", "D:\\",
       {"/D=C:\\My Apps\\Tarn", "-x"}, Fresh,
       R"("C:\My Apps\Tarn\diradore.exe" SETUP "D:\" "/D=C:\My Apps\Tarn" "-x")"},
      {"an argument that opens with a quote stays as it is", "C:\\t", "D:\\", {"\"odd"}, Fresh,
       R"("C:\t\diradore.exe" SETUP "D:\" "odd)"},
      {"an empty argument becomes two quotes", "C:\\t", "D:\\", {""}, Fresh, R"("C:\t\diradore.exe" SETUP "D:\" "")"},
  };
  for (const CommandLineCase& c : cases) {
    // EXPECT lets the remaining cases run after a mismatch, and the name tells which one failed.
    EXPECT_EQ(InstalledSetupCommandLine(c.destination, c.setupDir, c.arguments, c.kind), c.expected) << c.name;
  }
}

// The stand-in's record: the command line it saw and its working directory.
struct Record {
  std::string command;
  std::string directory;
};

// A "command: " line opens a record and a "directory: " line completes the latest one; other lines
// are passed over. The offsets 9 and 11 below are the lengths of these two prefixes.
std::vector<Record> ReadRecords(const std::string& logPath) {
  std::vector<Record> records;
  std::string text = regtest::ReadFile(logPath);
  std::string::size_type at = 0;
  while (at < text.size()) {
    std::string::size_type end = text.find("\r\n", at);
    // A last line without its line break counts as unfinished and is left out.
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    at = end + 2;
    if (line.rfind("command: ", 0) == 0) records.push_back(Record{line.substr(9), ""});
    // A directory line before the first command has no record to belong to and is dropped.
    if (line.rfind("directory: ", 0) == 0 && !records.empty()) records.back().directory = line.substr(11);
  }
  return records;
}

std::string StandIn() { return regtest::BuildPath("tests/e2e/diradore/diradore.exe"); }

// A destination holding the stand-in, as the progress dialog leaves it.
class Destination {
 public:
  // Without the program the folder exists but diradore.exe does not, which is how tests provoke a
  // failed start. The blanks in the name make quoting matter. EXPECT is used because ASSERT
  // returns from its function and does not compile in a constructor.
  explicit Destination(bool withProgram) : folder_("tarn handoff dest") {
    if (withProgram) {
      EXPECT_TRUE(CopyFileA(StandIn().c_str(), program().c_str(), FALSE)) << StandIn();
    }
  }
  std::string path() const { return folder_.path(); }
  std::string program() const { return folder_.path() + "\\diradore.exe"; }
  std::string log() const { return folder_.path() + "\\diradore.log"; }

 private:
  regtest::ScratchFolder folder_;
};

TEST(RunAndWait, StartsTheCommandLineInTheFolderAndWaitsForItsEnd) {
  Destination destination(true);
  tarntest::BoxScript boxes;
  // As text: the quoted program, then SETUP "D:\" "/D=C:\a b". The record must repeat it character
  // for character, so a changed quote or backslash would show.
  const std::string command = "\"" + destination.program() + "\" SETUP \"D:\\\" \"/D=C:\\a b\"";
  EXPECT_TRUE(RunAndWait(command, destination.path() + "\\"));
  // The stand-in writes its record only after a pause: finding it here means
  // RunAndWait waited for the program's end.
  std::vector<Record> records = ReadRecords(destination.log());
  // ASSERT, since the lines below index the first record.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].command, command);
  // The folder was handed over with a trailing backslash, but the program sees its working
  // directory without one.
  EXPECT_EQ(records[0].directory, destination.path());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(RunAndWait, ReturnsFalseWithTheSystemsErrorWhenTheProgramCannotStart) {
  Destination destination(false);
  tarntest::BoxScript boxes;
  // Cleared so that an error left by an earlier call cannot pass for the one expected.
  SetLastError(0);
  EXPECT_FALSE(RunAndWait("\"" + destination.program() + "\" SETUP \"D:\\\"", destination.path()));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
  SetLastError(0);
  EXPECT_FALSE(RunAndWait("\"" + destination.program() + "\" SETUP", destination.path() + "\\no such folder"));
  // Here both the program and the working folder are missing, so the test asks for some error
  // without fixing which one is reported.
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(boxes.shown().empty());  // the caller reports it
  EXPECT_FALSE(regtest::FileExists(destination.log()));
}

TEST(RunInstalledSetup, ReportsAProgramThatCannotStartOnceWithTheSystemsText) {
  Destination destination(false);
  tarntest::BoxScript boxes;
  // Both spellings of the destination must lead to the same message, with a single backslash
  // before diradore.exe. Each call shows one box, so two are expected in all.
  for (const std::string& typed : {destination.path(), destination.path() + "\\"}) {
    RunInstalledSetup(typed);
  }
  const tarntest::Box expected = tarntest::Error(
      nullptr, win::SystemErrorText(ERROR_FILE_NOT_FOUND) + "\r\r\"" + destination.program() + "\"");
  EXPECT_EQ(boxes.shown(), (std::vector<tarntest::Box>{expected, expected}));
}

// Whole hand-offs: the probe plays setup.exe, started from a setup folder
// with a user's arguments, and the stand-in records what it was given.
struct HandOffCase {
  const char* name;
  bool fromDriveRoot;            // the setup started from C:\ itself
  bool destinationWithBackslash;  // the destination typed with a trailing backslash
  std::string setupArguments;    // as typed after the program on its command line
  std::uint8_t kind;
  // When false, the probe must exit with 3 and no record may exist, so expectedTail goes unused.
  bool programPresent;
  // Begins right after the closing quote of the setup folder, hence the leading blank in the
  // values that are not empty.
  std::string expectedTail;  // what follows the setup folder on the stand-in's line
};

class HandOff : public ::testing::Test {
 protected:
  // Copies the probe into its setup folder, starts it and waits; its exit code.
  static DWORD RunProbe(const std::string& setupFolder, const std::string& probeName, const std::string& arguments,
                        const std::string& destination, std::uint8_t kind) {
    // Joined without a separator, so setupFolder must end in a backslash.
    std::string probe = setupFolder + probeName;
    EXPECT_TRUE(CopyFileA(regtest::WindowsPath(HANDOFF_PROBE).c_str(), probe.c_str(), FALSE));
    // The probe inherits these variables because CreateProcessA gets no environment of its own.
    // They stay set until the next call overwrites them, so both are set each time.
    SetEnvironmentVariableA("TARN_PROBE_DESTINATION", destination.c_str());
    SetEnvironmentVariableA("TARN_PROBE_KIND", std::to_string(kind).c_str());
    // The arguments are appended unquoted, as a user would type them, so that the probe's own
    // splitting of its command line is tested too.
    std::string command = "\"" + probe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // Differs from the probe's own codes 0 and 3, so a probe that never started fails the
    // comparison in either case.
    DWORD exitCode = 99;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &created)) {
      WaitForSingleObject(created.hProcess, INFINITE);
      GetExitCodeProcess(created.hProcess, &exitCode);
      CloseHandle(created.hThread);
      CloseHandle(created.hProcess);
    }
    // Matters most for a start from C:\, where no scratch folder takes the copy away.
    DeleteFileA(probe.c_str());
    return exitCode;
  }
};

TEST_F(HandOff, PassesTheSetupFolderAndArgumentsToTheInstalledProgram) {
  // Typed arguments are split by the probe and quoted anew: "/D=C:\My Apps\Tarn Etc" -u arrives as
  // two arguments, the second now as "-u". With /U and Update the program gets "/U" from the user
  // and a bare /U from the kind.
  const HandOffCase cases[] = {
      {"no arguments, fresh", false, false, "", Fresh, true, ""},
      {"trailing backslash on the destination", false, true, "", Fresh, true, ""},
      {"started from a drive root", true, false, "", Fresh, true, ""},
      {"/X passes through, no /U", false, false, "/X", Existing, true, R"( "/X")"},
      {"/U arrives twice", true, false, "/U", Update, true, R"( "/U" /U)"},
      {"an update found by validation", false, false, "", Update, true, " /U"},
      {"a /D= argument with blanks", false, true, R"("/D=C:\My Apps\Tarn Etc" -u)", Fresh, true,
       R"( "/D=C:\My Apps\Tarn Etc" "-u")"},
      {"missing program", false, false, "/U", Update, false, ""},
      {"a lone quote at the end passes nothing on", false, false, "/X \"", Existing, true, R"( "/X")"},
  };
  for (const HandOffCase& c : cases) {
    SCOPED_TRACE(c.name);
    Destination destination(c.programPresent);
    regtest::ScratchFolder setupFolder("tarn handoff setup");
    const std::string setupDir = c.fromDriveRoot ? "C:\\" : setupFolder.path() + "\\";
    // The root of C: is shared by all test runs, so the process id keeps their probes apart; in
    // its own scratch folder the probe can be called setup.exe.
    const std::string probeName = c.fromDriveRoot ? "tarn-handoff-probe-" + std::to_string(GetCurrentProcessId()) + ".exe"
                                                  : "setup.exe";
    const std::string typed = destination.path() + (c.destinationWithBackslash ? "\\" : "");

    // One box exactly when the program cannot be started.
    EXPECT_EQ(RunProbe(setupDir, probeName, c.setupArguments, typed, c.kind), c.programPresent ? 0u : 3u);

    std::vector<Record> records = ReadRecords(destination.log());
    if (!c.programPresent) {
      EXPECT_TRUE(records.empty());
      continue;
    }
    ASSERT_EQ(records.size(), 1u);
    // Built from program(), which has one backslash before the file name, so a destination typed
    // with a trailing one must not produce two.
    EXPECT_EQ(records[0].command,
              "\"" + destination.program() + "\" SETUP \"" + setupDir + "\"" + c.expectedTail);
    EXPECT_EQ(records[0].directory, destination.path());
  }
}

}  // namespace
